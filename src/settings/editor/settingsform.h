// The program settings window: a tree of the captioned settings groups and, beside it, the editor panels
// of the selected group's values, with checking on leaving a field, saving, the debug view and its dump.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TGroupNode;
class TSettingsManager;
class TSettingsNode;
class TValueNode;

// Edits the settings tree of a TSettingsManager, which must outlive the window. The panels belong to the
// tree's value nodes from their first showing until the tree view is rebuilt (window shown, debug mode
// toggled, language switched). Saving stores the panels' checked input into the tree; writing the file is
// left to the caller.
class TFSettingsForm : public QDialog {
    Q_OBJECT
public:
    // Data of a tree item: its TGroupNode* (as quintptr) and its state image (0 none, 1 error mark).
    static constexpr int GroupRole = Qt::UserRole;
    static constexpr int StateRole = Qt::UserRole + 1;
    // How long the saved notice stays.
    static constexpr int SavedNoticeMs = 2000;

    explicit TFSettingsForm(TSettingsManager& settings, QWidget* parent = nullptr);
    ~TFSettingsForm() override;

    // Shows the window modally; true when the user saved (the tree holds new values) before closing.
    bool Execute();
    // The save button was used since the window was last shown.
    bool saved() const { return FSaved; }
    bool debugMode() const { return FDebugMode; }
    int language() const { return FLanguage; }

    // Switches the tree and the window to lang; nothing happens when the window already shows it.
    void SetLanguage(int lang);
    // Error mark of every tree item: set when a direct value child of its group is faulty.
    void UpdateErrorStates();
    // One line per node of the tree, as the dump panel shows it.
    QStringList DumpTree() const;

    // The group of a tree item.
    static TGroupNode* GroupOf(const QTreeWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Every way of closing (close button, Escape, the title bar) passes here.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    bool FormCloseQuery();
    void FormKeyDown();
    void TreeViewChange(QTreeWidgetItem* item);
    void btnSaveClick();
    void btnCancelClick();
    void btnDumpClick();
    void btnDumpCloseClick();
    void SavedTimerTimer();

    void RebuildTree();
    void FillTreeView(QTreeWidgetItem* parent, TSettingsNode& node);
    // The caption, or in debug mode the identifier when there is no caption; empty: not shown.
    QString Label(const TSettingsNode& node) const;
    // Detaches the panels shown now, after their exit check.
    void DetachFrames();
    // The window's part of a language switch, on the tree's notice.
    void ApplyLanguage(int lang);
    void SetTexts();

    TSettingsManager& FSettings;
    QPointer<TSettingsManager> FSettingsAlive; // the tree may go first at program end
    bool FDebugMode = false;
    bool FSaved = false;
    int FLanguage = 0;
    bool FLanguageSwitched = false;
    // While the panels save, a language switch waits, since the panel that switches it is still running.
    bool FSaving = false;
    int FPendingLanguage = -1;
    QList<TValueNode*> FShownNodes;

    QSplitter* Splitter;
    QTreeWidget* TreeView;
    QScrollArea* FrameContainer;
    QWidget* FrameHolder;
    QVBoxLayout* FrameLayout;
    QLabel* lblDebug;
    QLabel* lblSaved;
    QPushButton* btnDump;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QWidget* panDump;
    QPlainTextEdit* memDump;
    QPushButton* btnDumpClose;
    QTimer* SavedTimer;
};
