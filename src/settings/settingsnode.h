// The settings tree's node base, groups and value nodes, path helpers, and the seam where the
// settings editor window attaches its editor panels.
#pragma once

#include "settingstexts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TMemIniFile;
class TGroupNode;
class TValueNode;
class TSettingsNodeVisitor;

using TFloatArr = QList<long double>;
using TStringArr = QStringList;
using TStringArrArr = QList<TStringArr>;

// Captions of a node, one per language index; a single text becomes a one-entry list.
struct TCaptions {
    TCaptions(const char* caption) : Texts{QString::fromUtf8(caption)} {}
    TCaptions(const QString& caption) : Texts{caption} {}
    TCaptions(const TStringArr& captions) : Texts(captions) {}
    TCaptions(std::initializer_list<QString> captions) : Texts(captions) {}
    TStringArr Texts;
};

// The parts of a path split at "/" and blanks, empty parts dropped.
QStringList SplitPath(const QString& path);
// The text before the first "/" (all of it when there is none) and the text after it.
QString PathHead(const QString& path);
QString PathTail(const QString& path);
// n rows of m texts: entry [i][j] is flat[i + n * j]; raises when flat does not hold n * m texts.
TStringArrArr MakeStringMatrix(int n, int m, const TStringArr& flat);

// Every node: identifier, captions per language, its place in the tree and the typed access by
// path. Programming errors (unknown path, wrong type, bad coordinates) raise TSettingsError with a
// text in the node's language; invalid values make a setter return false with the reason in errMsg.
class TSettingsNode {
public:
    // Raises when captions is empty.
    TSettingsNode(const QString& identifier, const TCaptions& captions);
    virtual ~TSettingsNode();
    TSettingsNode(const TSettingsNode&) = delete;
    TSettingsNode& operator=(const TSettingsNode&) = delete;

    const QString& identifier() const { return FIdentifier; }
    const TStringArr& captions() const { return FCaptions; }
    // The caption of the current language (the first caption when there is none for it).
    const QString& caption() const { return FCaption; }
    TGroupNode* parent() const { return FParent; }
    int language() const { return FLanguage; }
    // The node's path from the root, "settings/General/Logging"; kept, since every read and write of the
    // file names a node's section by it.
    const QString& ToString() const { return FPath; }
    // "TBooleanNode" and so on.
    virtual QString ClassName() const = 0;
    virtual void Accept(TSettingsNodeVisitor& visitor) = 0;

    // A value node's error flag; a group asks its direct value children, or with recursive every child.
    virtual bool HasError(bool recursive) const = 0;
    virtual void SaveToFile(TMemIniFile& ini) const = 0;
    // Raises TSettingsError, naming the text, at a float entry that does not parse.
    virtual void ReadFromFile(const TMemIniFile& ini) = 0;

    // Typed access with the path left below this node; x and y are -1 unless the node is a
    // multi-value node. The base raises "cannot return/set a value of type".
    virtual int GetIntP(const QString& path, int x, int y) const;
    virtual QString GetStrP(const QString& path, int x, int y) const;
    virtual bool GetBoolP(const QString& path, int x, int y) const;
    virtual long double GetFloatP(const QString& path, int x, int y) const;
    virtual bool SetIntP(const QString& path, int val, QString& errMsg, int x, int y);
    virtual bool SetStrP(const QString& path, const QString& val, QString& errMsg, int x, int y);
    virtual bool SetBoolP(const QString& path, bool val, QString& errMsg, int x, int y);
    virtual bool SetFloatP(const QString& path, long double val, QString& errMsg, int x, int y);

    // Switches caption and texts to lang (a group also its children); raises when lang < 0.
    virtual void SetLanguage(int lang);

protected:
    // The fixed text in the node's language.
    QString Text(TSettingsMsg id, std::initializer_list<QString> args = {}) const;
    [[noreturn]] void Fail(TSettingsMsg id, std::initializer_list<QString> args = {}) const;

private:
    friend class TGroupNode;
    // The path of this node and of everything below it, once it hangs below parentPath.
    void SetPathBelow(const QString& parentPath);
    QString FIdentifier;
    QString FPath;
    TStringArr FCaptions;
    QString FCaption;
    TGroupNode* FParent = nullptr;
    int FLanguage = 0;
};

// An inner node: its children in the order of display, storage and dump.
class TGroupNode : public TSettingsNode {
public:
    using TSettingsNode::TSettingsNode;

    const std::vector<std::unique_ptr<TSettingsNode>>& children() const { return FChildren; }
    // The child with exactly this identifier, or none.
    TSettingsNode* FindChild(const QString& identifier) const;

