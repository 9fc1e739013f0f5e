// The single-value nodes of the settings tree: text, file, folder, integer, float, Boolean, choice,
// language and information nodes.
#include "valuenodes.h"

#include "inifile.h"
#include "settingsvisitor.h"

#include <QFileInfo>

#include <limits>

namespace {
// Builds a single item row of "name|index" texts; for example, langs {0, 1} gives {"Deutsch|0",
// "English|1"}. With only one row, TSelectNode::SetLanguage keeps using it for every language.
TStringArrArr LanguageChoices(const QList<quint8>& langs) {
    TStringArr row;
    for (quint8 lang : langs)
        row.append(QStringLiteral("%1|%2").arg(LanguageName(lang), QString::number(lang)));
    return {row};
}
} // namespace

// --- TStringNode ---

TStringNode::TStringNode(const QString& identifier, const TCaptions& captions, const QString& def,
                         int maxLength)
    : TSingleValueNode(identifier, captions), FMaxLength(maxLength), FValue(def), FDefault(def) {}

// Each Accept passes *this, so overload resolution picks the Visit of the concrete type.
// TSettingsNodeVisitor then falls back to the base type's Visit where that is not overridden.
void TStringNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

// Written to the parent group's section under the node's identifier; the other nodes here use the
// same section and key.
void TStringNode::SaveToFile(TMemIniFile& ini) const {
    ini.WriteString(ParentSection(), identifier(), FValue);
}

// Taken from the file without CheckValue, so an entry longer than FMaxLength is kept as it is. A
// missing entry gives the default.
void TStringNode::ReadFromFile(const TMemIniFile& ini) {
    FValue = ini.ReadString(ParentSection(), identifier(), FDefault);
}

QString TStringNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    return FValue;
}

// Validation runs before the store, so a refused text keeps the previous value and returns false
// with the reason in errMsg.
bool TStringNode::SetStr(const QString& val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    if (!CheckValue(val, errMsg))
        return false;
    FValue = val;
    return true;
}

bool TStringNode::CheckValue(const QString& val, QString& errMsg) const {
    // A maxLength of 0 or below turns the check off. With 10, a 10-character text passes and an
    // 11-character text fails.
    if (FMaxLength > 0 && val.size() > FMaxLength) {
        errMsg = Text(TSettingsMsg::TextTooLong, {QString::number(FMaxLength)});
        return false;
    }
    return true;
}

// --- TFileSelectionNode, TDirSelectionNode ---

TFileSelectionNode::TFileSelectionNode(const QString& identifier, const TCaptions& captions,
                                       const TStringArr& filters, const QString& defaultExt,
                                       const QString& def, bool allowEmpty)
    : TStringNode(identifier, captions, def, std::numeric_limits<int>::max()), FAllowEmpty(allowEmpty),
      FFilters(filters), FDefaultExt(defaultExt) {}

// The filter of the current language, or the first filter when there are fewer filters than
// languages. An empty list gives an empty text.
QString TFileSelectionNode::filter() const {
    return FFilters.value(language() < FFilters.size() ? language() : 0);
}

void TFileSelectionNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

// An empty text passes only when allowEmpty was given. Any other text must name an existing
// regular file, otherwise FileMissing is reported.
bool TFileSelectionNode::CheckValue(const QString& val, QString& errMsg) const {
    if ((val.isEmpty() && FAllowEmpty) || (!val.isEmpty() && QFileInfo(val).isFile()))
        return true;
    errMsg = Text(TSettingsMsg::FileMissing);
    return false;
}

// Passes the largest int as maxLength, so only the folder check limits the text.
TDirSelectionNode::TDirSelectionNode(const QString& identifier, const TCaptions& captions, const QString& def,
                                     bool allowEmpty)
    : TStringNode(identifier, captions, def, std::numeric_limits<int>::max()), FAllowEmpty(allowEmpty) {}

void TDirSelectionNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

bool TDirSelectionNode::CheckValue(const QString& val, QString& errMsg) const {
    if ((val.isEmpty() && FAllowEmpty) || (!val.isEmpty() && QFileInfo(val).isDir()))
        return true;
    errMsg = Text(TSettingsMsg::DirectoryMissing);
    return false;
}

// --- TIntegerNode ---

TIntegerNode::TIntegerNode(const QString& identifier, const TCaptions& captions, int def, int minVal,
                           int maxVal)
    : TSingleValueNode(identifier, captions), FMinVal(minVal), FMaxVal(maxVal), FValue(def), FDefault(def) {}

void TIntegerNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

