// The settings editor window driven like a user: checks on leaving a field, error marks, saving, closing
// with faulty entries, debug mode and dump, language switch, and every kind of editor panel.
#include <QTest>

#include "discovery.h"
#include "settingscatalogue.h"
#include "settingsform.h"
#include "settingsframes.h"
#include "settingsmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {
// Groups that the tree shows only in debug mode; debugModeToggle expects each of them to be
// present exactly when debug mode is on.
const QStringList kHiddenGroups = {"WinPos", "Connection", "MemoryMon", "Control", "Export"};

// Runs answer on the next modal dialog of type T once it is up; *seen tells whether one came.
template <class T> void OnNextModal(std::function<void(T*)> answer, bool* seen = nullptr) {
    // The timer has no parent and deletes itself, so nothing needs to own it; polling is used
    // because the code that opens the dialog blocks in the dialog's own event loop, and the timer
    // keeps firing inside that loop.
    auto* poll = new QTimer;
    // With 5 ms between checks and a limit of 400 tries, the wait ends after roughly 400 × 5 ms =
    // 2 s if no dialog of type T appears.
    poll->setInterval(5);
    int tries = 0;
    // Everything is captured by value and the lambda is mutable, so the tries counter lives in the
    // lambda itself; the caller's seen flag, and anything answer points to, must still exist when
    // the dialog finally comes.
    QObject::connect(poll, &QTimer::timeout, [=]() mutable {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (seen)
                *seen = true;
            // The timer is stopped before answer runs, so it cannot fire a second time while
            // answer clicks a button or accepts the dialog.
            poll->deleteLater();
            poll->stop();
            answer(dialog);
        } else if (++tries > 400) {
            poll->deleteLater();
            poll->stop();
        }
    });
    poll->start();
}

// Answers the next message box with button and keeps its text.
void AnswerMessageBox(QMessageBox::StandardButton button, QString* text) {
    // The caller's QString must outlive the message box, because the pointer is only written once
    // the box is up; arm this before the click that opens the box, since that click blocks until
    // the box is answered.
    OnNextModal<QMessageBox>([=](QMessageBox* box) {
        *text = box->text();
        box->button(button)->click();
    });
}

