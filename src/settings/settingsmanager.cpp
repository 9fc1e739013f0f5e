// The owner of the settings tree: builds it, reaches its values by path, switches its language and
// reads and writes it in the INI configuration file.
#include "settingsmanager.h"

#include "inifile.h"

// The root group carries four captions; the index of each one is the language number SetLanguage
// takes (0 German to 3 Spanish), and FLanguage starts at kLangGerman, so the root shows its first
// caption until the language is switched.
TSettingsManager::TSettingsManager(QObject* parent)
    : QObject(parent), FRoot(std::make_unique<TGroupNode>(
                           QStringLiteral("settings"),
                           TCaptions{QStringLiteral("Einstellungen"), QStringLiteral("Settings"),
                                     QStringLiteral("Paramètres"), QStringLiteral("Configuración")})) {}

TSettingsManager::~TSettingsManager() = default;

// Fail is [[noreturn]], so callers such as GetNodeByPath need no return after it. The message is
// built in the manager's current language, not in the language of the node that failed.
void TSettingsManager::Fail(TSettingsMsg id, std::initializer_list<QString> args) const {
    throw TSettingsError(SettingsText(id, FLanguage, args));
}

// The node is created here and ownership passes to the tree in AddRawNode. The raw pointer is
// taken before the move, so the caller still reaches the node afterwards; the tree keeps it alive
// as long as the manager lives.
template <class T, class... A> T* TSettingsManager::AddNode(TGroupNode* parent, A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    T* added = node.get();
    AddRawNode(parent, std::move(node));
    return added;
}

// The whole check runs before the node is attached. On a duplicate, Fail throws while the
// unique_ptr still owns the node, so the rejected node is destroyed and the parent is left as it
// was.
void TSettingsManager::AddRawNode(TGroupNode* parent, std::unique_ptr<TSettingsNode> node) {
    if (!parent)
        parent = FRoot.get();
    if (parent->FindChild(node->identifier()))
        Fail(TSettingsMsg::DuplicateIdentifier, {node->identifier(), parent->ToString()});
    // A language node gets a handler that calls back into this manager, so storing a new value in
    // it switches the whole tree and emits LanguageChanged. The callback captures this, which
    // holds because the manager owns the root and with it every node.
    if (auto* language = dynamic_cast<TLanguageNode*>(node.get()))
        language->SetLanguageHandler([this](int lang) { SetLanguage(lang); });
    // A node added after a language switch would otherwise show its first caption. For example,
    // after SetLanguage(1) a new node is switched to English captions before it becomes visible.
    if (FLanguage != node->language())
        node->SetLanguage(FLanguage);
    // AppendChild also sets the parent and recomputes the node's path and its subtree's paths, so
    // every lookup through the parent works from here on.
    parent->AppendChild(std::move(node));
}

TGroupNode* TSettingsManager::AddTreeNode(TGroupNode* parent, const QString& identifier,
                                          const TCaptions& captions) {
    return AddNode<TGroupNode>(parent, identifier, captions);
}

TStringNode* TSettingsManager::AddStringNode(TGroupNode* parent, const QString& identifier,
                                             const TCaptions& captions, const QString& def, int maxLength) {
    return AddNode<TStringNode>(parent, identifier, captions, def, maxLength);
}

TIntegerNode* TSettingsManager::AddIntegerNode(TGroupNode* parent, const QString& identifier,
                                               const TCaptions& captions, int def, int minVal, int maxVal) {
    return AddNode<TIntegerNode>(parent, identifier, captions, def, minVal, maxVal);
}

TFloatNode* TSettingsManager::AddFloatNode(TGroupNode* parent, const QString& identifier,
                                           const TCaptions& captions, long double def, int decimals,
                                           long double minVal, long double maxVal) {
    return AddNode<TFloatNode>(parent, identifier, captions, def, decimals, minVal, maxVal);
}

TBooleanNode* TSettingsManager::AddBooleanNode(TGroupNode* parent, const QString& identifier,
                                               const TCaptions& captions, bool def) {
    return AddNode<TBooleanNode>(parent, identifier, captions, def);
}

