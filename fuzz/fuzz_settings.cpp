// Fuzzes the INI reader and the settings tree's reading of it with arbitrary file content: nothing
// may crash, the INI text must reproduce itself, and what the tree writes must read back unchanged.
#include "inifile.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"

#include <cstdint>
#include <cstdlib>

namespace {
// The catalogue plus one node of every type it does not use.
void BuildTree(TSettingsManager& settings) {
    BuildSettingsCatalogue(settings);
    TGroupNode* extra = settings.AddTreeNode(nullptr, QStringLiteral("Fuzz"), "Fuzz");
    settings.AddFloatTableNode(extra, QStringLiteral("Table"), "Table", 3, 2, {{"a", "b", "c"}},
                               {{1, 2}, {3, 4}, {5, 6}}, 2, {0, -10, -1e9L}, {10, 10, 1e9L});
    settings.AddFloatListNode(extra, QStringLiteral("List"), "List", 4, {}, 1, -5, 5);
    settings.AddComPortNode(extra, QStringLiteral("Port"), "Port", QStringLiteral("COM3"),
                            QStringLiteral("9600"), true, 3000, 500, true);
    settings.AddComPortNode(extra, QStringLiteral("PortNoBaud"), "Port", QStringLiteral("COM1"), QString(),
                            false, 100, 50, false);
    settings.AddSpinNode(extra, QStringLiteral("Spin"), "Spin",
                         TStringArrArr{{"eins", "zwei"}, {"one", "two"}}, 0);
    settings.AddStringNode(extra, QStringLiteral("Short"), "Short", QStringLiteral("abc"), 3);
    settings.AddFileSelNode(extra, QStringLiteral("File"), "File", QStringLiteral("All|*.*"), QString(),
                            QString(), true);
}


// Building the catalogue costs more than reading an input, so both trees are built once. Reading sets every
// node from its entry or, when the entry is missing, to its default; only the language keeps its value, so it
// is set back before each input and nothing of an earlier input reaches the next. (A read that stops at a bad
// float leaves the tree half read, but the input ends there.) The files are kept as well: loading one starts
// it afresh and only keeps the memory it already has, as a program that reloads its configuration does.
struct TState {
    TSettingsManager Settings;
    TSettingsManager Again;
    TMemIniFile Ini;
    TMemIniFile Copy;
    TMemIniFile Reread;
    TState() {
        BuildTree(Settings);
        BuildTree(Again);
    }
};

void ResetLanguage(TSettingsManager& settings) {
    settings.SetInt(QStringLiteral("General/ProgLang"), 0);
}

// What DumpTree shows of two trees (identifiers, captions, node types, shape) is the same; compared node by
// node, without building the dump's texts. The class name tells a group (a failing dynamic_cast costs a
// string comparison per base class).
bool SameTree(const TSettingsNode& a, const TSettingsNode& b) {
    const QString className = a.ClassName();
    if (a.identifier() != b.identifier() || a.caption() != b.caption() || className != b.ClassName())
        return false;
    if (className != QLatin1String("TGroupNode"))
        return true;
    const auto& childrenA = static_cast<const TGroupNode&>(a).children();
    const auto& childrenB = static_cast<const TGroupNode&>(b).children();
    if (childrenA.size() != childrenB.size())
        return false;
    for (size_t i = 0; i < childrenA.size(); ++i)
        if (!SameTree(*childrenA[i], *childrenB[i]))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TState state;
    TMemIniFile& ini = state.Ini;
    // Not copied: a read past the input's end meets ASan's guard zone, not a copy's terminating zero.
    ini.LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray text = ini.ToBytes();
    TMemIniFile& copy = state.Copy;
    copy.LoadFromBytes(text);
    if (copy.ToBytes() != text)
        std::abort();

    TSettingsManager& settings = state.Settings;
    ResetLanguage(settings);
    QString errMsg;
    if (!settings.ReadFromIni(ini, errMsg)) {
        if (errMsg.isEmpty())
            std::abort();
        return 0;
    }
    settings.SaveToIni(ini);
    const QByteArray written = ini.ToBytes();

    TMemIniFile& reread = state.Reread;
    reread.LoadFromBytes(written);
    TSettingsManager& again = state.Again;
    ResetLanguage(again);
    if (!again.ReadFromIni(reread, errMsg))
        std::abort();
    again.SaveToIni(reread);
    if (reread.ToBytes() != written || !SameTree(*again.settingsTree(), *settings.settingsTree()))
        std::abort();
    return 0;
}
