// The settings editor's panels, one type per kind of value node, each with the check of its input on leaving
// and the saving of that input into its node; and the factory that picks the panel for a node.
#pragma once

#include "settingsnode.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTextBrowser;
class TBooleanNode;
class TComPortNode;
class TFloatTableNode;
class TInfoNode;
class TSelectNode;
class TStringNode;

// The error mark of the tree view and of the panels' error lines.
QPixmap ErrorMark();

// A file-dialog filter "description|masks|description|masks" ("*.xls;*.xlsx") in Qt's form
// ("description (*.xls *.xlsx)"), one entry per pair; "*.*" becomes "*" so that names without a dot match.
QStringList FileDialogFilters(const QString& filter);

// A panel's error line: an icon and a bold red text, hidden until showMsg shows it.
class TErrorFrame : public QWidget {
    Q_OBJECT
public:
    explicit TErrorFrame(QWidget* parent = nullptr);
    void showMsg(const QString& text);
    void hideMsg();
    QString text() const;

private:
    QLabel* FText;
};

// Called after every check of a panel's input, so that the window refreshes its error marks.
using TCheckedHandler = std::function<void()>;

// Base of every panel: a widget that the node owns (as its TNodeFrame) and the window shows.
class TEditorFrame : public QWidget, public TNodeFrame {
    Q_OBJECT
protected:
    TEditorFrame(TValueNode& node, TCheckedHandler onChecked, QWidget* parent);
    // Sets the node's error flag from ok and shows errMsg in line, or hides the line.
    void ShowResult(TErrorFrame* line, bool ok, const QString& errMsg);
    void Checked() const;
    // The panel's exit check runs when the keyboard focus leaves field.
    void CheckOnLeaving(QWidget* field);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TValueNode& FNode;
    TCheckedHandler FOnChecked;
};

// Checks an entered text and, with store, stores it through the node's setter; false with errMsg when the
// text is refused (then nothing is stored).
using TTextRule = std::function<bool(const QString& text, bool store, QString& errMsg)>;

// A panel with one edit field checked by a rule: text, file, folder, integer and float nodes.
class TTextEntryFrame : public TEditorFrame {
    Q_OBJECT
public:
    QLineEdit* edit() const { return FEdit; }
    TErrorFrame* errorLine() const { return FError; }
    void SaveValue() override;
    void OnFrameExit() override;

protected:
    TTextEntryFrame(TValueNode& node, const QString& text, TTextRule rule, TCheckedHandler onChecked,
                    QWidget* parent);
    // Checks the field (and stores it when store and the check passes); sets the node's error flag.
    bool Check(bool store);

private:
    QLineEdit* FEdit;
    TErrorFrame* FError;
    TTextRule FRule;
};

// Label and edit field: text, integer and float nodes.
class TStringFrame : public TTextEntryFrame {
    Q_OBJECT
public:
    TStringFrame(TValueNode& node, const QString& caption, const QString& text, TTextRule rule,
                 TCheckedHandler onChecked, QWidget* parent);
    QLabel* label() const { return FLabel; }

private:
    QLabel* FLabel;
};

// Group box with an edit field and a "..." button that opens a file or folder chooser.
class TButtonedEditFrame : public TTextEntryFrame {
    Q_OBJECT
public:
    enum TChooser { File, Folder };
    // filter and defaultExt: for the file chooser only.
    TButtonedEditFrame(TStringNode& node, const QString& caption, TChooser chooser, const QString& filter,
                       const QString& defaultExt, TTextRule rule, TCheckedHandler onChecked, QWidget* parent);
    QPushButton* button() const { return FButton; }

private:
    void btnChooseClick();

    QGroupBox* FGroup;
    QPushButton* FButton;
    TChooser FChooser;
    QString FFilter;
    QString FDefaultExt;
};

// Check box for a Boolean node.
class TBooleanFrame : public TEditorFrame {
    Q_OBJECT
public:
    TBooleanFrame(TBooleanNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent);
    QCheckBox* checkBox() const { return FCheck; }
    void SaveValue() override;
    void OnFrameExit() override {}

private:
    TBooleanNode& FBoolean;
    QCheckBox* FCheck;
};