TFloatTableNode* TSettingsManager::AddFloatTableNode(TGroupNode* parent, const QString& identifier,
                                                     const TCaptions& captions, int cols, int rows,
                                                     const TStringArrArr& colCaps,
                                                     const QList<TFloatArr>& defaults, int decimals,
                                                     const TFloatArr& minVals, const TFloatArr& maxVals) {
    return AddNode<TFloatTableNode>(parent, identifier, captions, cols, rows, colCaps, defaults, decimals,
                                    minVals, maxVals);
}

TFloatTableNode* TSettingsManager::AddFloatListNode(TGroupNode* parent, const QString& identifier,
                                                    const TCaptions& captions, int cnt,
                                                    const TFloatArr& defaults, int decimals,
                                                    long double minVal, long double maxVal) {
    // Each default becomes a column of one row. For example, defaults {1.5, 2} give columns
    // {{1.5}, {2}}, a table of two columns and one row.
    QList<TFloatArr> columns;
    for (long double value : defaults)
        columns.append(TFloatArr{value});
    // The limit lists repeat minVal and maxVal once per column. A negative cnt makes them empty
    // instead of asking QList for a negative size.
    const int count = cnt < 0 ? 0 : cnt;
    return AddNode<TFloatTableNode>(parent, identifier, captions, cnt, 1, TStringArrArr(), columns, decimals,
                                    TFloatArr(count, minVal), TFloatArr(count, maxVal));
}

TComPortNode* TSettingsManager::AddComPortNode(TGroupNode* parent, const QString& identifier,
                                               const TCaptions& captions, const QString& comPort,
                                               const QString& baudRate, bool log, int timeOut, int interval,
                                               bool withBaud) {
    return AddNode<TComPortNode>(parent, identifier, captions,
                                 TComPortVals{comPort, baudRate, log, timeOut, interval}, withBaud);
}

TFileSelectionNode* TSettingsManager::AddFileSelNode(TGroupNode* parent, const QString& identifier,
                                                     const TCaptions& captions, const TStringArr& filters,
                                                     const QString& defaultExt, const QString& def,
                                                     bool allowEmpty) {
    return AddNode<TFileSelectionNode>(parent, identifier, captions, filters, defaultExt, def, allowEmpty);
}

// A single caption and filter are wrapped into one-element lists. TSettingsNode::SetLanguage then
// falls back to index 0, so every language shows the same caption and filter.
TFileSelectionNode* TSettingsManager::AddFileSelNode(TGroupNode* parent, const QString& identifier,
                                                     const QString& caption, const QString& filter,
                                                     const QString& defaultExt, const QString& def,
                                                     bool allowEmpty) {
    return AddFileSelNode(parent, identifier, TCaptions(caption), TStringArr{filter}, defaultExt, def,
                          allowEmpty);
}

TDirSelectionNode* TSettingsManager::AddDirSelNode(TGroupNode* parent, const QString& identifier,
                                                   const TCaptions& captions, const QString& def,
                                                   bool allowEmpty) {
    return AddNode<TDirSelectionNode>(parent, identifier, captions, def, allowEmpty);
}

TRadioNode* TSettingsManager::AddRadioNode(TGroupNode* parent, const QString& identifier,
                                           const TCaptions& captions, const TStringArrArr& items, int def) {
    return AddNode<TRadioNode>(parent, identifier, captions, items, def);
}

// MakeStringMatrix(1, n, items) makes one row holding every item. For example, items {a, b, c}
// give {{a, b, c}}, the same choices in every language.
TRadioNode* TSettingsManager::AddRadioNode(TGroupNode* parent, const QString& identifier,
                                           const TCaptions& captions, const TStringArr& items, int def) {
    return AddRadioNode(parent, identifier, captions, MakeStringMatrix(1, int(items.size()), items), def);
}

TSpinNode* TSettingsManager::AddSpinNode(TGroupNode* parent, const QString& identifier,
                                         const TCaptions& captions, const TStringArrArr& items, int def) {
    return AddNode<TSpinNode>(parent, identifier, captions, items, def);
}

TSpinNode* TSettingsManager::AddSpinNode(TGroupNode* parent, const QString& identifier,
                                         const TCaptions& captions, const TStringArr& items, int def) {
    return AddSpinNode(parent, identifier, captions, MakeStringMatrix(1, int(items.size()), items), def);
}

