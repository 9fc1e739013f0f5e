// Fuzzes the preset file import and the "TSQ" reply parser with arbitrary bytes: nothing may crash, every
// "SSQ" the import would send has exactly its ten fields and reads back as the preset it came from, and an
// exported preset reads back unchanged.
#include "inifile.h"
#include "presetfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TMemIniFile ini;
    ini.LoadFromBytes(bytes);

    TPreSetList loaded(PresetCount);
    for (int n = 1; n <= PresetCount; ++n)
        loaded[n - 1].ilfdNr = n;
    const TPresetImport plan = PlanPresetImport(ini, loaded);
    for (const QString& command : plan.Commands) {
        if (command.count(QLatin1Char(';')) != 10)
            std::abort();
        TPreSetList echo;
        const int n = ApplyPresetReply(QStringLiteral("TSQ") + command.mid(3), echo);
        const std::optional<TPreSet> p = ReadPreset(ini, n);
        if (n < 1 || !p || !PresetRangeViolations(*p).isEmpty())
            std::abort();
        TPreSet expected = *p;
        expected.strBez = PresetNameForInstrument(expected.strBez);
        if (echo.at(n - 1) != expected)
            std::abort();
    }

    TPreSetList fromFile;
    for (int n = 1; n <= PresetCount; ++n)
        if (const std::optional<TPreSet> p = ReadPreset(ini, n))
            fromFile << *p;
    TMemIniFile out;
    WritePresets(out, fromFile);
    TMemIniFile reread;
    reread.LoadFromBytes(out.ToBytes());
    for (const TPreSet& p : fromFile)
        if (ReadPreset(reread, p.ilfdNr) != std::optional<TPreSet>(p))
            std::abort();

    TPreSetList replies;
    for (const QByteArray& line : bytes.split('\n'))
        ApplyPresetReply(QString::fromLatin1(line), replies);
    if (replies.size() > PresetCount)
        std::abort();
    return 0;
}