// The window for a tree, shown and active, so that the keyboard focus moves as for a user.
struct TShownForm {
    // Form is declared before Active, so it is built from settings before the body shows it and
    // waits for activation.
    explicit TShownForm(TSettingsManager& settings) : Form(settings) {
        Form.show();
        // Active records whether the window really became active; tests that depend on keyboard
        // focus moving check it before typing.
        Active = QTest::qWaitForWindowActive(&Form);
    }
    QTreeWidget* Tree() { return Form.findChild<QTreeWidget*>("TreeView"); }
    // Walks every item depth first, collapsed ones included, and returns the first whose column 0
    // text matches, or null when there is none.
    QTreeWidgetItem* Item(const QString& text) {
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    // An unknown text passes null, which leaves the tree without a current item.
    void Select(const QString& text) { Tree()->setCurrentItem(Item(text)); }
    // Yields -1 when the group is missing; otherwise the StateRole value, which the tests expect
    // to be 0 for a group without errors and 1 for a group with a faulty entry.
    int State(const QString& text) {
        return Item(text) ? Item(text)->data(0, TFSettingsForm::StateRole).toInt() : -1;
    }
    // Defaults to QPushButton because most lookups are for buttons.
    template <class T = QPushButton> T* Widget(const char* name) { return Form.findChild<T*>(name); }
    TFSettingsForm Form;
    bool Active = false;
};

// Null when the path is not a value node or its panel is not a T; panels exist only for values
// that are currently shown, which is why a missing panel can be checked as null.
template <class T> T* Frame(TSettingsManager& settings, const QString& path) {
    auto* node = dynamic_cast<TValueNode*>(settings.GetNodeByPath(path));
    return node ? dynamic_cast<T*>(node->frame()) : nullptr;
}

// Types text into a field the way a user does and leaves it with Tab.
void TypeAndLeave(QLineEdit* edit, const QString& text) {
    // Mouse focus makes the field act as if it were clicked; selectAll followed by Delete empties
    // it, and the final Tab leaves the field, which triggers the field's exit check.
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Edits a grid cell through its editor and commits it with Return.
void EditCell(QTableWidget* grid, int row, int col, const QString& text) {
    grid->setFocus();
    grid->setCurrentCell(row, col);
    // Opening the editor moves focus into it, so the editor is found as the focus widget; this
    // needs an active window.
    grid->editItem(grid->item(row, col));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    // Selecting first makes the typed text replace the old cell text instead of being appended to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over on the next round of the event loop.
    QTRY_COMPARE(grid->item(row, col)->text(), text);
}

// Lists every item's caption in iterator order, which lets a test compare the whole tree against a
// single expected list.
QStringList ItemTexts(QTreeWidget* tree) {
    QStringList texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        texts.append((*it)->text(0));
    return texts;
}

// Group "Tabellen": a table of 3 columns and 2 rows (limits 0..10, 0..10, 0..100, 1 decimal) and a list of
// 4 factors (0..5, 2 decimals).
void AddTables(TSettingsManager& settings) {
    // A top-level group with no parent node.
    TGroupNode* group = settings.AddTreeNode(nullptr, "Tables", {"Tabellen"});
    // Each inner pair holds one column's two rows, so column 2 holds 5.0 and 6.0 and the grid
    // shows "6,0" at row 1, column 2; column 2's maximum of 100 is wider than the others' 10.
    settings.AddFloatTableNode(group, "Curve", {"Kennlinie"}, 3, 2, {{"A", "B", "C"}},
                               {{1.0L, 2.0L}, {3.0L, 4.0L}, {5.0L, 6.0L}}, 1, {0, 0, 0}, {10, 10, 100});
    // A one-row list of four values, shown with 2 decimals and limited to 0..5.
    settings.AddFloatListNode(group, "Factors", {"Faktoren"}, 4, {0.5L, 1.5L, 2.5L, 3.5L}, 2, 0, 5);
}

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
} // namespace

class TestSettingsForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test: the C locale and the default discovery are restored so that a locale
    // or discovery set by one test does not carry over into the next.
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        SetDefaultDeviceDiscovery(nullptr);
    }

    void windowStartsInGermanWithTheCaptionedGroups() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm shown(settings);
        QCOMPARE(shown.Form.windowTitle(), QStringLiteral("Programmeinstellungen"));
        QCOMPARE(shown.Widget("btnSave")->text(), QStringLiteral("Speichern"));
        QCOMPARE(shown.Widget("btnCancel")->text(), QStringLiteral("Schließen"));
        // Only the captioned groups appear; the groups in kHiddenGroups are missing outside debug
        // mode.
        QCOMPARE(ItemTexts(shown.Tree()), QStringList({"Einstellungen", "Allgemein", "Messwertanzeige",
                                                       "Verzeichnisse", "Messwertdaten"}));
        QVERIFY(shown.Item("Einstellungen")->isExpanded());
        QVERIFY(!shown.Widget("btnDump")->isVisible());
        QVERIFY(!shown.Widget<QLabel>("lblDebug")->isVisible());

        // Only captioned values get a panel: "Enabled" has none.
        shown.Select("Messwertanzeige");
        QVERIFY(Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval"));
        // "Enabled" has no caption, so outside debug mode no panel of any kind is built for it.
        QVERIFY(!Frame<TNodeFrame>(settings, "MeasurementDisplay/Enabled"));
        QCOMPARE(Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->label()->text(),
                 QStringLiteral("Aktualisierungsintervall [s]"));
    }

    void updateIntervalInput_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<double>("stored");
        // The expected message is empty when the input is accepted; stored is what the value holds
        // after saving, so a rejected entry leaves the 1.0 in place.
        QTest::newRow("abc") << kGerman << "1,0"
                             << "abc"
                             << "Kein gültiger Float-Wert" << 1.0;
        // Both comma and point are accepted as the decimal separator in either locale.
        QTest::newRow("comma, German") << kGerman << "1,0"
                                       << "0,5"
                                       << "" << 0.5;
        QTest::newRow("point, German") << kGerman << "1,0"
                                       << "0.5"
                                       << "" << 0.5;
        QTest::newRow("comma, English") << kEnglish << "1.0"
                                        << "0,5"
                                        << "" << 0.5;
        QTest::newRow("point, English") << kEnglish << "1.0"
                                        << "0.5"
                                        << "" << 0.5;
        // 0.05 lies below the minimum 0.1; the limit in the message is written with the default
        // locale's separator, "0,1" in German and "0.1" in English.
        QTest::newRow("below minimum, German") << kGerman << "1,0"
                                               << "0.05"
                                               << "Wert muss größer als 0,1 sein." << 1.0;
        QTest::newRow("below minimum, English") << kEnglish << "1.0"
                                                << "0.05"
                                                << "Wert muss größer als 0.1 sein." << 1.0;
        QTest::newRow("above maximum") << kGerman << "1,0"
                                       << "61"
                                       << "Wert muss kleiner als 60,0 sein." << 1.0;
        // Typing exactly 60 is accepted, so the maximum itself is allowed.
        QTest::newRow("limit itself") << kGerman << "1,0"
                                      << "60"
                                      << "" << 60.0;
    }

    // Leaving the field checks it, marks the group and shows the message; saving stores only good input.
    void updateIntervalInput() {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(double, stored);
        // The locale is set before the catalogue and window are built, so the field starts as
        // "1,0" or "1.0".
        QLocale::setDefault(locale);
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        QVERIFY(form.Active);
        form.Select("Messwertanzeige");
        auto* frame = Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval");
        QVERIFY(frame);
        QCOMPARE(frame->edit()->text(), shown);

        TypeAndLeave(frame->edit(), typed);
        const bool faulty = !message.isEmpty();
        // isVisibleTo(frame) checks the error line's own visibility relative to its panel rather
        // than whether it is on screen at the moment.
        QCOMPARE(frame->errorLine()->isVisibleTo(frame), faulty);
        if (faulty)
            QCOMPARE(frame->errorLine()->text(), message);
        QCOMPARE(form.State("Messwertanzeige"), faulty ? 1 : 0);
        QCOMPARE(form.State("Allgemein"), 0);
        // Leaving the field only checks it; the stored value stays 1.0 until Save is pressed.
        QCOMPARE(double(settings.GetFloat("MeasurementDisplay/UpdateInterval")), 1.0);

        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);
        QCOMPARE(double(settings.GetFloat("MeasurementDisplay/UpdateInterval")), stored);
        QCOMPARE(form.State("Messwertanzeige"), faulty ? 1 : 0);
        // saved() is true even when the entry was faulty, because Save was pressed; the faulty
        // value is simply not stored and the group stays marked.
        QVERIFY(form.Form.saved());
    }

    void closingWithFaultyEntryAsks() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        QVERIFY(form.Active);
        form.Select("Messwertanzeige");
        TypeAndLeave(Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->edit(), "abc");

        QString question;
        // Armed before the click, because clicking Close blocks inside the question box until it
        // is answered.
        AnswerMessageBox(QMessageBox::No, &question);
        QTest::mouseClick(form.Widget("btnCancel"), Qt::LeftButton);
        QCOMPARE(question,
                 QStringLiteral("Aufgrund von fehlerhaften Eingaben konnten nicht alle Einstellungen "
                                "gepeichert werden.\n\nWirklich schließen?"));
        // Answering No keeps the window open.
        QVERIFY(form.Form.isVisible());

        question.clear();
        AnswerMessageBox(QMessageBox::Yes, &question);
        QTest::mouseClick(form.Widget("btnCancel"), Qt::LeftButton);
        QVERIFY(!question.isEmpty());
        QVERIFY(!form.Form.isVisible());
        // Closing with Yes discards the faulty entry; the stored value is still 1.0.
        QCOMPARE(double(settings.GetFloat("MeasurementDisplay/UpdateInterval")), 1.0);
    }

    // Escape closes too, and checks the field that was typed into but not left.
    void escapeChecksTheOpenField() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        QVERIFY(form.Active);
        form.Select("Messwertanzeige");
        QLineEdit* edit = Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->edit();
        edit->setFocus();
        // setText does not leave the field, so no check has run yet when Escape is pressed.
        edit->setText("abc");
        QString question;
        AnswerMessageBox(QMessageBox::No, &question);
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!question.isEmpty());
        QVERIFY(form.Form.isVisible());
    }

    void executeReportsSavedChanges_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("closed only") << false;
    }

    void executeReportsSavedChanges() {
        QFETCH(bool, save);
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TFSettingsForm form(settings);
        // Execute shows the form modally, so the form itself becomes the active modal widget that
        // the poll finds; Save is clicked first when the row asks for it, then Close.
        OnNextModal<TFSettingsForm>([&](TFSettingsForm* shown) {
            if (save)
                shown->findChild<QPushButton*>("btnSave")->click();
            shown->findChild<QPushButton*>("btnCancel")->click();
        });
        // Execute returns true only when Save was pressed while the form was open.
        QCOMPARE(form.Execute(), save);
        QCOMPARE(form.saved(), save);
    }

    // Panels keep their entries while the window is open; reopening shows the stored values again.
    void unsavedEntriesLiveUntilReopening() {
        QLocale::setDefault(kGerman);
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        QVERIFY(form.Active);
        form.Select("Messwertanzeige");
        // "5" is accepted and kept in the panel but not stored.
        TypeAndLeave(Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->edit(), "5");
        form.Select("Allgemein");
        // After switching groups the panel still exists but is hidden, so the panel's entry
        // survives the switch.
        QVERIFY(!Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->isVisible());
        form.Select("Messwertanzeige");
        QCOMPARE(Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->edit()->text(),
                 QStringLiteral("5"));

        QTest::mouseClick(form.Widget("btnCancel"), Qt::LeftButton);
        QVERIFY(!form.Form.isVisible());
        // Reopening reloads the panels from the stored values, so the unsaved "5" is gone and the
        // German "1,0" is back.
        form.Form.show();
        QVERIFY(!form.Form.saved());
        form.Select("Messwertanzeige");
        QCOMPARE(Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->edit()->text(),
                 QStringLiteral("1,0"));
        QCOMPARE(double(settings.GetFloat("MeasurementDisplay/UpdateInterval")), 1.0);
    }

    // Switching groups runs the exit check of the panels that go.
    void leavingTheGroupChecksItsPanels() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        form.Select("Messwertanzeige");
        // The text is set without leaving the field, so only the group switch can run the check.
        Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->edit()->setText("abc");
        form.Select("Allgemein");
        QCOMPARE(form.State("Messwertanzeige"), 1);
        // The exit check also records the error in the settings manager.
        QVERIFY(settings.HasError());
    }

    void debugModeToggle_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("debug");
        // Only plain Ctrl+D switches debug mode; adding Shift or Alt leaves it off.
        QTest::newRow("Ctrl+D") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Shift+D") << (Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Alt+D") << (Qt::ControlModifier | Qt::AltModifier) << false;
    }

    // The key is seen wherever the focus is, also in an edit field.
    void debugModeToggle() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, debug);
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        QVERIFY(form.Active);
        form.Select("Messwertanzeige");
        QLineEdit* edit = Frame<TStringFrame>(settings, "MeasurementDisplay/UpdateInterval")->edit();
        edit->setFocus();
        // The key goes to the edit field, so the window must see it even when a child widget has
        // focus.
        QTest::keyClick(edit, Qt::Key_D, modifiers);

        QCOMPARE(form.Form.debugMode(), debug);
        for (const QString& group : kHiddenGroups)
            QCOMPARE(form.Item(group) != nullptr, debug);
        QCOMPARE(form.Widget("btnDump")->isVisible(), debug);
        QCOMPARE(form.Widget<QLabel>("lblDebug")->isVisible(), debug);
        if (!debug)
            return;
        // Turning debug mode on rebuilds the tree and leaves no item selected.
        QVERIFY(!form.Tree()->currentItem());
        QVERIFY(form.Item("Client_0"));
        form.Select("Messwertanzeige");
        // In debug mode the uncaptioned "Enabled" gets a checkbox panel labelled with its key
        // name.
        QVERIFY(Frame<TBooleanFrame>(settings, "MeasurementDisplay/Enabled"));
        QCOMPARE(Frame<TBooleanFrame>(settings, "MeasurementDisplay/Enabled")->checkBox()->text(),
                 QStringLiteral("Enabled"));

        // A second Ctrl+D turns debug mode off, removing the hidden groups and the panel for
        // "Enabled" again.
        QTest::keyClick(form.Tree(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!form.Form.debugMode());
        QVERIFY(!form.Item("WinPos"));
        QVERIFY(!Frame<TNodeFrame>(settings, "MeasurementDisplay/Enabled"));
    }

    // An entry typed into a panel that only debug mode shows is dropped with the panel.
    void leavingDebugModeDropsItsPanels() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        // Debug mode is needed for the "Control" group to appear at all.
        QTest::keyClick(form.Tree(), Qt::Key_D, Qt::ControlModifier);
        form.Select("Control");
        Frame<TStringFrame>(settings, "Control/LastPreset")->edit()->setText("7");
        // Leaving debug mode removes the panel holding the "7" before Save is pressed.
        QTest::keyClick(form.Tree(), Qt::Key_D, Qt::ControlModifier);
        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);
        // The entry went away with its panel, so the stored value is still 0.
        QCOMPARE(settings.GetInt("Control/LastPreset"), 0);
    }

    void dumpShowsTheTree() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        QTest::keyClick(form.Tree(), Qt::Key_D, Qt::ControlModifier);
        QTest::mouseClick(form.Widget("btnDump"), Qt::LeftButton);
        auto* panel = form.Widget<QWidget>("panDump");
        QVERIFY(panel->isVisible());
        const QStringList lines = form.Widget<QPlainTextEdit>("memDump")->toPlainText().split('\n');
        // The dump panel shows exactly the manager's DumpTree lines, one node per line in the form
        // "key - caption (type)", indented by two spaces per level.
        QCOMPARE(lines, settings.DumpTree());
        QCOMPARE(lines.mid(0, 3),
                 QStringList({"settings - Einstellungen (TGroupNode)", "  General - Allgemein (TGroupNode)",
                              "    Logging - Gerätekommunikation aufzeichnen (TBooleanNode)"}));
        // The dump close button only hides the panel; the window stays open.
        QTest::mouseClick(form.Widget("btnDumpClose"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
    }

    // Saving the program language switches the window at once and keeps the selected group.
    void savingEnglishSwitchesTheWindow() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        TShownForm form(settings);
        form.Select("Allgemein");
        auto* language = Frame<TSpinFrame>(settings, "General/ProgLang");
        QVERIFY(language);
        QCOMPARE(language->spin()->currentText(), QStringLiteral("Deutsch"));
        // Two languages are offered, German and English, and index 1 is English.
        QCOMPARE(language->spin()->count(), 2);
        language->spin()->setCurrentIndex(language->spin()->findText("English"));
        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);

        // The language is stored as the index of the chosen entry.
        QCOMPARE(settings.GetInt("General/ProgLang"), 1);
        QCOMPARE(form.Form.language(), 1);
        QCOMPARE(form.Form.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(form.Widget("btnSave")->text(), QStringLiteral("Save"));
        QCOMPARE(form.Widget("btnCancel")->text(), QStringLiteral("Close"));
        QCOMPARE(form.Widget("btnDumpClose")->text(), QStringLiteral("Close"));
        auto* notice = form.Widget<QLabel>("lblSaved");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Settings saved"));
        // The same group stays selected and now shows its English caption.
        QCOMPARE(form.Tree()->currentItem()->text(0), QStringLiteral("General"));
        auto* shownAgain = Frame<TSpinFrame>(settings, "General/ProgLang");
        QVERIFY(shownAgain && shownAgain->isVisible());
        QCOMPARE(shownAgain->spin()->currentText(), QStringLiteral("English"));
        auto* logging = Frame<TBooleanFrame>(settings, "General/Logging");
        QCOMPARE(logging->checkBox()->text(), QStringLiteral("Log device communication"));

        // The "saved" notice hides itself after SavedNoticeMs; ten times that leaves plenty of
        // time for slow test machines.
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 10 * TFSettingsForm::SavedNoticeMs);
    }

    void languageSetBeforeTheWindowExists() {
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        // A language set on the manager before the window is built is used by the window's
        // constructor.
        settings.SetLanguage(1);
        TFSettingsForm form(settings);
        QCOMPARE(form.windowTitle(), QStringLiteral("Settings"));
        // SetLanguage on the form also writes the language through to the manager and retranslates
        // the buttons.
        form.SetLanguage(0);
        QCOMPARE(settings.language(), 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("Einstellungen"));
        QCOMPARE(form.findChild<QPushButton*>("btnSave")->text(), QStringLiteral("Speichern"));
    }

    // Radio, folder, file and information panels of the catalogue.
    void cataloguePanels() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString workbook = dir.filePath("Vorlage.xlsx");
        // An empty file is enough; the file dialog only needs the workbook to exist so that it can
        // be selected.
        QFile file(workbook);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TSettingsManager settings;
        BuildSettingsCatalogue(settings);
        // Set before the window is built, so the information panel shows this text.
        settings.SetStr("General/IniFile", "/home/user/Ventrolab.ini");
        TShownForm form(settings);
        QVERIFY(form.Active);

        form.Select("Allgemein");
        auto* info = Frame<TRichEditFrame>(settings, "General/IniFile");
        QVERIFY(info);
        QCOMPARE(info->text()->toPlainText(), QStringLiteral("/home/user/Ventrolab.ini"));

        form.Select("Messwertdaten");
        auto* radio = Frame<TRadioFrame>(settings, "MeasurementData/Extension");
        QVERIFY(radio);
        QCOMPARE(radio->buttons().size(), 4);
        // Index 2 is the stored extension's button; clicking index 3 stores "XLSM" when Save is
        // pressed.
        QCOMPARE(radio->selected(), 2);
        // The expected panel height for the four buttons is 2 × 20 + 25 = 65 pixels.
        QCOMPARE(radio->height(), 2 * 20 + 25);
        radio->buttons().at(3)->click();

        // The untouched empty output folder ("not chosen yet") is no error; a folder that is not there is.
        auto* output = Frame<TButtonedEditFrame>(settings, "MeasurementData/Output");
        QVERIFY(output);
        // An empty output folder counts as "not chosen yet" and is accepted.
        TypeAndLeave(output->edit(), "");
        QVERIFY(!output->errorLine()->isVisibleTo(output));
        QCOMPARE(form.State("Messwertdaten"), 0);
        TypeAndLeave(output->edit(), dir.filePath(QStringLiteral("missing")));
        QCOMPARE(output->errorLine()->text(), QStringLiteral("Verzeichnis existiert nicht"));
        QCOMPARE(form.State("Messwertdaten"), 1);
        // Once an existing folder is typed, the mark and the group state are cleared again.
        TypeAndLeave(output->edit(), dir.path());
        QVERIFY(!output->errorLine()->isVisibleTo(output));

        auto* tpl = Frame<TButtonedEditFrame>(settings, "MeasurementData/MeasurementTpl");
        QStringList filters;
        bool seen = false;
        // The answer records the dialog's filters, picks the workbook and accepts it; accepting
        // closes the dialog and returns the chosen path to the panel.
        OnNextModal<QFileDialog>(
            [&](QFileDialog* chooser) {
                filters = chooser->nameFilters();
                chooser->selectFile(workbook);
                static_cast<QDialog*>(chooser)->accept();
            },
            &seen);
        QTest::mouseClick(tpl->button(), Qt::LeftButton);
        // seen confirms the dialog came; without it, a missing dialog would only show up as a
        // wrong file name later.
        QVERIFY(seen);
        // The catalogue's filter string is turned into Qt filters, here an Excel filter followed
        // by a catch-all.
        QCOMPARE(filters, QStringList({"EXCEL-Dateien (*.xls *.xlsx *.xlsm)", "Alle Dateien (*)"}));
        QCOMPARE(tpl->edit()->text(), workbook);
        QVERIFY(!tpl->errorLine()->isVisibleTo(tpl));
        QCOMPARE(form.State("Messwertdaten"), 0);

        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);
        QCOMPARE(settings.GetStr("MeasurementData/Extension"), QStringLiteral("XLSM"));
        QCOMPARE(settings.GetStr("MeasurementData/Output"), dir.path());
        QCOMPARE(settings.GetStr("MeasurementData/MeasurementTpl"), workbook);
    }

    void fileDialogFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("filters");
        // Description and masks alternate, separated by "|"; a ";" between masks becomes a space,
        // and "*.*" becomes "*".
        QTest::newRow("two pairs") << "Texte|*.txt;*.csv|Alle|*.*"
                                   << QStringList{"Texte (*.txt *.csv)", "Alle (*)"};
        // An empty filter string gives no filters at all.
        QTest::newRow("empty") << "" << QStringList();
        // A final description without masks after it is dropped.
        QTest::newRow("description without masks") << "Hex|*.hex|Rest" << QStringList{"Hex (*.hex)"};
    }

    void fileDialogFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, filters);
        QCOMPARE(FileDialogFilters(filter), filters);
    }

    void richTextPanel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("bold");      // of the first character
        QTest::addColumn<QString>("colour"); // of the first character, empty for the normal colour
        // Text that does not start as RTF is shown as it is, backslashes and braces included.
        QTest::newRow("plain text unchanged") << "C:\\Daten\\{neu} \\par"
                                              << "C:\\Daten\\{neu} \\par" << false << "";
        // The font table is skipped, each \' hex escape becomes one character, and \par starts a
        // new line.
        QTest::newRow("ANSI escapes and paragraphs")
            << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Gr\\'fc\\'dfe\\par zweite Zeile}"
            << "Grüße\nzweite Zeile" << false << "";
        QTest::newRow("bold") << "{\\rtf1 \\b fett\\b0  normal}"
                              << "fett normal" << true << "";
        QTest::newRow("unicode with fallback") << "{\\rtf1\\uc1 \\u8364?uro}"
                                               << "€uro" << false << "";
        QTest::newRow("ignorable group and escapes") << "{\\rtf1{\\*\\generator Riched20;}Text\\{1\\}\\\\}"
                                                     << "Text{1}\\" << false << "";
        // \cf1 selects entry 1 of the colour table, which is 255/0/0, so the first character is
        // red; \cf0 returns to the normal colour.
        QTest::newRow("colour table")
            << "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}\\cf1 rot\\cf0 schwarz}"
            << "rotschwarz" << false << "#ff0000";
        // Angle brackets and ampersands appear literally, so the text is not read as markup.
        QTest::newRow("markup characters") << "{\\rtf1 a<b>&c}"
                                           << "a<b>&c" << false << "";
    }

    void richTextPanel() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, bold);
        QFETCH(QString, colour);
        TSettingsManager settings;
        TGroupNode* group = settings.AddTreeNode(nullptr, "Info", {"Info"});
        settings.AddInfoNode(group, "Text", {"Hinweis"}, TStringArr{text});
        TShownForm form(settings);
        form.Select("Info");
        auto* frame = Frame<TRichEditFrame>(settings, "Info/Text");
        QVERIFY(frame);
        QTextDocument* document = frame->text()->document();
        QCOMPARE(document->toPlainText(), shown);
        QTextCursor cursor(document);
        // Moving one character forward makes the cursor report the first character's format.
        cursor.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(cursor.charFormat().fontWeight() >= QFont::Bold, bold);
        const QBrush foreground = cursor.charFormat().foreground();
        // NoBrush means the normal colour, which the data rows write as an empty string.
        QCOMPARE(foreground.style() == Qt::NoBrush ? QString() : foreground.color().name(), colour);
        // The panel is at least 20 pixels taller than its text.
        QVERIFY(frame->height() >= int(document->size().height()) + 20);
    }

    void tablePanelLayout() {
        QLocale::setDefault(kGerman);
        TSettingsManager settings;
        AddTables(settings);
        TShownForm form(settings);
        form.Select("Tabellen");

        QTableWidget* curve = Frame<TTableFrame>(settings, "Tables/Curve")->grid();
        QCOMPARE(curve->rowCount(), 2);
        QCOMPARE(curve->columnCount(), 3);
        QVERIFY(!curve->verticalHeader()->isHidden());
        // The row numbers are shown with a fixed header width.
        QCOMPARE(curve->verticalHeader()->width(), TTableFrame::RowNumberWidth);
        QCOMPARE(curve->verticalHeaderItem(1)->text(), QStringLiteral("2"));
        QCOMPARE(curve->horizontalHeaderItem(0)->text(), QStringLiteral("A"));
        QCOMPARE(curve->horizontalHeaderItem(2)->text(), QStringLiteral("C"));
        // Row 1, column 2 holds 6.0, shown with 1 decimal and a German comma.
        QCOMPARE(curve->item(1, 2)->text(), QStringLiteral("6,0"));
        // The data columns share the width equally.
        QCOMPARE(curve->columnWidth(0), curve->columnWidth(2));

        QTableWidget* factors = Frame<TTableFrame>(settings, "Tables/Factors")->grid();
        // The list is one row of four columns headed 1 to 4, with no row numbers.
        QCOMPARE(factors->rowCount(), 1);
        QVERIFY(factors->verticalHeader()->isHidden());
        QCOMPARE(factors->horizontalHeaderItem(3)->text(), QStringLiteral("4"));
        // 1.5 is shown with the list's 2 decimals.
        QCOMPARE(factors->item(0, 1)->text(), QStringLiteral("1,50"));
    }

    void tablePanelChecksEveryEdit_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("no number") << 1 << 0 << "abc"
                                   << "Kein gültiger Float-Wert";
        // Column 1's maximum is 10, so 10,5 is rejected.
        QTest::newRow("above its column's maximum") << 0 << 1 << "10,5"
                                                    << "Wert muss kleiner als 10,0 sein.";
        // Column 2 allows up to 100, so 50 is accepted there.
        QTest::newRow("fits the wider column") << 0 << 2 << "50"
                                               << "";
        // A point is also accepted in the German locale.
        QTest::newRow("comma and point") << 1 << 1 << "2.5"
                                         << "";
    }

    void tablePanelChecksEveryEdit() {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QLocale::setDefault(kGerman);
        TSettingsManager settings;
        AddTables(settings);
        TShownForm form(settings);
        QVERIFY(form.Active);
        form.Select("Tabellen");
        auto* frame = Frame<TTableFrame>(settings, "Tables/Curve");
        EditCell(frame->grid(), row, col, typed);

        const bool faulty = !message.isEmpty();
        // IsMarked takes the column first and the row second, the reverse of item(row, col).
        QCOMPARE(frame->IsMarked(col, row), faulty);
        // A faulty cell is painted in the colour 255/85/85.
        QCOMPARE(frame->grid()->item(row, col)->background().color() == QColor(255, 85, 85), faulty);
        QCOMPARE(frame->errorLine()->isVisibleTo(frame), faulty);
        if (faulty)
            QCOMPARE(frame->errorLine()->text(), message);
        QCOMPARE(form.State("Tabellen"), faulty ? 1 : 0);

        // Entering a valid value clears the cell's mark, the error line and the group state.
        EditCell(frame->grid(), row, col, "1");
        QVERIFY(!frame->IsMarked(col, row));
        QVERIFY(!frame->errorLine()->isVisibleTo(frame));
        QCOMPARE(form.State("Tabellen"), 0);
    }

    // Each column is stored up to its first faulty cell, and nothing after a column with a fault.
    void tablePanelSavesUpToTheFirstFault() {
        QLocale::setDefault(kGerman);
        TSettingsManager settings;
        AddTables(settings);
        TShownForm form(settings);
        form.Select("Tabellen");
        QTableWidget* grid = Frame<TTableFrame>(settings, "Tables/Curve")->grid();
        // The texts are set without the editor, so only Save checks them.
        grid->item(0, 0)->setText("7");
        grid->item(0, 1)->setText("8");
        grid->item(1, 1)->setText("99");
        grid->item(0, 2)->setText("9");
        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);

        // GetFloat takes the column first and the row second, like IsMarked.
        auto cell = [&](int x, int y) { return double(settings.GetFloat("Tables/Curve", x, y)); };
        QCOMPARE(cell(0, 0), 7.0);
        // Column 1 gets 8 stored from row 0, but 99 in row 1 exceeds its maximum of 10, so row 1
        // keeps the old 4.0.
        QCOMPARE(cell(1, 0), 8.0);
        QCOMPARE(cell(1, 1), 4.0);
        // Column 2 is not stored at all because column 1 had a fault, so the 9 is dropped and the
        // old 5.0 remains.
        QCOMPARE(cell(2, 0), 5.0);
        QVERIFY(Frame<TTableFrame>(settings, "Tables/Curve")->IsMarked(1, 1));
        QCOMPARE(form.State("Tabellen"), 1);
    }

    void serialPortPanel_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withBaud");
        QTest::newRow("with baud rate") << "Ports/Link" << true;
        QTest::newRow("without baud rate") << "Ports/Plain" << false;
    }

    void serialPortPanel() {
        QFETCH(QString, path);
        QFETCH(bool, withBaud);
        TSettingsManager settings;
        TGroupNode* group = settings.AddTreeNode(nullptr, "Ports", {"Schnittstellen"});
        // The arguments are the port, the baud rate, logging, a timeout of 500, an interval of
        // 1000 and whether a baud rate is shown; the values check below follows the same order.
        settings.AddComPortNode(group, "Link", {"Verbindung"}, "COM3", "9600", true, 500, 1000, true);
        settings.AddComPortNode(group, "Plain", {"Ohne Baudrate"}, "com4", "19200", false, 100, 200, false);
        TShownForm form(settings);
        QVERIFY(form.Active);
        form.Select("Schnittstellen");
        auto* frame = Frame<TCommFrame>(settings, path);
        QVERIFY(frame);
        const TComPortVals before = dynamic_cast<TComPortNode*>(settings.GetNodeByPath(path))->values();
        // The shown port is compared ignoring case, since "com4" may be displayed differently.
        QCOMPARE(frame->port()->currentText().toUpper(), before.ComPort.toUpper());
        QCOMPARE(frame->port()->itemText(0), QStringLiteral("COM1"));
        // The baud box holds the stored rate even when it is hidden.
        QCOMPARE(frame->baud()->currentText(), before.BaudRate);
        QCOMPARE(frame->baud()->isVisibleTo(frame), withBaud);
        QCOMPARE(frame->baudLabel()->isVisibleTo(frame), withBaud);
        QCOMPARE(frame->baudLabel()->text(), QStringLiteral("Baud-Rate:"));
        QCOMPARE(frame->log()->text(), QStringLiteral("Kommunikation aufzeichen"));
        QCOMPARE(frame->log()->isChecked(), before.Log);
        QCOMPARE(frame->timeOut()->text(), QString::number(before.TimeOut));

        TypeAndLeave(frame->timeOut(), "x");
        TypeAndLeave(frame->interval(), "1s");
        // Both faulty fields are reported in one message, joined by ", ".
        QCOMPARE(frame->errorLine()->text(),
                 QStringLiteral("Timeout ist kein gültiger Integer-Wert, "
                                "Abfrageintervall ist kein gültiger Integer-Wert"));
        QCOMPARE(form.State("Schnittstellen"), 1);
        frame->port()->setCurrentText("COM7");
        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);
        // While any field is faulty, Save stores nothing of the node, not even the port changed to
        // COM7.
        QCOMPARE(dynamic_cast<TComPortNode*>(settings.GetNodeByPath(path))->values(), before);

        TypeAndLeave(frame->timeOut(), "250");
        TypeAndLeave(frame->interval(), "750");
        QVERIFY(!frame->errorLine()->isVisibleTo(frame));
        frame->log()->setChecked(!before.Log);
        frame->baud()->setCurrentText("115200");
        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);
        const TComPortVals expected{"COM7", "115200", !before.Log, 250, 750};
        // After the faulty fields are corrected, everything is stored, including the COM7 set
        // earlier and the baud and logging changes.
        QCOMPARE(dynamic_cast<TComPortNode*>(settings.GetNodeByPath(path))->values(), expected);
        QCOMPARE(form.State("Schnittstellen"), 0);
    }

    void serialPortListWithoutPorts() {
        QTemporaryDir sysfs;
        // The discovery reads an empty temporary directory and has no device directory, so it
        // finds no ports.
        TDeviceDiscovery discovery(sysfs.path());
        discovery.SetDeviceDir(QString());
        // cleanup sets the default discovery back to null, so the stack object is not used after
        // this test.
        SetDefaultDeviceDiscovery(&discovery);
        TSettingsManager settings;
        TGroupNode* group = settings.AddTreeNode(nullptr, "Ports", {"Schnittstellen"});
        settings.AddComPortNode(group, "Link", {"Verbindung"}, "COM3", "9600", false, 500, 1000, true);
        TShownForm form(settings);
        form.Select("Schnittstellen");
        auto* frame = Frame<TCommFrame>(settings, "Ports/Link");
        QString warning;
        AnswerMessageBox(QMessageBox::Ok, &warning);
        QTest::mouseClick(frame->listButton(), Qt::LeftButton);
        QCOMPARE(warning, QStringLiteral("Keine ComPorts verfügbar"));
        // With no ports the list stays hidden and only the warning appears.
        QVERIFY(!frame->portList()->isVisibleTo(frame));
    }

    // The ports present are listed; the current one is selected (whatever its case), a double click takes
    // one.
    void serialPortListChoosesAPort() {
        QTemporaryDir sysfs;
        QTemporaryDir devices;
        // Each port is an empty file plus a ".device" description beside it that gives its ids,
        // its port name and a product name.
        for (const char* name : {"ttyQT0", "ttyQT1"}) {
            QFile port(devices.filePath(name));
            QVERIFY(port.open(QIODevice::WriteOnly));
            QFile file(devices.filePath(QStringLiteral("%1.device").arg(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("vid=1155\npid=41657\nport=%1\nproduct=QT552V3\n").arg(name).toUtf8());
        }
        TDeviceDiscovery discovery(sysfs.path());
        discovery.SetDeviceDir(devices.path());
        SetDefaultDeviceDiscovery(&discovery);
        TSettingsManager settings;
        TGroupNode* group = settings.AddTreeNode(nullptr, "Ports", {"Schnittstellen"});
        // The stored name is upper-cased, so selecting ttyQT1 in the list shows that the current
        // port is matched ignoring case.
        settings.AddComPortNode(group, "Link", {"Verbindung"}, devices.filePath("ttyQT1").toUpper(), "9600",
                                false, 500, 1000, true);
        TShownForm form(settings);
        form.Select("Schnittstellen");
        auto* frame = Frame<TCommFrame>(settings, "Ports/Link");
        QTest::mouseClick(frame->listButton(), Qt::LeftButton);
        QListWidget* list = frame->portList();
        QVERIFY(list->isVisibleTo(frame));
        QCOMPARE(list->height(), TCommFrame::PortListHeight);
        QCOMPARE(list->count(), 2);
        // Each entry is the port path, two spaces, the product name and a trailing space.
        QCOMPARE(list->item(0)->text(), QStringLiteral("%1  QT552V3 ").arg(devices.filePath("ttyQT0")));
        QCOMPARE(list->currentRow(), 1);

        // The panel makes room for the list on the next layout round.
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(0)).center()));
        const QPoint first = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        // The double click takes the port into the box and hides the list again.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
        QVERIFY(!list->isVisibleTo(frame));
        QCOMPARE(frame->port()->currentText(), devices.filePath("ttyQT0"));
        QTest::mouseClick(form.Widget("btnSave"), Qt::LeftButton);
        // The port is stored under the node's "ComPort" sub-path.
        QCOMPARE(settings.GetStr("Ports/Link/ComPort"), devices.filePath("ttyQT0"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestSettingsForm)
#include "test_settingsform.moc"
