// The settings tree's node base, groups and value nodes, path helpers, and the seam where the
// settings editor window attaches its editor panels.
#include "settingsnode.h"

#include "inifile.h"
#include "settingsvisitor.h"

#include <cmath>

// Both '/' and white space separate parts, and empty parts are dropped. For example, "a//b c/"
// gives ["a", "b", "c"].
QStringList SplitPath(const QString& path) {
    QStringList parts;
    QString part;
    for (QChar c : path) {
        if (c == u'/' || c.isSpace()) {
            if (!part.isEmpty())
                parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.isEmpty())
        parts.append(part);
    return parts;
}

// Only the first '/' counts. "General/Logging" gives "General"; a path without '/' is its own
// head.
QString PathHead(const QString& path) {
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? path : path.left(slash);
}

// PathTail("General/Logging") is "Logging"; a path without '/' gives an empty tail, which a value
// node accepts as "nothing left over".
QString PathTail(const QString& path) {
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? QString() : path.mid(slash + 1);
}

// The matrix is filled column-major from flat: element (i, j) comes from flat[i + n*j]. For
// example, n = 2, m = 2 with [a, b, c, d] gives rows [a, c] and [b, d]. The size check guarantees
// every index lies inside flat.
TStringArrArr MakeStringMatrix(int n, int m, const TStringArr& flat) {
    if (n < 0 || m < 0 || qsizetype(n) * m != flat.size())
        throw TSettingsError(QString::fromUtf8(kMsgElementCount));
    TStringArrArr matrix(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            matrix[i].append(flat.at(i + qsizetype(n) * j));
    return matrix;
}

// --- TSettingsNode ---

TSettingsNode::TSettingsNode(const QString& identifier, const TCaptions& captions)
    : FIdentifier(identifier), FPath(identifier), FCaptions(captions.Texts) {
    // Each node needs at least one caption, because SetLanguage falls back to index 0 for
    // languages without one of their own.
    if (FCaptions.isEmpty())
        throw TSettingsError(QString::fromUtf8(kMsgNoCaption));
    FCaption = FCaptions.first();
}

TSettingsNode::~TSettingsNode() = default;

// The path is rebuilt for the whole subtree, because a group may get children before it is itself
// appended. Their paths would otherwise still start at the group's own identifier.
void TSettingsNode::SetPathBelow(const QString& parentPath) {
    FPath = parentPath + QLatin1Char('/') + FIdentifier;
    if (auto* group = dynamic_cast<TGroupNode*>(this))
        for (const auto& child : group->children())
            child->SetPathBelow(FPath);
}

QString TSettingsNode::Text(TSettingsMsg id, std::initializer_list<QString> args) const {
    return SettingsText(id, FLanguage, args);
}

void TSettingsNode::Fail(TSettingsMsg id, std::initializer_list<QString> args) const {
    throw TSettingsError(Text(id, args));
}

// The base refuses every typed access. Groups forward along the path, and value nodes refuse in
// their own way.
int TSettingsNode::GetIntP(const QString&, int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeInteger});
}
QString TSettingsNode::GetStrP(const QString&, int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeString});
}
bool TSettingsNode::GetBoolP(const QString&, int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeBoolean});
}
long double TSettingsNode::GetFloatP(const QString&, int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeFloat});
}
bool TSettingsNode::SetIntP(const QString&, int, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeInteger});
}
bool TSettingsNode::SetStrP(const QString&, const QString&, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeString});
}
bool TSettingsNode::SetBoolP(const QString&, bool, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeBoolean});
}
bool TSettingsNode::SetFloatP(const QString&, long double, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeFloat});
}

// Checking for a negative lang before storing it keeps a failed switch from changing the node.
void TSettingsNode::SetLanguage(int lang) {
    if (lang < 0)
        throw TSettingsError(QString::fromUtf8(kMsgNegativeLanguage));
    FLanguage = lang;
    // A language beyond the node's captions falls back to the first. For example, a node with one
    // caption shows it for lang 2.
    FCaption = FCaptions.at(lang < FCaptions.size() ? lang : 0);
}

// --- TGroupNode ---

TSettingsNode* TGroupNode::FindChild(const QString& identifier) const {
    for (const auto& child : FChildren)
        if (child->identifier() == identifier)
            return child.get();
    return nullptr;
}

// The parent is set and paths are recomputed before the move, while node still points at the
// child.
void TGroupNode::AppendChild(std::unique_ptr<TSettingsNode> node) {
    node->FParent = this;
    node->SetPathBelow(FPath);
    FChildren.push_back(std::move(node));
}

void TGroupNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

bool TGroupNode::HasError(bool recursive) const {
    // Non-recursive: only direct value-node children count. Recursive: group children are searched
    // too, depth first, and the search stops at the first error.
    for (const auto& child : FChildren)
        if ((recursive || dynamic_cast<const TValueNode*>(child.get())) && child->HasError(recursive))
            return true;
    return false;
}