TLanguageNode* TSettingsManager::AddLanguageNode(TGroupNode* parent, const QString& identifier,
                                                 const TCaptions& captions, const QList<quint8>& langs,
                                                 int def) {
    return AddNode<TLanguageNode>(parent, identifier, captions, langs, def);
}

TInfoNode* TSettingsManager::AddInfoNode(TGroupNode* parent, const QString& identifier,
                                         const TCaptions& captions, const TStringArr& texts) {
    return AddNode<TInfoNode>(parent, identifier, captions, texts);
}

TInfoNode* TSettingsManager::AddInfoNode(TGroupNode* parent, const QString& identifier,
                                         const QString& caption, const QString& text) {
    // The node starts with no texts at all. The single text is then stored through SetStr, with
    // positions -1 and -1 because an info node is not addressed by cell.
    TInfoNode* node = AddInfoNode(parent, identifier, TCaptions(caption), TStringArr());
    QString errMsg;
    // Any refusal text left in errMsg is dropped, and the node is returned either way.
    node->SetStr(text, errMsg, -1, -1);
    return node;
}

// Unlike the typed getters and setters, which split a path at '/' only, this lookup also splits at
// white space and skips empty parts. For example, "General//Logging" and "General Logging" both
// reach the same node, and "" returns the root.
TSettingsNode* TSettingsManager::GetNodeByPath(const QString& path) const {
    TSettingsNode* node = FRoot.get();
    for (const QString& part : SplitPath(path)) {
        const auto* group = dynamic_cast<const TGroupNode*>(node);
        // A part is left over but the node reached so far is no group, e.g. "General/Logging/x"
        // where Logging is a value node.
        if (!group)
            Fail(TSettingsMsg::PathTooLong, {});
        node = group->FindChild(part);
        if (!node)
            Fail(TSettingsMsg::NoSubnode, {group->ToString(), part});
    }
    return node;
}

// The path is resolved from the root downwards by the nodes' own GetIntP chain: each group takes
// the part before the first '/', and the value node at the end checks that nothing is left over
// and that x and y suit it.
int TSettingsManager::GetInt(const QString& path, int x, int y) const {
    return FRoot->GetIntP(path, x, y);
}

QString TSettingsManager::GetStr(const QString& path, int x, int y) const {
    return FRoot->GetStrP(path, x, y);
}

bool TSettingsManager::GetBool(const QString& path, int x, int y) const {
    return FRoot->GetBoolP(path, x, y);
}

long double TSettingsManager::GetFloat(const QString& path, int x, int y) const {
    return FRoot->GetFloatP(path, x, y);
}

bool TSettingsManager::SetInt(const QString& path, int val, QString& errMsg, int x, int y) {
    return FRoot->SetIntP(path, val, errMsg, x, y);
}

bool TSettingsManager::SetStr(const QString& path, const QString& val, QString& errMsg, int x, int y) {
    return FRoot->SetStrP(path, val, errMsg, x, y);
}

bool TSettingsManager::SetBool(const QString& path, bool val, QString& errMsg, int x, int y) {
    return FRoot->SetBoolP(path, val, errMsg, x, y);
}

bool TSettingsManager::SetFloat(const QString& path, long double val, QString& errMsg, int x, int y) {
    return FRoot->SetFloatP(path, val, errMsg, x, y);
}

namespace {
// The setter's refusal becomes an error.
bool SetOrRaise(const std::function<bool(QString&)>& set) {
    // The setter's boolean result is not enough here. Any non-empty errMsg raises, and the boolean
    // passes through only when the message stays empty.
    QString errMsg;
    const bool stored = set(errMsg);
    if (!errMsg.isEmpty())
        throw TSettingsError(errMsg);
    return stored;
}
} // namespace

bool TSettingsManager::SetInt(const QString& path, int val, int x, int y) {
    return SetOrRaise([&](QString& errMsg) { return SetInt(path, val, errMsg, x, y); });
}

bool TSettingsManager::SetStr(const QString& path, const QString& val, int x, int y) {
    return SetOrRaise([&](QString& errMsg) { return SetStr(path, val, errMsg, x, y); });
}

