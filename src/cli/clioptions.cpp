/*
 * Turns the program's arguments into a TCliOptions in two passes: a scan that pulls out every
 * option wherever it stands and keeps all other words in order, then a check that the first kept
 * word is a known command and that the words after it fit that command. Any failure returns
 * nothing, with a one-line reason in error. Help skips the second pass entirely. CliUsage returns
 * the fixed text that main prints after a usage error.
 */
#include "clioptions.h"

namespace {
const QStringList kCommands = {
    QStringLiteral("status"),      QStringLiteral("files"),  QStringLiteral("download"),
    QStringLiteral("spreadsheet"), QStringLiteral("delete"), QStringLiteral("firmware"),
    QStringLiteral("config"),      QStringLiteral("errors"), QStringLiteral("presets")};

// Takes the value of an option written "--opt VALUE" or "--opt=VALUE"; false when it is missing.
bool TakeValue(const QStringList& args, int& i, const QString& name, QString& value, QString& error) {
    const QString& arg = args[i];
    if (arg.startsWith(name + QLatin1Char('='))) {
        value = arg.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    value = args[++i];
    return true;
}

// Matches the bare option and its "=" form only, so a longer word that shares the prefix, such as
// "--devices", fails here and ends as an unknown option.
bool Is(const QString& arg, const QString& name) {
    return arg == name || arg.startsWith(name + QLatin1Char('='));
}
} // namespace

std::optional<TCliOptions> ParseCliOptions(const QStringList& args, QString& error) {
    TCliOptions o;
    QStringList rest;
    // Options may stand before or after the command, so "-o out.txt download X" and "download X -o
    // out.txt" parse alike.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString value;
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            o.Help = true;
        } else if (arg == QLatin1String("-C") || arg == QLatin1String("-c")) {
            if (!TakeValue(args, i, arg, o.IniFile, error))
                return std::nullopt;
        } else if ((arg.startsWith(QLatin1String("-C")) || arg.startsWith(QLatin1String("-c"))) &&
                   arg.size() > 2 && !arg.startsWith(QLatin1String("--"))) {
            o.IniFile = arg.mid(2);
        } else if (Is(arg, QStringLiteral("--device"))) {
            if (!TakeValue(args, i, QStringLiteral("--device"), o.Device, error))
                return std::nullopt;
        } else if (arg == QLatin1String("--simulate")) {
            o.Simulate = true;
        } else if (Is(arg, QStringLiteral("--lang"))) {
            if (!TakeValue(args, i, QStringLiteral("--lang"), o.Language, error))
                return std::nullopt;
            if (o.Language != QLatin1String("en") && o.Language != QLatin1String("de")) {
                error = QStringLiteral("--lang takes en or de");
                return std::nullopt;
            }
        } else if (arg == QLatin1String("-o") || Is(arg, QStringLiteral("--output"))) {
            // The "=" form is cut at the length of the name passed, so the long spellings must
            // pass "--output". The bare "-o" always takes the next word.
            if (!TakeValue(args, i, arg.startsWith(QLatin1String("--")) ? QStringLiteral("--output") : arg,
                           o.Output, error))
                return std::nullopt;
        } else if (Is(arg, QStringLiteral("--template"))) {
            if (!TakeValue(args, i, QStringLiteral("--template"), o.Template, error))
                return std::nullopt;
        } else if (Is(arg, QStringLiteral("--fields"))) {
            if (!TakeValue(args, i, QStringLiteral("--fields"), value, error))
                return std::nullopt;
            o.Fields = value;
        } else if (arg == QLatin1String("--all")) {
            o.All = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else {
            rest << arg;
        }
    }
    // With help, no command is needed. Unknown options and missing values have already failed
    // during the scan.
    if (o.Help)
        return o;
    if (rest.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    o.Command = rest.takeFirst();
    if (!kCommands.contains(o.Command)) {
        error = QStringLiteral("unknown command %1").arg(o.Command);
        return std::nullopt;
    }
    // most below zero means no upper limit. For example, two words left with expect(1, 1) give
    // "too many arguments", and none left give "missing argument".
    const auto expect = [&](int least, int most) {
        if (rest.size() < least || (most >= 0 && rest.size() > most)) {
            error = rest.size() < least ? QStringLiteral("%1: missing argument").arg(o.Command)
                                        : QStringLiteral("%1: too many arguments").arg(o.Command);
            return false;
        }
        return true;
    };
    // The subcommand must be the first word after the command. After it is taken, exactly one file
    // name must remain.
    if (o.Command == QLatin1String("config") || o.Command == QLatin1String("presets")) {
        const QStringList subs = o.Command == QLatin1String("config")
                                     ? QStringList{QStringLiteral("send"), QStringLiteral("read")}
                                     : QStringList{QStringLiteral("export"), QStringLiteral("import")};
        if (rest.isEmpty() || !subs.contains(rest.first())) {
            error = QStringLiteral("%1 needs %2").arg(o.Command, subs.join(QStringLiteral(" or ")));
            return std::nullopt;
        }
        o.SubCommand = rest.takeFirst();
        if (!expect(1, 1))
            return std::nullopt;
        // Only config read needs -o; config send and both presets subcommands take none.
        if (o.SubCommand == QLatin1String("read") && o.Output.isEmpty()) {
            error = QStringLiteral("config read needs -o FILE.qtc");
            return std::nullopt;
        }
    } else if (o.Command == QLatin1String("status") || o.Command == QLatin1String("files") ||
               o.Command == QLatin1String("errors")) {
        if (!expect(0, 0))
            return std::nullopt;
    } else if (o.Command == QLatin1String("download") || o.Command == QLatin1String("firmware")) {
        if (!expect(1, 1))
            return std::nullopt;
    } else if (o.Command == QLatin1String("spreadsheet")) {
        if (!expect(1, 1))
            return std::nullopt;
        if (o.Output.isEmpty()) {
            error = QStringLiteral("spreadsheet needs -o FILE");
            return std::nullopt;
        }
    } else if (o.Command == QLatin1String("delete")) {
        // Exactly one of --all or names is allowed. With All false and no names, false == false
        // holds and parsing fails. With --all and a name, true == true fails as well.
        if (o.All == !rest.isEmpty()) {
            error = QStringLiteral("delete takes file names or --all");
            return std::nullopt;
        }
    }
    // What is left after the command and any subcommand have been taken: the file names, or the
    // one input file.
    o.Names = rest;
    return o;
}

QString CliUsage() {
    return QStringLiteral(
        "Usage: ventrolab-cli [-C FILE.ini] [--device SERIAL_OR_PORT] [--simulate] [--lang en|de] COMMAND "
        "[ARGS]\n"
        "\n"
        "Commands:\n"
        "  status                          the instrument's state, one \"key: value\" line each\n"
        "  files                           the measurement files: name;records;size;date\n"
        "  download NAME [-o FILE] [--fields LIST]\n"
        "                                  a measurement file as ';'-separated text; LIST: selection "
        "indices\n"
        "                                  (0-13) or captions, comma-separated; default: the saved "
        "selection\n"
        "  spreadsheet NAME -o FILE [--template TPL] [--fields LIST]\n"
        "                                  a measurement file into a spreadsheet workbook\n"
        "  delete NAME... | delete --all   deletes measurement files\n"
        "  firmware FILE.hex               updates the firmware\n"
        "  config send FILE.qtc            sends a configuration file\n"
        "  config read TEMPLATE.qkd -o FILE.qtc\n"
        "                                  reads the instrument out into a configuration file\n"
        "  errors                          the error memory, one ';'-separated line per entry\n"
        "  presets export FILE.qtv | presets import FILE.qtv\n"
        "                                  the ten measuring presets\n"
        "\n"
        "Exit status: 0 done, 1 the instrument or the transfer failed, 2 usage error,\n"
        "3 no instrument found within 5 s.\n");
}