// Children write and read in the order they were appended. For reading, this decides which nodes
// already hold new values when a float entry fails.
void TGroupNode::SaveToFile(TMemIniFile& ini) const {
    for (const auto& child : FChildren)
        child->SaveToFile(ini);
}

void TGroupNode::ReadFromFile(const TMemIniFile& ini) {
    for (const auto& child : FChildren)
        child->ReadFromFile(ini);
}

// Only the part before the first '/' picks the child. The error names this group and the whole
// remaining path, not just the missing part.
TSettingsNode& TGroupNode::Descend(const QString& path) const {
    TSettingsNode* child = FindChild(PathHead(path));
    if (!child)
        Fail(TSettingsMsg::NoSubnode, {ToString(), path});
    return *child;
}

int TGroupNode::GetIntP(const QString& path, int x, int y) const {
    return Descend(path).GetIntP(PathTail(path), x, y);
}
QString TGroupNode::GetStrP(const QString& path, int x, int y) const {
    return Descend(path).GetStrP(PathTail(path), x, y);
}
bool TGroupNode::GetBoolP(const QString& path, int x, int y) const {
    return Descend(path).GetBoolP(PathTail(path), x, y);
}
long double TGroupNode::GetFloatP(const QString& path, int x, int y) const {
    return Descend(path).GetFloatP(PathTail(path), x, y);
}
bool TGroupNode::SetIntP(const QString& path, int val, QString& errMsg, int x, int y) {
    return Descend(path).SetIntP(PathTail(path), val, errMsg, x, y);
}
bool TGroupNode::SetStrP(const QString& path, const QString& val, QString& errMsg, int x, int y) {
    return Descend(path).SetStrP(PathTail(path), val, errMsg, x, y);
}
bool TGroupNode::SetBoolP(const QString& path, bool val, QString& errMsg, int x, int y) {
    return Descend(path).SetBoolP(PathTail(path), val, errMsg, x, y);
}
bool TGroupNode::SetFloatP(const QString& path, long double val, QString& errMsg, int x, int y) {
    return Descend(path).SetFloatP(PathTail(path), val, errMsg, x, y);
}

// The group switches its own caption first, then each child's, down the whole subtree.
void TGroupNode::SetLanguage(int lang) {
    TSettingsNode::SetLanguage(lang);
    for (const auto& child : FChildren)
        child->SetLanguage(lang);
}

// --- TValueNode ---

TNodeFrame::~TNodeFrame() = default;

TValueNode::~TValueNode() = default;

// The panel is made once per node. Later calls return the same panel and ignore caption and
// factory until ResetFrame frees it.
TNodeFrame* TValueNode::GetFrame(const QString& caption, const TFrameFactory& factory) {
    if (!FFrame)
        FFrame = factory(*this, caption);
    return FFrame.get();
}

void TValueNode::ResetFrame() {
    FFrame.reset();
}

// A node that never got a panel has nothing to save, so SaveValue and OnFrameExit are no-ops for
// it.
void TValueNode::SaveValue() {
    if (FFrame)
        FFrame->SaveValue();
}

void TValueNode::OnFrameExit() {
    if (FFrame)
        FFrame->OnFrameExit();
}

// The recursive flag does not matter for a value node; it reports the result of its own last
// editor check.
bool TValueNode::HasError(bool) const {
    return FError;
}

int TValueNode::GetInt(int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeInteger});
}
QString TValueNode::GetStr(int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeString});
}
bool TValueNode::GetBool(int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeBoolean});
}
long double TValueNode::GetFloat(int, int) const {
    Fail(TSettingsMsg::CannotReturnType, {kTypeFloat});
}
bool TValueNode::SetInt(int, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeInteger});
}
bool TValueNode::SetStr(const QString&, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeString});
}
bool TValueNode::SetBool(bool, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeBoolean});
}
bool TValueNode::SetFloat(long double, QString&, int, int) {
    Fail(TSettingsMsg::CannotSetType, {kTypeFloat});
}

namespace {
const QString kNoSection; // not a function-local static: every key read and written asks for its section
} // namespace

// The section for a node's keys is its parent's text, and a node without a parent gets the shared
// empty section. The result is a reference, so the fallback must outlive the call.
const QString& TValueNode::ParentSection() const {
    return parent() ? parent()->ToString() : kNoSection;
}

long double TValueNode::ReadFloatEntry(const TMemIniFile& ini, const QString& section, const QString& key,
                                       long double def) const {
    const std::optional<QString> text = ini.Value(section, key);
    // A missing key gives def, so the node takes its default; an entry that is present but
    // unparseable raises.
    if (!text)
        return def;
    long double value = 0;
    if (!ParseIniFloat(*text, value))
        throw TSettingsError(
            QStringLiteral("%1: \"%2\" (%3)").arg(Text(TSettingsMsg::NotAFloat), *text, section + u'/' + key));
    return value;
}

