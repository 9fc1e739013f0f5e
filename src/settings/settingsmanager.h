// The owner of the settings tree: builds it, reaches its values by path, switches its language and
// reads and writes it in the INI configuration file. No widgets; the settings editor window and the
// main window work through it.
#pragma once

#include "multivaluenodes.h"
#include "valuenodes.h"

#include <QObject>

class TMemIniFile;

// Paths count from below the root: "General/Logging" is the child "Logging" of the root's child
// "General". Unknown paths, wrong types and duplicate nodes raise TSettingsError with a text in the
// current language; invalid values make a setter return false (or raise, in the forms without errMsg).
class TSettingsManager : public QObject {
    Q_OBJECT
public:
    explicit TSettingsManager(QObject* parent = nullptr);
    ~TSettingsManager() override;

    // The root group "settings".
    TGroupNode* settingsTree() const { return FRoot.get(); }
    int language() const { return FLanguage; }

    // Building: parent nullptr means the root. Every Add raises on an empty captions list and on an
    // identifier the parent already holds, and returns the new node.
    TGroupNode* AddTreeNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions);
    TStringNode* AddStringNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                               const QString& def, int maxLength);
    TIntegerNode* AddIntegerNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                                 int def, int minVal, int maxVal);
    TFloatNode* AddFloatNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                             long double def, int decimals, long double minVal, long double maxVal);
    TBooleanNode* AddBooleanNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                                 bool def);
    // defaults: per column one list of rows values, or empty for zeros; colCaps: per language the
    // column captions.
    TFloatTableNode* AddFloatTableNode(TGroupNode* parent, const QString& identifier,
                                       const TCaptions& captions, int cols, int rows,
                                       const TStringArrArr& colCaps, const QList<TFloatArr>& defaults,
                                       int decimals, const TFloatArr& minVals, const TFloatArr& maxVals);
    // A one-row table of cnt columns with common limits; defaults: one per column, or empty for zeros.
    TFloatTableNode* AddFloatListNode(TGroupNode* parent, const QString& identifier,
                                      const TCaptions& captions, int cnt, const TFloatArr& defaults,
                                      int decimals, long double minVal, long double maxVal);
    TComPortNode* AddComPortNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                                 const QString& comPort, const QString& baudRate, bool log, int timeOut,
                                 int interval, bool withBaud);
    // filters: one file-dialog filter per language ("description|masks|...").
    TFileSelectionNode* AddFileSelNode(TGroupNode* parent, const QString& identifier,
                                       const TCaptions& captions, const TStringArr& filters,
                                       const QString& defaultExt, const QString& def, bool allowEmpty);
    // One caption and one filter.
    TFileSelectionNode* AddFileSelNode(TGroupNode* parent, const QString& identifier, const QString& caption,
                                       const QString& filter, const QString& defaultExt, const QString& def,
                                       bool allowEmpty);
    TDirSelectionNode* AddDirSelNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                                     const QString& def, bool allowEmpty);
    // items: per language the choice texts.
    TRadioNode* AddRadioNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                             const TStringArrArr& items, int def);
    // One flat list of choices, the same in every language.
    TRadioNode* AddRadioNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                             const TStringArr& items, int def);
    TSpinNode* AddSpinNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                           const TStringArrArr& items, int def);
    TSpinNode* AddSpinNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                           const TStringArr& items, int def);
    // Setting this node switches the whole tree's language (SetLanguage).
    TLanguageNode* AddLanguageNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                                   const QList<quint8>& langs, int def);
    // texts: one RTF (or plain) text per language.
    TInfoNode* AddInfoNode(TGroupNode* parent, const QString& identifier, const TCaptions& captions,
                           const TStringArr& texts);
    // One text, the same in every language (set through SetStr).
    TInfoNode* AddInfoNode(TGroupNode* parent, const QString& identifier, const QString& caption,
                           const QString& text);
    // The common last step of every Add: appends node to parent (nullptr: the root) unless the
    // identifier is taken, and gives it the tree's current language.
    void AddRawNode(TGroupNode* parent, std::unique_ptr<TSettingsNode> node);

    // The node at path; an empty path gives the root. Raises "path too long" or "no subnode".
    TSettingsNode* GetNodeByPath(const QString& path) const;

    // Typed access; x and y stay -1 except for table and serial-port nodes.
    int GetInt(const QString& path, int x = -1, int y = -1) const;
    QString GetStr(const QString& path, int x = -1, int y = -1) const;
    bool GetBool(const QString& path, int x = -1, int y = -1) const;
    long double GetFloat(const QString& path, int x = -1, int y = -1) const;
    // True when stored; false with the reason in errMsg (the old value stays).
    bool SetInt(const QString& path, int val, QString& errMsg, int x = -1, int y = -1);
    bool SetStr(const QString& path, const QString& val, QString& errMsg, int x = -1, int y = -1);
    bool SetBool(const QString& path, bool val, QString& errMsg, int x = -1, int y = -1);
    bool SetFloat(const QString& path, long double val, QString& errMsg, int x = -1, int y = -1);
    // As above, but a refused value raises TSettingsError with the reason.
    bool SetInt(const QString& path, int val, int x = -1, int y = -1);
    bool SetStr(const QString& path, const QString& val, int x = -1, int y = -1);
    bool SetBool(const QString& path, bool val, int x = -1, int y = -1);
    bool SetFloat(const QString& path, long double val, int x = -1, int y = -1);

    // Switches the tree to lang (0 German, 1 English, 2 French, 3 Spanish) and emits
    // LanguageChanged; nothing happens when lang is the current language. Raises when lang < 0.
    void SetLanguage(int lang);

    // Reads the file (a missing one reads as empty: every node takes its default). False with the
    // error text when the file cannot be read, or when a float entry does not parse: the nodes read
    // before it keep what they read, the later ones their earlier values.
    // refused: the file is no INI file (see TMemIniFile::LoadFromFile); it was not read, and SaveToFile
    // will not write it either.
    bool ReadFromFile(const QString& fileName, QString& errMsg, bool* refused = nullptr);
    // Writes every node into the file, keeping entries the tree does not know. The old file stays
    // intact when writing fails; false with the error text.
    bool SaveToFile(const QString& fileName, QString& errMsg) const;
    bool ReadFromIni(const TMemIniFile& ini, QString& errMsg);
    void SaveToIni(TMemIniFile& ini) const;

    // Whether any value node's last editor check failed.
    bool HasError() const;
    // Every node, depth first in child order, starting with the root at depth 0.
    void ForEachNode(const std::function<void(TSettingsNode& node, int depth)>& visit) const;
    // One line per node: two blanks per depth, "identifier - caption (class name)".
    QStringList DumpTree() const;
    // SaveValue of every value node with a panel, depth first.
    void SaveValues();
    // Frees every editor panel; the settings editor calls it before its panels' parent goes away.
    void ResetFrames();

Q_SIGNALS:
    // After a language switch of the tree (also when reading "ProgLang" or saving it in the
    // editor). Emitted from inside a node's setter: a receiver that frees editor panels must do so
    // after the call returns (queued), since the panel being saved may be on the stack.
    void LanguageChanged(int lang);

private:
    template <class T, class... A> T* AddNode(TGroupNode* parent, A&&... args);
    [[noreturn]] void Fail(TSettingsMsg id, std::initializer_list<QString> args) const;

    std::unique_ptr<TGroupNode> FRoot;
    int FLanguage = kLangGerman;
};