void TIntegerNode::SaveToFile(TMemIniFile& ini) const {
    ini.WriteInteger(ParentSection(), identifier(), FValue);
}

// The file value is not range-checked; a missing entry gives the default.
void TIntegerNode::ReadFromFile(const TMemIniFile& ini) {
    FValue = ini.ReadInteger(ParentSection(), identifier(), FDefault);
}

int TIntegerNode::GetInt(int x, int y) const {
    CheckPosition(x, y);
    return FValue;
}

QString TIntegerNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    return QString::number(FValue);
}

bool TIntegerNode::SetInt(int val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    if (!CheckValue(val, errMsg))
        return false;
    FValue = val;
    return true;
}

// Both limits are inclusive: with 1..10, 10 passes and 11 reports TooLarge naming 10.
bool TIntegerNode::CheckValue(int val, QString& errMsg) const {
    if (val < FMinVal) {
        errMsg = Text(TSettingsMsg::TooSmall, {QString::number(FMinVal)});
        return false;
    }
    if (val > FMaxVal) {
        errMsg = Text(TSettingsMsg::TooLarge, {QString::number(FMaxVal)});
        return false;
    }
    return true;
}

// Used for editor text. The text must parse as an INI integer before the range check, and val
// holds the parsed number even when the range check then fails.
bool TIntegerNode::CheckText(const QString& text, int& val, QString& errMsg) const {
    if (!ParseIniInteger(text, val)) {
        errMsg = Text(TSettingsMsg::NotAnInteger);
        return false;
    }
    return CheckValue(val, errMsg);
}

// --- TFloatNode ---

TFloatNode::TFloatNode(const QString& identifier, const TCaptions& captions, long double def, int decimals,
                       long double minVal, long double maxVal)
    : TSingleValueNode(identifier, captions), FMinVal(minVal), FMaxVal(maxVal), FDecimals(decimals),
      FValue(def), FDefault(def) {}

void TFloatNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

void TFloatNode::SaveToFile(TMemIniFile& ini) const {
    ini.WriteFloat(ParentSection(), identifier(), FValue);
}

// Unlike the other nodes, a float entry that does not parse raises TSettingsError instead of
// falling back to the default.
void TFloatNode::ReadFromFile(const TMemIniFile& ini) {
    FValue = ReadFloatEntry(ini, ParentSection(), identifier(), FDefault);
}

long double TFloatNode::GetFloat(int x, int y) const {
    CheckPosition(x, y);
    return FValue;
}

// Formatted with FDecimals in the user's number format; for example, 2.5 with 2 decimals shows as
// "2,50" under a German locale.
QString TFloatNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    return FormatLocaleFloat(FValue, FDecimals);
}

bool TFloatNode::SetFloat(long double val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    if (!CheckValue(val, errMsg))
        return false;
    FValue = val;
    return true;
}

bool TFloatNode::CheckValue(long double val, QString& errMsg) const {
    return CheckFloatRange(val, FMinVal, FMaxVal, FDecimals, errMsg);
}

// Parsing accepts both "." and ","; for example, "2,5" with a range of 0..2 parses to 2.5 and then
// fails the range check.
bool TFloatNode::CheckText(const QString& text, long double& val, QString& errMsg) const {
    return ParseFloatInput(text, val, errMsg) && CheckValue(val, errMsg);
}

// --- TBooleanNode ---

TBooleanNode::TBooleanNode(const QString& identifier, const TCaptions& captions, bool def)
    : TSingleValueNode(identifier, captions), FValue(def), FDefault(def) {}

void TBooleanNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

void TBooleanNode::SaveToFile(TMemIniFile& ini) const {
    ini.WriteBool(ParentSection(), identifier(), FValue);
}

void TBooleanNode::ReadFromFile(const TMemIniFile& ini) {
    FValue = ini.ReadBool(ParentSection(), identifier(), FDefault);
}

bool TBooleanNode::GetBool(int x, int y) const {
    CheckPosition(x, y);
    return FValue;
}

QString TBooleanNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    return BoolText(FValue);
}

// Any Boolean is valid, so this never fails and errMsg is not used.
bool TBooleanNode::SetBool(bool val, QString&, int x, int y) {
    CheckPosition(x, y);
    FValue = val;
    return true;
}

// --- TSelectNode, TRadioNode, TSpinNode ---

TSelectNode::TSelectNode(const QString& identifier, const TCaptions& captions, const TStringArrArr& items,
                         int def)
    : TSingleValueNode(identifier, captions), FValue(def), FDefault(def), FLangItems(items),
      FItems(items.value(0)) {}

void TSelectNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

