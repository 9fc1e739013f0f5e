// Arbitrary ".qtc" text through the line rules and a send-text transfer: lines never hold a line break,
// what is sent is one trimmed, transmittable command, and nothing else is sent.
#include "fuzzhost.h"
#include "textconfig.h"

#include <QDateTime>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Both readings a loaded file can get.
    for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
        const QStringList lines = SplitLines(text);
        int commands = 0;
        for (const QString& line : lines) {
            if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
                abort();
            if (IsQtcCommand(line))
                ++commands;
        }
        static TFuzzHost host;
        host.Commands = 0;
        TQuietView view;
        TTextConfig core(host, view);
        core.SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)); });
        core.SetLines(lines);
        if (!core.Start(TTextConfig::SendText))
            continue;
        for (int tick = 0; tick < lines.size() + 2 && core.Running(); ++tick) {
            const int before = host.Commands;
            core.TimerEvent(50);
            if (host.Commands == before)
                continue;
            const QString& sent = host.LastCommand;
            if (sent.isEmpty() || sent != sent.trimmed() || !IsTransmittable(sent) ||
                sent != ReplaceDateTime(lines.at(host.LastTag).trimmed(),
                                        QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9))))
                abort();
            core.RXData(10, host.LastTag, QStringLiteral("TXX;"));
        }
        if (core.Running() || host.Commands != commands)
            abort();
    }
    return 0;
}