// Radio group of three columns for a radio node; its height grows with the rows of choices.
class TRadioFrame : public TEditorFrame {
    Q_OBJECT
public:
    static constexpr int Columns = 3;
    TRadioFrame(TSelectNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent);
    QList<QRadioButton*> buttons() const;
    // The index of the selected choice, -1 for none.
    int selected() const;
    void SaveValue() override;
    void OnFrameExit() override {}

private:
    TSelectNode& FSelect;
    QGroupBox* FGroup;
    QButtonGroup* FButtons;
};

// Label and a selector of texts for spin and language nodes. Its entries are "text|number": the
// selector shows the text and answers the number.
class TSpinFrame : public TEditorFrame {
    Q_OBJECT
public:
    TSpinFrame(TSelectNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent);
    QComboBox* spin() const { return FSpin; }
    // The number of the chosen entry, -1 when none is chosen.
    int position() const;
    void SaveValue() override;
    void OnFrameExit() override {}

private:
    TSelectNode& FSelect;
    QComboBox* FSpin;
};

// Group box with read-only rich text (RTF rendered, plain text shown as it is); grows with its text.
class TRichEditFrame : public TEditorFrame {
    Q_OBJECT
public:
    TRichEditFrame(TInfoNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent);
    QTextBrowser* text() const { return FText; }
    void SaveValue() override {}
    void OnFrameExit() override {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitHeight();

    QGroupBox* FGroup;
    QTextBrowser* FText;
};

// Label, grid of float cells and error line for a table node; faulty cells are painted light red.
class TTableFrame : public TEditorFrame {
    Q_OBJECT
public:
    // The colour value 5592575 (0x5555FF, blue-green-red order) of a faulty cell.
    static const QColor FaultyCellColour;
    static constexpr int RowNumberWidth = 30;

    TTableFrame(TFloatTableNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent);
    QTableWidget* grid() const { return FGrid; }
    TErrorFrame* errorLine() const { return FError; }
    bool IsMarked(int col, int row) const;
    void SaveValue() override;
    void OnFrameExit() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Checks the cells column by column, row by row; with store stores the good cells of each column up
    // to its first faulty one and stops after a column with a fault. Marks the first faulty cell.
    bool Check(bool store);
    void ClearMarks();
    void Mark(int col, int row);
    void FitSize();

    TFloatTableNode& FTable;
    QLabel* FLabel;
    QTableWidget* FGrid;
    TErrorFrame* FError;
};

// Serial-port panel: port and baud rate selectors, log check box, time-out and interval fields, and a
// list of the machine's ports to choose from.
class TCommFrame : public TEditorFrame {
    Q_OBJECT
public:
    static constexpr int PortListHeight = 86;

    TCommFrame(TComPortNode& node, const QString& caption, TCheckedHandler onChecked, QWidget* parent);
    QComboBox* port() const { return FPort; }
    QComboBox* baud() const { return FBaud; }
    QLabel* baudLabel() const { return FBaudLabel; }
    QCheckBox* log() const { return FLog; }
    QLineEdit* timeOut() const { return FTimeOut; }
    QLineEdit* interval() const { return FInterval; }
    QPushButton* listButton() const { return FListButton; }
    QListWidget* portList() const { return FPortList; }
    TErrorFrame* errorLine() const { return FError; }
    void SaveValue() override;
    void OnFrameExit() override;

private:
    bool Check(bool store);
    void btnListClick();
    void PortListDoubleClick(const QListWidgetItem* line);

    TComPortNode& FComPort;
    QComboBox* FPort;
    QComboBox* FBaud;
    QLabel* FBaudLabel;
    QCheckBox* FLog;
    QLineEdit* FTimeOut;
    QLineEdit* FInterval;
    QPushButton* FListButton;
    QListWidget* FPortList;
    TErrorFrame* FError;
};

// The panel of node, shown with caption, as a child of parent; onChecked runs after each check.
std::unique_ptr<TNodeFrame> CreateNodeFrame(TValueNode& node, const QString& caption, QWidget* parent,
                                            TCheckedHandler onChecked);
// The widget of a panel made by CreateNodeFrame.
QWidget* FrameWidget(TNodeFrame* frame);