bool TSettingsManager::SetBool(const QString& path, bool val, int x, int y) {
    return SetOrRaise([&](QString& errMsg) { return SetBool(path, val, errMsg, x, y); });
}

bool TSettingsManager::SetFloat(const QString& path, long double val, int x, int y) {
    return SetOrRaise([&](QString& errMsg) { return SetFloat(path, val, errMsg, x, y); });
}

// The early return keeps LanguageChanged from firing when the language does not change.
void TSettingsManager::SetLanguage(int lang) {
    if (lang == FLanguage)
        return;
    // The tree is switched before FLanguage is stored. A negative lang makes the root raise first,
    // so FLanguage and the signal stay untouched.
    FRoot->SetLanguage(lang);
    FLanguage = lang;
    Q_EMIT LanguageChanged(lang);
}

// Only TSettingsError is caught, which is what ReadFloatEntry raises on an unparseable float.
// Nodes read before the failing entry keep their new values, because reading stops at the throw
// and nothing is rolled back.
bool TSettingsManager::ReadFromIni(const TMemIniFile& ini, QString& errMsg) {
    try {
        FRoot->ReadFromFile(ini);
    } catch (const TSettingsError& error) {
        errMsg = error.Message();
        return false;
    }
    return true;
}

void TSettingsManager::SaveToIni(TMemIniFile& ini) const {
    FRoot->SaveToFile(ini);
}

bool TSettingsManager::ReadFromFile(const QString& fileName, QString& errMsg, bool* refused) {
    TMemIniFile ini;
    // The && stops a failed load from reaching the tree, so the nodes keep their values when the
    // file cannot be read or is refused.
    return ini.LoadFromFile(fileName, errMsg, refused) && ReadFromIni(ini, errMsg);
}

bool TSettingsManager::SaveToFile(const QString& fileName, QString& errMsg) const {
    // The file is loaded first so that entries the tree does not know survive; a file that exists
    // but cannot be read, or is no INI file at all, is not overwritten.
    TMemIniFile ini;
    // Without the load, every entry the tree does not know would be lost when the file is written
    // back.
    if (!ini.LoadFromFile(fileName, errMsg))
        return false;
    SaveToIni(ini);
    return ini.SaveToFile(fileName, errMsg);
}

bool TSettingsManager::HasError() const {
    // The recursive form is needed because the root's direct children are mostly groups, and the
    // non-recursive check looks only at value-node children.
    return FRoot->HasError(true);
}

void TSettingsManager::ForEachNode(const std::function<void(TSettingsNode&, int)>& visit) const {
    // The walk is a std::function because a lambda cannot name itself to recurse. It captures
    // visit and itself by reference, and both live until walk(*FRoot, 0) returns.
    const std::function<void(TSettingsNode&, int)> walk = [&](TSettingsNode& node, int depth) {
        visit(node, depth);
        // The walk is pre-order: a group is visited before its children, in the order they were
        // appended.
        if (const auto* group = dynamic_cast<const TGroupNode*>(&node))
            for (const auto& child : group->children())
                walk(*child, depth + 1);
    };
    walk(*FRoot, 0);
}

QStringList TSettingsManager::DumpTree() const {
    QStringList lines;
    ForEachNode([&](TSettingsNode& node, int depth) {
        // The indentation is two blanks per depth. For example, a node at depth 2 gets four
        // leading blanks before "identifier - caption (class name)".
        lines.append(QStringLiteral("%1%2 - %3 (%4)")
                         .arg(QString(depth * 2, u' '), node.identifier(), node.caption(), node.ClassName()));
    });
    return lines;
}

void TSettingsManager::SaveValues() {
    // Only value nodes hold an editor panel. TValueNode::SaveValue does nothing for a node whose
    // panel was never created.
    ForEachNode([](TSettingsNode& node, int) {
        if (auto* value = dynamic_cast<TValueNode*>(&node))
            value->SaveValue();
    });
}

void TSettingsManager::ResetFrames() {
    // This frees every value node's panel, so a later GetFrame builds a new one through its
    // factory.
    ForEachNode([](TSettingsNode& node, int) {
        if (auto* value = dynamic_cast<TValueNode*>(&node))
            value->ResetFrame();
    });
}
