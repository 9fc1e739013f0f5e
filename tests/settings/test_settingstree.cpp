// The settings tree: paths, typed access and its errors in the node's language, limits, choices,
// language switching, multi-value nodes, error state, editor panel seam and dump.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "settingsvisitor.h"

#include <cmath>
#include <limits>

namespace {
// Runs one typed access named by op and returns the message it raised, empty when none.
QString Raised(TSettingsManager& settings, const QString& op, const QString& path, int x, int y) {
    // Collects the reason a setter refuses a value without throwing, such as a limit. It is
    // dropped on purpose, so a refused value counts as "no message" and only a thrown
    // TSettingsError reaches the caller.
    QString errMsg;
    try {
        // Getters pass x and y through unchanged. Setters pass the same coordinates with a fixed
        // value (1, "1" or true), so a row fails only on the path, the type or the position, never
        // on the value.
        if (op == "GetInt")
            settings.GetInt(path, x, y);
        else if (op == "GetStr")
            settings.GetStr(path, x, y);
        else if (op == "GetBool")
            settings.GetBool(path, x, y);
        else if (op == "GetFloat")
            settings.GetFloat(path, x, y);
        else if (op == "SetInt")
            settings.SetInt(path, 1, errMsg, x, y);
        else if (op == "SetStr")
            settings.SetStr(path, "1", errMsg, x, y);
        else if (op == "SetBool")
            settings.SetBool(path, true, errMsg, x, y);
        else if (op == "SetFloat")
            settings.SetFloat(path, 1, errMsg, x, y);
        else
            return "unknown op " + op;
    } catch (const TSettingsError& error) {
        // Only TSettingsError is caught; any other exception leaves the test and fails it.
        return error.Message();
    }
    // An empty string means nothing was thrown, including the case where a setter refused the
    // value through errMsg.
    return QString();
}

// Overload for any call. Tests capture the call's result inside the lambda, so one expected column
// can hold either that result or the thrown message.
QString Raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const TSettingsError& error) {
        return error.Message();
    }
    return QString();
}

// Counts what the settings editor would do with a panel.
struct TCountingFrame : TNodeFrame {
    // Alive is the test's own counter. It goes up when a panel is built and down when it is
    // destroyed, so the test can count how many panels the nodes still own.
    explicit TCountingFrame(int& alive) : Alive(alive) { ++Alive; }
    ~TCountingFrame() override { --Alive; }
    // Counts the saves the node forwards to its panel, so the test sees each SaveValue or
    // SaveValues call arrive exactly once.
    void SaveValue() override { ++Saved; }
    // Counts the exit notifications the node forwards to its panel.
    void OnFrameExit() override { ++Exited; }
    // A reference, not a copy: the counter lives in the test method, and the panels must be freed
    // before that method returns.
    int& Alive;
    int Saved = 0;
    int Exited = 0;
};
} // namespace

