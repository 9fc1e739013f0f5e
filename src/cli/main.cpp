// ventrolab-cli: the instrument from scripts, servers without a desktop and over SSH, on the same core as the
// desktop program.
#include "cliapp.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ventrolab-cli"));
    QString error;
    const auto options = ParseCliOptions(QCoreApplication::arguments().mid(1), error);
    if (!options) {
        TCliApp::Error(error);
        std::fprintf(stderr, "%s", qPrintable(CliUsage()));
        return ExitUsage;
    }
    TCliApp cli(*options);
    return cli.Run();
}