    QString ClassName() const override { return QStringLiteral("TGroupNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    bool HasError(bool recursive) const override;
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;

    int GetIntP(const QString& path, int x, int y) const override;
    QString GetStrP(const QString& path, int x, int y) const override;
    bool GetBoolP(const QString& path, int x, int y) const override;
    long double GetFloatP(const QString& path, int x, int y) const override;
    bool SetIntP(const QString& path, int val, QString& errMsg, int x, int y) override;
    bool SetStrP(const QString& path, const QString& val, QString& errMsg, int x, int y) override;
    bool SetBoolP(const QString& path, bool val, QString& errMsg, int x, int y) override;
    bool SetFloatP(const QString& path, long double val, QString& errMsg, int x, int y) override;

    void SetLanguage(int lang) override;

private:
    friend class TSettingsManager; // adds children after its duplicate check
    void AppendChild(std::unique_ptr<TSettingsNode> node);
    // The child named by the path's head; raises "no subnode" when there is none.
    TSettingsNode& Descend(const QString& path) const;

    std::vector<std::unique_ptr<TSettingsNode>> FChildren;
};

// The editor panel of a value node. The settings editor window derives its panels from this (and
// from its widget class); the node owns the panel from GetFrame until ResetFrame.
class TNodeFrame {
public:
    virtual ~TNodeFrame();
    // Reads and checks the panel's input and stores it through the node's setter when it passes.
    virtual void SaveValue() = 0;
    // Checks the panel's input, sets the node's error flag and shows or hides the error line.
    virtual void OnFrameExit() = 0;
};
// Creates the panel for a node, shown with the given caption.
using TFrameFactory = std::function<std::unique_ptr<TNodeFrame>(TValueNode& node, const QString& caption)>;

// A leaf: its editor panel (created on demand), its error flag and the typed access without path.
// The base getters and setters raise "cannot return/set a value of type".
class TValueNode : public TSettingsNode {
public:
    using TSettingsNode::TSettingsNode;
    ~TValueNode() override;

    TNodeFrame* frame() const { return FFrame.get(); }
    // The node's panel, created with factory when it does not exist yet.
    TNodeFrame* GetFrame(const QString& caption, const TFrameFactory& factory);
    // Frees the panel; entries not saved are lost.
    void ResetFrame();
    // Both do nothing while the node has no panel.
    virtual void SaveValue();
    virtual void OnFrameExit();

    bool error() const { return FError; }
    void SetError(bool error) { FError = error; }
    bool HasError(bool recursive) const override;

    virtual int GetInt(int x, int y) const;
    virtual QString GetStr(int x, int y) const;
    virtual bool GetBool(int x, int y) const;
    virtual long double GetFloat(int x, int y) const;
    virtual bool SetInt(int val, QString& errMsg, int x, int y);
    virtual bool SetStr(const QString& val, QString& errMsg, int x, int y);
    virtual bool SetBool(bool val, QString& errMsg, int x, int y);
    virtual bool SetFloat(long double val, QString& errMsg, int x, int y);

protected:
    // The INI section of a single value: the parent group's path.
    const QString& ParentSection() const;
    // A float entry: def when missing; raises naming the text and section/key when it does not parse.
    long double ReadFloatEntry(const TMemIniFile& ini, const QString& section, const QString& key,
                               long double def) const;
    // Range check of a float against limits shown with decimals; a value that is not a number fails.
    bool CheckFloatRange(long double val, long double minVal, long double maxVal, int decimals,
                         QString& errMsg) const;
    // Editor text of a float: "." and "," both count as decimal separator.
    bool ParseFloatInput(const QString& text, long double& val, QString& errMsg) const;

private:
    std::unique_ptr<TNodeFrame> FFrame;
    bool FError = false;
};

// A value without coordinates: accepts no leftover path (but "/") and no position.
class TSingleValueNode : public TValueNode {
public:
    using TValueNode::TValueNode;

    int GetIntP(const QString& path, int x, int y) const override;
    QString GetStrP(const QString& path, int x, int y) const override;
    bool GetBoolP(const QString& path, int x, int y) const override;
    long double GetFloatP(const QString& path, int x, int y) const override;
    bool SetIntP(const QString& path, int val, QString& errMsg, int x, int y) override;
    bool SetStrP(const QString& path, const QString& val, QString& errMsg, int x, int y) override;
    bool SetBoolP(const QString& path, bool val, QString& errMsg, int x, int y) override;
    bool SetFloatP(const QString& path, long double val, QString& errMsg, int x, int y) override;

    int GetInt(int x, int y) const override;
    QString GetStr(int x, int y) const override;
    bool GetBool(int x, int y) const override;
    long double GetFloat(int x, int y) const override;
    bool SetInt(int val, QString& errMsg, int x, int y) override;
    bool SetStr(const QString& val, QString& errMsg, int x, int y) override;
    bool SetBool(bool val, QString& errMsg, int x, int y) override;
    bool SetFloat(long double val, QString& errMsg, int x, int y) override;

protected:
    // Raises "illegal position" unless x and y are both negative.
    void CheckPosition(int x, int y) const;
    // Raises "cannot access" when the leftover path holds more than "/".
    void CheckLeftover(const QString& path) const;
};