// init rebuilds the manager before every test and cleanup drops it afterwards. Each test therefore
// starts with default values, language 0 and no panels, whatever the previous test changed.
class TestSettingsTree : public QObject {
    Q_OBJECT
    std::unique_ptr<TSettingsManager> FSettings;

private Q_SLOTS:
    // The catalogue plus a group "T" with one node of each type it lacks.
    void init() {
        // The C locale writes floats with a point, so expectations such as "0.5" and "60.0" hold.
        // floatLimitInUserNumberFormat switches to German, and cleanup restores C afterwards.
        QLocale::setDefault(QLocale::c());
        FSettings = std::make_unique<TSettingsManager>();
        TSettingsManager& s = *FSettings;
        // Fills the tree with the catalogue's groups (General, Paths, MeasurementDisplay, WinPos
        // and others) before T is added.
        BuildSettingsCatalogue(s);
        // A null parent adds the group directly under the root "settings". The caption list holds
        // one entry per language.
        TGroupNode* t = s.AddTreeNode(nullptr, "T", {"Test", "Test"});
        // Default "abc", at most 5 characters. setters_data shows that "abcde" (5 characters) is
        // stored and "abcdef" is refused.
        s.AddStringNode(t, "Short", "Kurz", "abc", 5);
        // Default 5, range 0 to 10. Both ends are accepted; 11 and -1 are refused.
        s.AddIntegerNode(t, "Int", "Zahl", 5, 0, 10);
        // 3 columns by 2 rows, with one caption row per language. The value lists are per column:
        // x=1, y=0 reads 3. The next argument is 2, which matches the two decimals in "3.00".
        // Column limits are 0..10, 0..10 and -100..100.
        s.AddFloatTableNode(t, "Table", "Tabelle", 3, 2, {{"Eins", "Zwei", "Drei"}, {"One", "Two", "Three"}},
                            {{1, 2}, {3, 4}, {5, 6}}, 2, {0, 0, -100}, {10, 10, 100});
        // 4 values at x = 0..3 with one decimal ("2.5"), all limited to -5..5. A list has only row
        // y = -1.
        s.AddFloatListNode(t, "List", "Liste", 4, {0.5L, 1.5L, 2.5L, 3.5L}, 1, -5, 5);
        // Fields at x = 0..4: port name "COM3", baud "9600", log flag true, timeout 3000 and read
        // interval 500. comPortSetters checks these as the defaults.
        s.AddComPortNode(t, "Port", "Port", "COM3", "9600", true, 3000, 500, true);
        // One item list per language. Index 0 is selected, so the text is "eins" in German and
        // "one" in English.
        s.AddSpinNode(t, "Spin", {"Drehen", "Spin"}, TStringArrArr{{"eins", "zwei"}, {"one", "two"}}, 0);
        // The info text has one entry per language, and GetStr returns the entry for the current
        // language.
        s.AddInfoNode(t, "Info", "Info", TStringArr{"Text de", "Text en"});
        // The caption list has only a German entry. languageSwitch shows that it is kept in every
        // language.
        s.AddBooleanNode(t, "OnlyGerman", "Nur Deutsch", false);
    }
    void cleanup() {
        // The tree is freed before the locale is reset, so nothing formats numbers while the
        // locale is changing.
        FSettings.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Each row runs one typed access in the given language and expects the exact thrown message,
    // or an empty string when the access succeeds.
    void pathErrors_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("message");
        // General/Logging is a Boolean node with no coordinates, used to provoke type and position
        // errors.
        const QString logging = "General/Logging";
        // The walk stops at a group with an empty remainder, so the group reports a missing
        // subnode named "".
        QTest::newRow("group as last step de")
            << 0 << "GetBool"
            << "General" << -1 << -1 << "Knoten settings/General enthält keinen Unterknoten \"\"";
        QTest::newRow("group as last step en")
            << 1 << "GetBool"
            << "General" << -1 << -1 << "Node settings/General does not contain a subnode \"\"";
        // The walk reaches the value node Logging with "x" left over, and the value node refuses
        // the leftover.
        QTest::newRow("leftover de") << 0 << "GetBool"
                                     << "General/Logging/x" << -1 << -1
                                     << "Auf x kann nicht zugegriffen werden";
        QTest::newRow("leftover en") << 1 << "GetBool"
                                     << "General/Logging/x" << -1 << -1 << "Cannot access x";
        // Leftovers made only of slashes are ignored, so these rows succeed.
        QTest::newRow("leftover slash ignored") << 0 << "GetBool"
                                                << "General/Logging/" << -1 << -1 << "";
        QTest::newRow("leftover slashes ignored") << 0 << "SetBool"
                                                  << "General/Logging///" << -1 << -1 << "";
        // Identifiers compare with case. The root reports the whole unresolved remainder, not just
        // its first part.
        QTest::newRow("case-sensitive") << 0 << "GetBool"
                                        << "general/logging" << -1 << -1
                                        << "Knoten settings enthält keinen Unterknoten \"general/logging\"";
        // The first step of "/General/Logging" is empty, so the root already fails and quotes the
        // full path.
        QTest::newRow("leading slash") << 1 << "GetBool"
                                       << "/General/Logging" << -1 << -1
                                       << "Node settings does not contain a subnode \"/General/Logging\"";
        // After General the remainder is "/Logging". Its empty head is no child name, unlike in
        // GetNodeByPath, which drops empty parts.
        QTest::newRow("doubled slash") << 0 << "GetBool"
                                       << "General//Logging" << -1 << -1
                                       << "Knoten settings/General enthält keinen Unterknoten \"/Logging\"";
        // Typed access on an empty path fails at the root, whereas GetNodeByPath("") returns the
        // root.
        QTest::newRow("empty path") << 0 << "GetInt"
                                    << "" << -1 << -1 << "Knoten settings enthält keinen Unterknoten \"\"";
        // Asking for a type the node does not hold is reported in the node's language; a Boolean
        // node has no Integer or Float getter.
        QTest::newRow("wrong type get de")
            << 0 << "GetInt" << logging << -1 << -1 << "Kann keinen Wert vom Typ Integer zurückgeben";
        QTest::newRow("wrong type get en")
            << 1 << "GetFloat" << logging << -1 << -1 << "Cannot return a value of type Float";
        QTest::newRow("wrong type set de")
            << 0 << "SetStr" << logging << -1 << -1 << "Kann keinen Wert vom Typ String setzen";
        QTest::newRow("wrong type set en") << 1 << "SetInt"
                                           << "T/Short" << -1 << -1 << "Cannot set value of type Integer";
        // A Boolean node accepts only x = y = -1. Any other coordinate is refused, and "position
        // before type" shows that this check runs before the type check.
        QTest::newRow("position de") << 0 << "GetBool" << logging << 0 << -1
                                     << "Ungültiger Zugriff auf Position 0,-1";
        QTest::newRow("position en") << 1 << "SetBool" << logging << -1 << 2
                                     << "Illegal acces to position -1,2";
        QTest::newRow("position before type")
            << 0 << "GetInt" << logging << 1 << 1 << "Ungültiger Zugriff auf Position 1,1";
        // Language indexes 2 and 3 have their own text for this message, while captions without
        // such entries fall back to German (see languageSwitch).
        QTest::newRow("french") << 2 << "GetBool"
                                << "General/Logging/x" << -1 << -1 << "Je ne parle pas français";
        QTest::newRow("spanish") << 3 << "GetBool"
                                 << "General/Logging/x" << -1 << -1 << "No halbo español";
    }
    void pathErrors() {
        QFETCH(int, lang);
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, message);
        // The language is switched before the call, because every message is built in the language
        // that is current when it is raised.
        FSettings->SetLanguage(lang);
        QCOMPARE(Raised(*FSettings, op, path, x, y), message);
    }

    // found holds the node's ToString (its slash-joined path from "settings") or, when the lookup
    // throws, the message.
    void getNodeByPath_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("found"); // node path, or the raised message
        QTest::newRow("value") << 0 << "General/Logging"
                               << "settings/General/Logging";
        // An empty path yields the root itself.
        QTest::newRow("empty is root") << 0 << ""
                                       << "settings";
        // Blanks separate parts like slashes, and empty parts are dropped, so this lookup accepts
        // paths that the typed getters refuse.
        QTest::newRow("blank separates") << 0 << "General Logging"
                                         << "settings/General/Logging";
        QTest::newRow("empty parts dropped") << 0 << "/General//Logging/"
                                             << "settings/General/Logging";
        QTest::newRow("window group") << 0 << "WinPos/Client_3/Top"
                                      << "settings/WinPos/Client_3/Top";
        // A path that goes below a value node is too long for the tree and is refused.
        QTest::newRow("below a value de") << 0 << "General/Logging/x"
                                          << "Pfad is zu lang";
        QTest::newRow("below a value en") << 1 << "General/Logging/x"
                                          << "Path is too long";
        QTest::newRow("missing de") << 0 << "General/x"
                                    << "Knoten settings/General enthält keinen Unterknoten \"x\"";
        QTest::newRow("missing en") << 1 << "general"
                                    << "Node settings does not contain a subnode \"general\"";
    }
    void getNodeByPath() {
        QFETCH(int, lang);
        QFETCH(QString, path);
        QFETCH(QString, found);
        FSettings->SetLanguage(lang);
        QString result;
        const QString raised = Raised([&] { result = FSettings->GetNodeByPath(path)->ToString(); });
        // One column carries both outcomes: the path when nothing was thrown, otherwise the
        // message.
        QCOMPARE(raised.isEmpty() ? result : raised, found);
    }

    // The QVariant's type selects the setter. message is the refusal written to errMsg, and after
    // is what GetStr returns once the setter has run.
    void setters_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("value");  // QString: SetStr, int: SetInt, double: SetFloat
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::addColumn<QString>("after");   // GetStr afterwards
        // A text of exactly the maximum length is accepted, although the message for longer texts
        // says "shorter than".
        QTest::newRow("text of max length") << 0 << "T/Short" << QVariant("abcde") << ""
                                            << "abcde";
        QTest::newRow("text too long de")
            << 0 << "T/Short" << QVariant("abcdef") << "Text muss kürzer als 5 Zeichen sein."
            << "abc";
        QTest::newRow("text too long en")
            << 1 << "T/Short" << QVariant("abcdef") << "Text has to be shorter than 5 characters"
            << "abc";
        // Paths/Firmware has no length limit, so 5000 characters are stored as given.
        QTest::newRow("unlimited text")
            << 0 << "Paths/Firmware" << QVariant(QString(5000, 'x')) << "" << QString(5000, 'x');
        // Both integer limits are inclusive.
        QTest::newRow("integer upper limit") << 0 << "T/Int" << QVariant(10) << ""
                                             << "10";
        QTest::newRow("integer lower limit") << 0 << "T/Int" << QVariant(0) << ""
                                             << "0";
        // A refused value leaves the previous value, the default 5, in place.
        QTest::newRow("integer too large de")
            << 0 << "T/Int" << QVariant(11) << "Wert muss kleiner als 10 sein."
            << "5";
        QTest::newRow("integer too small de")
            << 0 << "T/Int" << QVariant(-1) << "Wert muss größer als 0 sein."
            << "5";
        QTest::newRow("integer too large en")
            << 1 << "T/Int" << QVariant(11) << "Value has to be smaller than 10"
            << "5";
        // Control/LastPreset accepts the smallest int, so its range reaches at least down to that
        // value.
        QTest::newRow("catalogue integer minimum")
            << 0 << "Control/LastPreset" << QVariant(std::numeric_limits<int>::min()) << ""
            << "-2147483648";
        // UpdateInterval has the limits 0.1 and 60.0 and the default 1.0. The limits in the
        // messages are written in the node's number format.
        QTest::newRow("float in range") << 0 << "MeasurementDisplay/UpdateInterval" << QVariant(0.5) << ""
                                        << "0.5";
        QTest::newRow("float maximum") << 0 << "MeasurementDisplay/UpdateInterval" << QVariant(60.0) << ""
                                       << "60.0";
        QTest::newRow("float too small de")
            << 0 << "MeasurementDisplay/UpdateInterval" << QVariant(0.05) << "Wert muss größer als 0.1 sein."
            << "1.0";
        QTest::newRow("float too large en") << 1 << "MeasurementDisplay/UpdateInterval" << QVariant(60.01)
                                            << "Value has to be smaller than 60.0"
                                            << "1.0";
        // NaN passes no range check and is refused with the parse message instead.
        QTest::newRow("float not a number") << 0 << "MeasurementDisplay/UpdateInterval"
                                            << QVariant(std::nan("")) << "Kein gültiger Float-Wert"
                                            << "1.0";
        // A choice is set by its exact item text. An unknown text, or one that differs only in
        // case, is refused.
        QTest::newRow("choice by text") << 0 << "MeasurementData/Extension" << QVariant("XLS") << ""
                                        << "XLS";
        QTest::newRow("choice unknown text")
            << 0 << "MeasurementData/Extension" << QVariant("CSV") << "CSV ist keine gültige Auswahl"
            << "XLSX";
        QTest::newRow("choice text compares exactly")
            << 1 << "MeasurementData/Extension" << QVariant("xlsx") << "xlsx is not a valid selection"
            << "XLSX";
        // Indexes 0..3 are valid: 3 selects "XLSM" and 4 is out of range, so the list holds four
        // items.
        QTest::newRow("choice by index") << 0 << "MeasurementData/Extension" << QVariant(3) << ""
                                         << "XLSM";
        QTest::newRow("choice index beyond")
            << 0 << "MeasurementData/Extension" << QVariant(4) << "Zugriff außerhalb des gültigen Bereichs"
            << "XLSX";
        // Every negative index clears the selection without error, and GetStr then returns "".
        QTest::newRow("choice none") << 0 << "MeasurementData/Extension" << QVariant(-1) << ""
                                     << "";
        QTest::newRow("choice negative") << 0 << "MeasurementData/Extension" << QVariant(-7) << ""
                                         << "";
        // General/IniFile takes any text through SetStr.
        QTest::newRow("info text") << 0 << "General/IniFile" << QVariant("/x/Ventrolab.ini") << ""
                                   << "/x/Ventrolab.ini";
    }
    void setters() {
        QFETCH(int, lang);
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        QFETCH(QString, after);
        FSettings->SetLanguage(lang);
        QString errMsg;
        bool stored = false;
        // QVariant("...") from a const char* holds a QString and QVariant(int) holds an Int, so
        // every other row (double) goes to SetFloat.
        if (value.typeId() == QMetaType::QString)
            stored = FSettings->SetStr(path, value.toString(), errMsg);
        else if (value.typeId() == QMetaType::Int)
            stored = FSettings->SetInt(path, value.toInt(), errMsg);
        else
            stored = FSettings->SetFloat(path, value.toDouble(), errMsg);
        QCOMPARE(errMsg, message);
        // A setter returns true exactly when it wrote no reason into errMsg.
        QCOMPARE(stored, message.isEmpty());
        // Reading back through GetStr shows that a refused value left the stored one unchanged.
        QCOMPARE(FSettings->GetStr(path), after);
    }

    // The forms without errMsg raise the setter's reason.
    void refusedValueRaises() {
        // The forms without errMsg throw the refusal as a TSettingsError, and the old value 5
        // stays.
        QCOMPARE(Raised([&] { FSettings->SetInt("T/Int", 11); }), "Wert muss kleiner als 10 sein.");
        QCOMPARE(FSettings->GetInt("T/Int"), 5);
        // Without a refusal the short form returns true and stores the value.
        QVERIFY(FSettings->SetInt("T/Int", 7));
        QCOMPARE(FSettings->GetInt("T/Int"), 7);
        // An unknown language name is no error.
        QCOMPARE(Raised([&] { QVERIFY(!FSettings->SetStr("General/ProgLang", "Français")); }), "");
    }

    void floatLimitInUserNumberFormat() {
        // With the German default locale, both the limit in the message and the stored value are
        // written with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QString errMsg;
        QVERIFY(!FSettings->SetFloat("MeasurementDisplay/UpdateInterval", 0.05L, errMsg));
        QCOMPARE(errMsg, "Wert muss größer als 0,1 sein.");
        QCOMPARE(FSettings->GetStr("MeasurementDisplay/UpdateInterval"), "1,0");
    }

    // Each row gives text as typed into an editor panel, and the expected parse or limit message.
    void editorInput_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString interval = "MeasurementDisplay/UpdateInterval";
        // Surrounding blanks are trimmed and hexadecimal is accepted: "0xA" is 10, which the
        // inclusive upper limit allows.
        QTest::newRow("integer") << "T/Int"
                                 << " 7 "
                                 << "";
        QTest::newRow("integer hex") << "T/Int"
                                     << "0xA"
                                     << "";
        QTest::newRow("integer word") << "T/Int"
                                      << "abc"
                                      << "Kein gültiger Integer-Wert";
        QTest::newRow("integer too large") << "T/Int"
                                           << "11"
                                           << "Wert muss kleiner als 10 sein.";
        // 4294967296 is 2^32, which does not fit an int, so it fails parsing before any limit
        // check.
        QTest::newRow("integer beyond 32 bits") << "T/Int"
                                                << "4294967296"
                                                << "Kein gültiger Integer-Wert";
        // Both a decimal point and a decimal comma parse, even with the C locale set.
        QTest::newRow("float point") << interval << "0.5"
                                     << "";
        QTest::newRow("float comma") << interval << "0,5"
                                     << "";
        QTest::newRow("float word") << interval << "abc"
                                    << "Kein gültiger Float-Wert";
        QTest::newRow("float too small") << interval << "0.05"
                                         << "Wert muss größer als 0.1 sein.";
        // CheckText with column 0 uses that column's minimum 0.00, written with the table's two
        // decimals.
        QTest::newRow("table cell") << "T/Table"
                                    << "-50"
                                    << "Wert muss größer als 0.00 sein.";
    }
    // What the editor panels check, without a panel: parse errors and limits.
    void editorInput() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TSettingsNode* node = FSettings->GetNodeByPath(path);
        QString errMsg;
        bool ok = false;
        // The node's dynamic type picks the checker. Rows that are neither integer nor float nodes
        // are expected to be float tables.
        if (auto* integer = dynamic_cast<TIntegerNode*>(node)) {
            int val = 0;
            ok = integer->CheckText(text, val, errMsg);
        } else if (auto* real = dynamic_cast<TFloatNode*>(node)) {
            long double val = 0;
            ok = real->CheckText(text, val, errMsg);
            // Every float row that parses is "0.5" or "0,5", so a successful parse must yield
            // exactly 0.5.
            QVERIFY(!ok || val == 0.5L);
        } else {
            long double val = 0;
            ok = dynamic_cast<TFloatTableNode*>(node)->CheckText(0, text, val, errMsg);
        }
        QCOMPARE(errMsg, message);
        // CheckText returns true exactly when it wrote no message.
        QCOMPARE(ok, message.isEmpty());
    }

    // Each row builds a standalone file or folder node, sets a name and expects the refusal text
    // or success.
    void fileAndFolderChecks_data() {
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<QString>("name"); // "%file", "%dir" name the temporary ones
        QTest::addColumn<QString>("message");
        // An existing file is accepted even when empty names are not allowed.
        QTest::newRow("file exists") << true << false << "%file"
                                     << "";
        QTest::newRow("file missing") << true << true << "%dir/none.txt"
                                      << "Datei existiert nicht";
        // An existing folder does not count as a file.
        QTest::newRow("file is a folder") << true << true << "%dir"
                                          << "Datei existiert nicht";
        // The empty name passes only when the node was created with allowEmpty.
        QTest::newRow("file empty allowed") << true << true << ""
                                            << "";
        QTest::newRow("file empty refused") << true << false << ""
                                            << "Datei existiert nicht";
        QTest::newRow("folder exists") << false << false << "%dir"
                                       << "";
        QTest::newRow("folder missing") << false << true << "%dir/none"
                                        << "Verzeichnis existiert nicht";
        // An existing file does not count as a folder.
        QTest::newRow("folder is a file") << false << true << "%file"
                                          << "Verzeichnis existiert nicht";
        QTest::newRow("folder empty allowed") << false << true << ""
                                              << "";
        QTest::newRow("folder empty refused") << false << false << ""
                                              << "Verzeichnis existiert nicht";
    }
    void fileAndFolderChecks() {
        QFETCH(bool, file);
        QFETCH(bool, allowEmpty);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The file "a.xlsx" is created empty in the temporary folder, so "%file" names a file that
        // exists.
        const QString existing = dir.filePath("a.xlsx");
        QFile touch(existing);
        QVERIFY(touch.open(QIODevice::WriteOnly));
        // The "%file" placeholder is replaced before "%dir", because the file path itself starts
        // with the folder path.
        name.replace("%file", existing).replace("%dir", dir.path());
        std::unique_ptr<TStringNode> node;
        if (file)
            node =
                std::make_unique<TFileSelectionNode>("F", "F", TStringArr{"A|*.*"}, "xlsx", "", allowEmpty);
        else
            node = std::make_unique<TDirSelectionNode>("D", "D", "", allowEmpty);
        QString errMsg;
        // SetStr on the node takes the name, errMsg and x = y = -1 directly, without a path walk.
        QCOMPARE(node->SetStr(name, errMsg, -1, -1), message.isEmpty());
        QCOMPARE(errMsg, message);
        // On success the node holds exactly the name given, otherwise still its empty default.
        QCOMPARE(node->value(), message.isEmpty() ? name : QString());
    }

    void languageSwitch() {
        // The spy records every emission of LanguageChanged, so the test can check when a switch
        // announces itself.
        QSignalSpy spy(FSettings.get(), &TSettingsManager::LanguageChanged);
        // Setting ProgLang by language name switches the manager to index 1 and emits the signal
        // once, carrying that index.
        QVERIFY(FSettings->SetStr("General/ProgLang", "English"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(FSettings->language(), 1);
        QCOMPARE(FSettings->GetStr("General/ProgLang"), "English");
        // ProgLang reads as text (the language name) and as an integer (the language index).
        QCOMPARE(FSettings->GetInt("General/ProgLang"), 1);
        // After the switch, captions of groups, value nodes and the root come from their English
        // entries.
        QCOMPARE(FSettings->GetNodeByPath("General")->caption(), "General");
        QCOMPARE(FSettings->GetNodeByPath("General/Logging")->caption(), "Log device communication");
        QCOMPARE(FSettings->settingsTree()->caption(), "Settings");
        // A node with only a German caption keeps it.
        QCOMPARE(FSettings->GetNodeByPath("T/OnlyGerman")->caption(), "Nur Deutsch");
        auto* spin = static_cast<TSpinNode*>(FSettings->GetNodeByPath("T/Spin"));
        QCOMPARE(spin->items(), QStringList({"one", "two"}));
        QCOMPARE(FSettings->GetStr("T/Spin"), "one");
        // Spin items, info texts and table column captions follow the language as well.
        QCOMPARE(FSettings->GetStr("T/Info"), "Text en");
        auto* table = static_cast<TFloatTableNode*>(FSettings->GetNodeByPath("T/Table"));
        QCOMPARE(table->colCaps(), QStringList({"One", "Two", "Three"}));

        // The same language again changes nothing; unknown names leave it.
        FSettings->SetLanguage(1);
        QString errMsg;
        // An unknown name is refused without a message and without a signal.
        QVERIFY(!FSettings->SetStr("General/ProgLang", "Français", errMsg));
        QVERIFY(errMsg.isEmpty());
        QCOMPARE(spy.count(), 1);

        // Beyond the rows every text falls back to the first language.
        FSettings->SetLanguage(3);
        QCOMPARE(FSettings->GetNodeByPath("General/Logging")->caption(), "Gerätekommunikation aufzeichnen");
        QCOMPARE(spin->items(), QStringList({"eins", "zwei"}));
        QCOMPARE(FSettings->GetStr("T/Info"), "Text de");
        QCOMPARE(FSettings->settingsTree()->caption(), "Configuración");

        // The signal has now fired three times: for English, for index 3 and for index 0. The
        // earlier switch to 1 while already in 1 was silent.
        QVERIFY(FSettings->SetInt("General/ProgLang", 0));
        QCOMPARE(FSettings->language(), 0);
        QCOMPARE(spy.count(), 3);
        // A negative index throws, whether it comes through SetLanguage or through ProgLang, and
        // leaves both the language and ProgLang at 0.
        QCOMPARE(Raised([&] { FSettings->SetLanguage(-1); }), "Sprachindex muss >= 0 sein");
        QCOMPARE(Raised([&] { FSettings->SetInt("General/ProgLang", -1); }), "Sprachindex muss >= 0 sein");
        QCOMPARE(FSettings->language(), 0);
        QCOMPARE(FSettings->GetInt("General/ProgLang"), 0);
    }

    void nodeAddedAfterSwitchTakesLanguage() {
        FSettings->SetLanguage(1);
        // A node added after a switch takes its caption, and raises its errors, in the current
        // language, not in German.
        TBooleanNode* node = FSettings->AddBooleanNode(nullptr, "Late", {"Spät", "Late"}, false);
        QCOMPARE(node->caption(), "Late");
        QCOMPARE(Raised(*FSettings, "GetInt", "Late", -1, -1), "Cannot return a value of type Integer");
    }

    void languageChoices() {
        auto* node = static_cast<TLanguageNode*>(FSettings->GetNodeByPath("General/ProgLang"));
        // Each item joins the language name and its index with '|', and langs() lists the indexes
        // in the same order.
        QCOMPARE(node->items(), QStringList({"Deutsch|0", "English|1"}));
        QCOMPARE(node->langs(), QList<quint8>({0, 1}));
    }

    void duplicateIdentifier_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("message");
        QTest::newRow("de") << 0 << "Doppelter Identifier \"Logging\" im Knoten settings/General";
        QTest::newRow("en") << 1 << "Duplicate identifier \"Logging\" in node settings/General";
    }
    // Adding an identifier that already exists under the same parent throws in the current
    // language and changes nothing.
    void duplicateIdentifier() {
        QFETCH(int, lang);
        QFETCH(QString, message);
        FSettings->SetLanguage(lang);
        auto* general = static_cast<TGroupNode*>(FSettings->GetNodeByPath("General"));
        const size_t before = general->children().size();
        QCOMPARE(Raised([&] { FSettings->AddBooleanNode(general, "Logging", "Doppelt", true); }), message);
        // The child count and the existing node's value (false, while the refused node's default
        // was true) show that the original was neither replaced nor joined.
        QCOMPARE(general->children().size(), before);
        QCOMPARE(FSettings->GetBool("General/Logging"), false);
        // Identifiers compare with case; the same name elsewhere is fine.
        FSettings->AddBooleanNode(general, "logging", "klein", true);
        FSettings->AddBooleanNode(nullptr, "Logging", "oben", true);
        QCOMPARE(FSettings->GetBool("General/logging"), true);
    }

    void creationErrors() {
        // A node needs at least one caption entry.
        QCOMPARE(Raised([&] { FSettings->AddBooleanNode(nullptr, "X", TStringArr(), false); }),
                 "Mindestens eine Beschreibung muss angegeben werden");
        QCOMPARE(Raised([&] {
                     // The table declares 2 columns but gets no column captions and one value
                     // column, so the element counts do not match.
                     FSettings->AddFloatTableNode(nullptr, "X", "X", 2, 2, {}, {{1, 2}}, 1, {0, 0}, {1, 1});
                 }),
                 "Ungültige Anzahl an Elementen");
        // Neither failed creation left a node "X" in the tree.
        QVERIFY(!FSettings->settingsTree()->FindChild("X"));
    }

    void stringMatrix() {
        // Elements fill the matrix column by column: element i goes to row i % rows, column i /
        // rows, so a..f with 2 rows become {a,c,e} and {b,d,f}.
        QCOMPARE(MakeStringMatrix(2, 3, {"a", "b", "c", "d", "e", "f"}),
                 TStringArrArr({{"a", "c", "e"}, {"b", "d", "f"}}));
        QCOMPARE(MakeStringMatrix(1, 2, {"a", "b"}), TStringArrArr({{"a", "b"}}));
        // The element count must equal rows × columns; 3 elements for 2×2 throws.
        QCOMPARE(Raised([] { MakeStringMatrix(2, 2, {"a", "b", "c"}); }), "Ungültige Anzahl an Elementen");
    }

    void pathHelpers() {
        // SplitPath splits on slashes and blanks, trims the parts and drops empty ones.
        QCOMPARE(SplitPath(" a//b c/ "), QStringList({"a", "b", "c"}));
        QCOMPARE(PathHead("a/b/c"), "a");
        QCOMPARE(PathTail("a/b/c"), "b/c");
        QCOMPARE(PathHead("a"), "a");
        QCOMPARE(PathTail("a"), "");
        // PathHead and PathTail split at the first slash; a leading slash gives an empty head.
        QCOMPARE(PathHead("/a"), "");
    }

    // Rows read table and list cells by path or by x/y, and also the size words. result holds the
    // value as text, or the thrown message.
    void tableAccess_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("result"); // GetStr/GetInt result, or the raised message
        // x is the column and y the row: column 1 holds {3, 4}, so (1, 0) reads 3, written with
        // two decimals.
        QTest::newRow("cell by coordinates") << 0 << "GetStr"
                                             << "T/Table" << 1 << 0 << "3.00";
        QTest::newRow("cell by path") << 0 << "GetStr"
                                      << "T/Table/1/1" << -1 << -1 << "4.00";
        // A blank separates coordinates in the path too: "2 1" is column 2, row 1, which holds 6.
        QTest::newRow("path with blank") << 0 << "GetStr"
                                         << "T/Table/2 1" << -1 << -1 << "6.00";
        // An empty leftover counts as no coordinates, so x and y come from the parameters.
        QTest::newRow("empty leftover") << 0 << "GetStr"
                                        << "T/Table/" << 2 << 0 << "5.00";
        // A list takes one coordinate from the path as x with row -1, so "2" reads 2.5.
        QTest::newRow("list without row") << 0 << "GetStr"
                                          << "T/List/2" << -1 << -1 << "2.5";
        QTest::newRow("list row -1") << 0 << "GetStr"
                                     << "T/List" << 3 << -1 << "3.5";
        // Only x in the path leaves the table's row at -1, which is out of range.
        QTest::newRow("missing row") << 0 << "GetStr"
                                     << "T/Table/1" << -1 << -1 << "Zugriff außerhalb des gültigen Bereichs";
        QTest::newRow("column beyond") << 1 << "GetStr"
                                       << "T/Table" << 3 << 0 << "Access out of range";
        // A list has only row -1, so y = 1 is out of range.
        QTest::newRow("row beyond") << 0 << "GetStr"
                                    << "T/List" << 0 << 1 << "Zugriff außerhalb des gültigen Bereichs";
        // Coordinates may come from the path or from the parameters, not both, even when the
        // parameters give only one of them.
        QTest::newRow("coordinates twice de") << 0 << "GetStr"
                                              << "T/Table/1/0" << 1 << -1
                                              << "Koordinaten dürfen nur entweder im Pfad ODER als Parameter "
                                                 "übergeben werden";
        QTest::newRow("coordinates twice en")
            << 1 << "GetStr"
            << "T/Table/1/0" << -1 << 0 << "Coordinates may only be given in the path OR as parameters";
        QTest::newRow("x no integer") << 0 << "GetStr"
                                      << "T/Table/a/0" << -1 << -1 << "X-Wert ist kein gültiger Integer";
        QTest::newRow("y no integer") << 1 << "GetStr"
                                      << "T/Table/1/b" << -1 << -1 << "Y value is not a valid integer";
        QTest::newRow("three coordinates") << 0 << "GetStr"
                                           << "T/Table/1/0/2" << -1 << -1 << "Zu viele Paramter";
        // The size words match in any case. Tables know Cols and Rows, lists know Count, and any
        // other word is refused as Integer.
        QTest::newRow("cols") << 0 << "GetInt"
                              << "T/Table/Cols" << -1 << -1 << "3";
        QTest::newRow("rows") << 0 << "GetInt"
                              << "T/Table/rows" << -1 << -1 << "2";
        QTest::newRow("count of a list") << 0 << "GetInt"
                                         << "T/List/COUNT" << -1 << -1 << "4";
        QTest::newRow("count of a table")
            << 0 << "GetInt"
            << "T/Table/count" << -1 << -1 << "Auf count kann nicht als Integer zugegriffen werden";
        QTest::newRow("size word unknown en")
            << 1 << "GetInt"
            << "T/Table/size" << -1 << -1 << "Cannot access size as Integer";
        // Nothing may follow a size word.
        QTest::newRow("size path too long") << 0 << "GetInt"
                                            << "T/Table/cols/x" << -1 << -1 << "Pfad is zu lang";
        QTest::newRow("size with coordinates")
            << 0 << "GetInt"
            << "T/Table/cols" << 0 << -1
            << "Koordinaten dürfen nur entweder im Pfad ODER als Parameter "
               "übergeben werden";
        // Tables have no Boolean getter and no String setter.
        QTest::newRow("no Boolean") << 0 << "GetBool"
                                    << "T/Table" << 0 << 0 << "Kann keinen Wert vom Typ Boolean zurückgeben";
        QTest::newRow("no text setter") << 1 << "SetStr"
                                        << "T/Table" << 0 << 0 << "Cannot set value of type String";
    }
    void tableAccess() {
        QFETCH(int, lang);
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, result);
        FSettings->SetLanguage(lang);
        QString value;
        const QString raised = Raised([&] {
            // For other ops the inner Raised turns the message into value, so the outer raised
            // stays empty and value is compared.
            if (op == "GetStr")
                value = FSettings->GetStr(path, x, y);
            else if (op == "GetInt")
                value = QString::number(FSettings->GetInt(path, x, y));
            else
                value = Raised(*FSettings, op, path, x, y);
        });
        QCOMPARE(raised.isEmpty() ? value : raised, result);
    }

    // Each row sets one float by path or x and expects the refusal message, or an empty one.
    void tableSetter_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("x");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("stored") << "T/Table/1/1" << -1 << 9.5 << "";
        // Column 1 has the limits 0..10, written with the table's two decimals in messages.
        QTest::newRow("below column minimum")
            << "T/Table/1/1" << -1 << -0.5 << "Wert muss größer als 0.00 sein.";
        QTest::newRow("above column maximum")
            << "T/Table/1/1" << -1 << 10.5 << "Wert muss kleiner als 10.00 sein.";
        // Column 2 has the limits -100..100, so -99 is stored.
        QTest::newRow("other column limits") << "T/Table/2/1" << -1 << -99.0 << "";
        // The list's lower limit -5 is inclusive; the upper limit appears with one decimal
        // ("5.0").
        QTest::newRow("list") << "T/List" << 1 << -5.0 << "";
        QTest::newRow("list limit") << "T/List" << 1 << 5.5 << "Wert muss kleiner als 5.0 sein.";
    }
    void tableSetter() {
        QFETCH(QString, path);
        QFETCH(int, x);
        QFETCH(double, value);
        QFETCH(QString, message);
        // The value before the call is read first, so a refusal can be checked against it.
        const long double before = FSettings->GetFloat(path, x);
        QString errMsg;
        QCOMPARE(FSettings->SetFloat(path, value, errMsg, x), message.isEmpty());
        QCOMPARE(errMsg, message);
        // Both sides are compared as double, because the stored value comes back as long double.
        QCOMPARE(double(FSettings->GetFloat(path, x)), message.isEmpty() ? value : double(before));
    }

    // A port field is reached by x (0 name, 1 baud, 2 log, 3 timeout, 4 interval) or by its name
    // in the path. result holds the value as text, or the message.
    void comPortAccess_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("result"); // value as text, or the raised message
        QTest::newRow("port by name") << "GetStr"
                                      << "T/Port/ComPort" << -1 << -1 << "COM3";
        QTest::newRow("port by x") << "GetStr"
                                   << "T/Port" << 0 << -1 << "COM3";
        QTest::newRow("baud by x") << "GetStr"
                                   << "T/Port" << 1 << -1 << "9600";
        // The log flag can be read as text ("True"), but its text form cannot be set (see "log
        // text is read-only").
        QTest::newRow("log as text") << "GetStr"
                                     << "T/Port" << 2 << -1 << "True";
        QTest::newRow("timeout as text") << "GetStr"
                                         << "T/Port/TimeOut" << -1 << -1 << "3000";
        QTest::newRow("interval") << "GetInt"
                                  << "T/Port" << 4 << -1 << "500";
        QTest::newRow("timeout by name") << "GetInt"
                                         << "T/Port/TimeOut" << -1 << -1 << "3000";
        QTest::newRow("log") << "GetBool"
                             << "T/Port/Log" << -1 << -1 << "true";
        // A field name in the path takes precedence over x: Interval with x = 3 reads 500, not the
        // timeout 3000, and raises no coordinates-twice error.
        QTest::newRow("name wins over x") << "GetInt"
                                          << "T/Port/Interval" << 3 << -1 << "500";
        // Port fields are reached only with y < 0.
        QTest::newRow("y given") << "GetStr"
                                 << "T/Port" << 0 << 0 << "Zugriff nur mit y < 0 möglich";
        QTest::newRow("no Boolean at x") << "GetBool"
                                         << "T/Port" << 0 << -1 << "Kein Boolean mit x = 0 vorhanden";
        QTest::newRow("no integer at x") << "GetInt"
                                         << "T/Port" << 2 << -1 << "Kein Integer mit x = 2 vorhanden";
        QTest::newRow("x beyond") << "GetStr"
                                  << "T/Port" << 5 << -1 << "Kein String mit x = 5 vorhanden";
        // Each name is tied to its field's type, and names compare with case.
        QTest::newRow("name of another type")
            << "GetInt"
            << "T/Port/ComPort" << -1 << -1 << "Auf ComPort kann nicht als Integer zugegriffen werden";
        QTest::newRow("names compare with case")
            << "GetStr"
            << "T/Port/comport" << -1 << -1 << "Auf comport kann nicht als String zugegriffen werden";
        // With neither x nor a name, the message quotes an empty field name.
        QTest::newRow("neither x nor name")
            << "GetStr"
            << "T/Port" << -1 << -1 << "Auf  kann nicht als String zugegriffen werden";
        // Only one name may follow the port node.
        QTest::newRow("two names") << "GetStr"
                                   << "T/Port/ComPort/Log" << -1 << -1 << "Pfad is zu lang";
        QTest::newRow("log text is read-only") << "SetStr"
                                               << "T/Port" << 2 << -1 << "Kein String mit x = 2 vorhanden";
        QTest::newRow("no float") << "GetFloat"
                                  << "T/Port" << 0 << -1 << "Kann keinen Wert vom Typ Float zurückgeben";
    }
    void comPortAccess() {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, result);
        QString value;
        const QString raised = Raised([&] {
            if (op == "GetStr")
                value = FSettings->GetStr(path, x, y);
            else if (op == "GetInt")
                value = QString::number(FSettings->GetInt(path, x, y));
            else if (op == "GetBool")
                value = FSettings->GetBool(path, x, y) ? "true" : "false";
            else
                value = Raised(*FSettings, op, path, x, y);
        });
        QCOMPARE(raised.isEmpty() ? value : raised, result);
    }

    // Setters reach the fields by name or by x (x = 1 baud as text, x = 3 timeout). The interval
    // -4 is stored without a range refusal.
    void comPortSetters() {
        QVERIFY(FSettings->SetStr("T/Port/ComPort", "COM7"));
        QVERIFY(FSettings->SetStr("T/Port", "115200", 1));
        QVERIFY(FSettings->SetBool("T/Port/Log", false));
        QVERIFY(FSettings->SetInt("T/Port", 250, 3));
        QVERIFY(FSettings->SetInt("T/Port/Interval", -4));
        const auto* port = static_cast<TComPortNode*>(FSettings->GetNodeByPath("T/Port"));
        QCOMPARE(port->values(), (TComPortVals{"COM7", "115200", false, 250, -4}));
        // Setting values leaves the defaults from creation unchanged.
        QCOMPARE(port->defaults(), (TComPortVals{"COM3", "9600", true, 3000, 500}));
    }

    void comPortEditorInput() {
        const auto* port = static_cast<TComPortNode*>(FSettings->GetNodeByPath("T/Port"));
        TComPortVals vals;
        QString errMsg;
        // Timeout and interval arrive as text. They are parsed like integer input, so "0x10"
        // becomes 16, and the parsed values go into vals.
        QVERIFY(port->CheckInput("COM2", "4800", true, "100", "0x10", vals, errMsg));
        QCOMPARE(vals, (TComPortVals{"COM2", "4800", true, 100, 16}));
        // Every bad field is reported, joined with ", ", so one call shows both the timeout and
        // the interval error.
        QVERIFY(!port->CheckInput("COM2", "4800", true, "abc", "1.5", vals, errMsg));
        QCOMPARE(errMsg,
                 "Timeout ist kein gültiger Integer-Wert, Abfrageintervall ist kein gültiger Integer-Wert");
        FSettings->SetLanguage(1);
        // The message follows the language current at the call, and empty interval text is not a
        // valid integer.
        QVERIFY(!port->CheckInput("COM2", "4800", true, "1", "", vals, errMsg));
        QCOMPARE(errMsg, "Read interval is not a valid integer value");
    }

    void errorState() {
        // HasError on the manager sees a mark anywhere in the tree.
        auto* top = static_cast<TValueNode*>(FSettings->GetNodeByPath("WinPos/Client_3/Top"));
        QVERIFY(!FSettings->HasError());
        top->SetError(true);
        QVERIFY(FSettings->HasError());
        // HasError(false) on a group looks only at its direct value children, and HasError(true)
        // looks at the whole subtree; "General" stays clear.
        QVERIFY(FSettings->GetNodeByPath("WinPos/Client_3")->HasError(false));
        // A group's own mark counts only its direct value children.
        QVERIFY(!FSettings->GetNodeByPath("WinPos")->HasError(false));
        QVERIFY(FSettings->GetNodeByPath("WinPos")->HasError(true));
        QVERIFY(!FSettings->GetNodeByPath("General")->HasError(true));
    }

    // The settings editor's panels hang on the nodes: created once, saved and checked through the
    // node, freed by ResetFrame.
    void editorPanels() {
        int alive = 0;
        int created = 0;
        QString shownCaption;
        // The factory is called only when a node has no panel yet, and it receives the caption of
        // that first request.
        const TFrameFactory factory = [&](TValueNode&, const QString& caption) {
            ++created;
            shownCaption = caption;
            return std::make_unique<TCountingFrame>(alive);
        };
        auto* logging = static_cast<TValueNode*>(FSettings->GetNodeByPath("General/Logging"));
        auto* top = static_cast<TValueNode*>(FSettings->GetNodeByPath("WinPos/Client_0/Top"));
        // Without a panel, SaveValue does nothing and throws nothing.
        logging->SaveValue(); // no panel: nothing happens
        TNodeFrame* frame = logging->GetFrame("Logging", factory);
        // A second request returns the same panel and ignores the new caption; the factory is not
        // called again.
        QCOMPARE(logging->GetFrame("other", factory), frame);
        QCOMPARE(created, 1);
        QCOMPARE(shownCaption, "Logging");
        top->GetFrame("Top", factory);
        QCOMPARE(alive, 2);

        // The node forwards exit and save to its panel. SaveValues on the manager reaches every
        // node that has a panel, so each panel saves once.
        logging->OnFrameExit();
        FSettings->SaveValues();
        const auto* counting = static_cast<TCountingFrame*>(frame);
        QCOMPARE(counting->Exited, 1);
        QCOMPARE(counting->Saved, 1);
        QCOMPARE(static_cast<TCountingFrame*>(top->frame())->Saved, 1);

        // ResetFrame destroys this node's panel, and ResetFrames destroys all remaining ones;
        // alive reaches 0.
        logging->ResetFrame();
        QCOMPARE(logging->frame(), nullptr);
        QCOMPARE(alive, 1);
        FSettings->ResetFrames();
        QCOMPARE(alive, 0);
        // The error flag outlives the panel.
        top->SetError(true);
        top->GetFrame("Top", factory);
        top->ResetFrame();
        QVERIFY(top->error());
    }

    void visitorFallsBackToBaseTypes() {
        struct TChoices : TSettingsNodeVisitor {
            using TSettingsNodeVisitor::Visit;
            void Visit(TSelectNode& node) override { Seen.append(node.ClassName()); }
            void Visit(TStringNode& node) override { Seen.append("text " + node.ClassName()); }
            QStringList Seen;
        } visitor;
        // Nodes are visited in tree order; the int argument is not used here.
        FSettings->ForEachNode([&](TSettingsNode& node, int) { node.Accept(visitor); });
        // Language, radio and spin nodes reach the TSelectNode overload, and folder and file
        // selection nodes reach the TStringNode overload. Groups, Boolean, integer, info and other
        // nodes add no entry.
        QCOMPARE(visitor.Seen,
                 QStringList({"TLanguageNode", "text TDirSelectionNode", "text TDirSelectionNode",
                              "text TStringNode", "text TDirSelectionNode", "text TFileSelectionNode",
                              "TRadioNode", "text TStringNode", "text TStringNode", "text TStringNode",
                              "TSpinNode"}));
    }

    void dumpTree() {
        // Each line reads "identifier - caption (class)", indented two spaces per level below the
        // root.
        const QStringList lines = FSettings->DumpTree();
        QCOMPARE(lines.mid(0, 4),
                 QStringList({"settings - Einstellungen (TGroupNode)", "  General - Allgemein (TGroupNode)",
                              "    Logging - Gerätekommunikation aufzeichnen (TBooleanNode)",
                              "    ConfirmExit - Nachfrage bei Programmende (TBooleanNode)"}));
        // Window position values have an empty caption, which leaves two blanks after the dash.
        QVERIFY(lines.contains("      Top -  (TIntegerNode)"));
        QVERIFY(lines.contains("    ProgLang - Programmsprache (TLanguageNode)"));
        QVERIFY(lines.contains("    Table - Tabelle (TFloatTableNode)"));
        QVERIFY(lines.contains("    Port - Port (TComPortNode)"));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettingsTree)
#include "test_settingstree.moc"