// Stores the item text of the current language rather than the index, so ReadFromFile matches it
// against the item list active when it is read.
void TSelectNode::SaveToFile(TMemIniFile& ini) const {
    ini.WriteString(ParentSection(), identifier(), GetStr(-1, -1));
}

// A missing entry restores the default. An entry that matches no item also leaves the default,
// since SetStr resets to it before searching.
void TSelectNode::ReadFromFile(const TMemIniFile& ini) {
    QString errMsg;
    if (const std::optional<QString> text = ini.Value(ParentSection(), identifier()))
        SetStr(*text, errMsg, -1, -1);
    else
        FValue = FDefault;
}

int TSelectNode::GetInt(int x, int y) const {
    CheckPosition(x, y);
    return FValue;
}

QString TSelectNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    // A negative index yields an empty text instead of an item.
    return FValue >= 0 ? FItems.value(FValue) : QString();
}

bool TSelectNode::SetInt(int val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    // An index at or past the item count reports OutOfRange and keeps the old value.
    if (val >= FItems.size()) {
        errMsg = Text(TSettingsMsg::OutOfRange);
        return false;
    }
    FValue = val;
    return true;
}

bool TSelectNode::SetStr(const QString& val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    // Reset first, so a text that is not an item leaves the default rather than the previous
    // choice.
    FValue = FDefault;
    const qsizetype index = FItems.indexOf(val);
    if (index < 0) {
        errMsg = Text(TSettingsMsg::NotAValidSelection, {val});
        return false;
    }
    return SetInt(int(index), errMsg, x, y);
}

// Switches the shown items to the row for lang, or to the first row when there are fewer rows.
// With no rows, FItems stays as built.
void TSelectNode::SetLanguage(int lang) {
    TSingleValueNode::SetLanguage(lang);
    if (!FLangItems.isEmpty())
        FItems = FLangItems.at(lang < FLangItems.size() ? lang : 0);
}

void TRadioNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

void TSpinNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

// --- TLanguageNode ---

TLanguageNode::TLanguageNode(const QString& identifier, const TCaptions& captions, const QList<quint8>& langs,
                             int def)
    : TSpinNode(identifier, captions, LanguageChoices(langs), def), FLangs(langs) {}

void TLanguageNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

// Unlike TSelectNode, a missing or unknown entry keeps the current language instead of restoring
// the default.
void TLanguageNode::ReadFromFile(const TMemIniFile& ini) {
    QString errMsg;
    if (const std::optional<QString> text = ini.Value(ParentSection(), identifier()))
        SetStr(*text, errMsg, -1, -1);
}

// Shows the language's name for the stored index, not the "name|index" item text.
QString TLanguageNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    return LanguageName(value());
}

bool TLanguageNode::SetInt(int val, QString&, int x, int y) {
    CheckPosition(x, y);
    // Refused before storing, so the value and the tree's language cannot part.
    if (val < 0)
        throw TSettingsError(QString::fromUtf8(kMsgNegativeLanguage));
    // The stored number is the language index itself; FOnLanguage, when set, is then given the new
    // index.
    StoreIndex(val);
    if (FOnLanguage)
        FOnLanguage(val);
    return true;
}

// Matches the text against the names of the offered languages only. For example, with langs {0,
// 1}, "English" becomes SetInt(1), and an unknown name returns false without storing anything.
bool TLanguageNode::SetStr(const QString& val, QString& errMsg, int x, int y) {
    CheckPosition(x, y);
    for (quint8 lang : FLangs)
        if (val == LanguageName(lang))
            return SetInt(lang, errMsg, x, y);
    return false;
}

// --- TInfoNode ---

TInfoNode::TInfoNode(const QString& identifier, const TCaptions& captions, const TStringArr& rtfTexts)
    : TSingleValueNode(identifier, captions), FRtfTexts(rtfTexts), FCurText(rtfTexts.value(0)) {}

void TInfoNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

QString TInfoNode::GetStr(int x, int y) const {
    CheckPosition(x, y);
    return FCurText;
}

// Replaces the shown text until the next SetLanguage, which takes it from the per-language list
// again.
bool TInfoNode::SetStr(const QString& val, QString&, int x, int y) {
    CheckPosition(x, y);
    FCurText = val;
    return true;
}

// Picks the text for lang, or the first text when there are fewer texts. With an empty list, the
// current text stays.
void TInfoNode::SetLanguage(int lang) {
    TSingleValueNode::SetLanguage(lang);
    if (!FRtfTexts.isEmpty())
        FCurText = FRtfTexts.at(lang < FRtfTexts.size() ? lang : 0);
}
