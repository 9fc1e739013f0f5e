// Arbitrary configuration templates, then a read-out through them with arbitrary replies: one record per
// line, every line still there afterwards, no crash.
#include "fuzzhost.h"
#include "textconfig.h"

#include <cstdint>
#include <cstdlib>

// Input: template text, a NUL byte, then the replies, one per line; a reply starting with "!" fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QStringList lines = SplitLines(QString::fromUtf8(split < 0 ? bytes : bytes.left(split)));
    const QList<QByteArray> replies = split < 0 ? QList<QByteArray>() : bytes.mid(split + 1).split('\n');

    const TTemplate parsed = ParseTemplate(lines);
    if (parsed.Records.size() != lines.size())
        abort();

    static TFuzzHost host; // building the settings catalogue each run would dominate
    host.Commands = 0;
    TQuietView view;
    TTextConfig core(host, view);
    core.SetLines(lines);
    core.ParseLines();
    if (!core.Start(TTextConfig::ReadOut))
        return 0;
    qsizetype next = 0;
    for (int tick = 0; tick < 4 * lines.size() + 4 && core.Running(); ++tick) {
        const int before = host.Commands;
        core.TimerEvent(50);
        if (host.Commands == before)
            continue;
        if (!IsTransmittable(host.LastCommand))
            abort(); // the start checks every request
        const QByteArray reply = next < replies.size() ? replies.at(next++) : QByteArray();
        const bool failed = reply.startsWith('!');
        core.RXData(failed ? 14 : 10, host.LastTag, QString::fromLatin1(reply));
    }
    if (core.Lines().size() != lines.size())
        abort();
    return 0;
}