bool TValueNode::CheckFloatRange(long double val, long double minVal, long double maxVal, int decimals,
                                 QString& errMsg) const {
    // NaN is checked first because every comparison with NaN is false, so it would pass both range
    // checks below.
    if (std::isnan(val)) {
        errMsg = Text(TSettingsMsg::NotAFloat);
        return false;
    }
    if (val < minVal) {
        // The limit in the message is formatted with the node's decimals. For example, minVal 0.5
        // with 1 decimal is shown as "0.5", or "0,5" where the locale uses a decimal comma.
        errMsg = Text(TSettingsMsg::TooSmallFloat, {FormatLocaleFloat(minVal, decimals)});
        return false;
    }
    if (val > maxVal) {
        errMsg = Text(TSettingsMsg::TooLargeFloat, {FormatLocaleFloat(maxVal, decimals)});
        return false;
    }
    return true;
}

bool TValueNode::ParseFloatInput(const QString& text, long double& val, QString& errMsg) const {
    QString normal = text;
    // Input with a decimal comma is turned into INI form before parsing, e.g. "3,25" is parsed as
    // "3.25".
    normal.replace(u',', u'.');
    if (!ParseIniFloat(normal, val)) {
        errMsg = Text(TSettingsMsg::NotAFloat);
        return false;
    }
    return true;
}

// --- TSingleValueNode ---

void TSingleValueNode::CheckPosition(int x, int y) const {
    // A single value has no cells, so any coordinate of 0 or more is refused. For example, (0, -1)
    // fails, and only (-1, -1) passes.
    if (x >= 0 || y >= 0)
        Fail(TSettingsMsg::IllegalPosition, {QString::number(x), QString::number(y)});
}

void TSingleValueNode::CheckLeftover(const QString& path) const {
    // Leftover slashes are tolerated, so "Logging/" reaches the node. Any other remaining part
    // means the path went deeper than this value node.
    if (!QString(path).remove(u'/').isEmpty())
        Fail(TSettingsMsg::CannotAccess, {path});
}

// The path check runs before the typed getter, so a too-long path raises "cannot access" rather
// than a type or position error.
int TSingleValueNode::GetIntP(const QString& path, int x, int y) const {
    CheckLeftover(path);
    return GetInt(x, y);
}
QString TSingleValueNode::GetStrP(const QString& path, int x, int y) const {
    CheckLeftover(path);
    return GetStr(x, y);
}
bool TSingleValueNode::GetBoolP(const QString& path, int x, int y) const {
    CheckLeftover(path);
    return GetBool(x, y);
}
long double TSingleValueNode::GetFloatP(const QString& path, int x, int y) const {
    CheckLeftover(path);
    return GetFloat(x, y);
}
bool TSingleValueNode::SetIntP(const QString& path, int val, QString& errMsg, int x, int y) {
    CheckLeftover(path);
    return SetInt(val, errMsg, x, y);
}
bool TSingleValueNode::SetStrP(const QString& path, const QString& val, QString& errMsg, int x, int y) {
    CheckLeftover(path);
    return SetStr(val, errMsg, x, y);
}
bool TSingleValueNode::SetBoolP(const QString& path, bool val, QString& errMsg, int x, int y) {
    CheckLeftover(path);
    return SetBool(val, errMsg, x, y);
}
bool TSingleValueNode::SetFloatP(const QString& path, long double val, QString& errMsg, int x, int y) {
    CheckLeftover(path);
    return SetFloat(val, errMsg, x, y);
}

// A type the node does not hold passes the position check and is then refused like on any value node.
int TSingleValueNode::GetInt(int x, int y) const {
    CheckPosition(x, y);
    return TValueNode::GetInt(x, y);
}
QString TSingleValueNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    return TValueNode::GetStr(x, y);
}
bool TSingleValueNode::GetBool(int x, int y) const {
    CheckPosition(x, y);
    return TValueNode::GetBool(x, y);
}
long double TSingleValueNode::GetFloat(int x, int y) const {
    CheckPosition(x, y);
    return TValueNode::GetFloat(x, y);
}
bool TSingleValueNode::SetInt(int val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    return TValueNode::SetInt(val, errMsg, x, y);
}
bool TSingleValueNode::SetStr(const QString& val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    return TValueNode::SetStr(val, errMsg, x, y);
}
bool TSingleValueNode::SetBool(bool val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    return TValueNode::SetBool(val, errMsg, x, y);
}
bool TSingleValueNode::SetFloat(long double val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    return TValueNode::SetFloat(val, errMsg, x, y);
}
