// The multi-value nodes of the settings tree: a table of floats and a serial-port setting, each
// addressed by coordinates x and y or by a path below the node.
#include "multivaluenodes.h"

#include "inifile.h"
#include "settingsvisitor.h"

#include <algorithm>
#include <array>

// --- TMultiValueNode ---

void TMultiValueNode::ParseCoordinates(const QString& path, int& x, int& y) const {
    const QStringList parts = SplitPath(path);
    if (parts.isEmpty())
        return;
    // Coordinates come either as arguments or as path, never both: x = 1 with path "2/3" raises
    // here before any part is parsed.
    if (x >= 0 || y >= 0)
        Fail(TSettingsMsg::CoordinatesTwice);
    bool ok = false;
    // QString::toInt reads decimal only, so "2/0" gives x 2 and y 0, while "0x2" or "b" raises as
    // a bad X.
    const int px = parts.at(0).toInt(&ok);
    if (!ok)
        Fail(TSettingsMsg::CoordinateNotInteger, {QStringLiteral("X")});
    int py = -1;
    if (parts.size() > 1) {
        py = parts.at(1).toInt(&ok);
        if (!ok)
            Fail(TSettingsMsg::CoordinateNotInteger, {QStringLiteral("Y")});
    }
    // Checked only after both parts have parsed, so "a/b/c" is reported as a bad X, not as too
    // many parameters.
    if (parts.size() > 2)
        Fail(TSettingsMsg::TooManyParameters);
    // Assigned only after every check has passed, so a failure leaves the caller's x and y as they
    // were.
    x = px;
    y = py;
}

// --- TFloatTableNode ---

TFloatTableNode::TFloatTableNode(const QString& identifier, const TCaptions& captions, int cols, int rows,
                                 const TStringArrArr& colLangCaps, const QList<TFloatArr>& defaults,
                                 int decimals, const TFloatArr& minVals, const TFloatArr& maxVals)
    : TMultiValueNode(identifier, captions), FMinVals(minVals), FMaxVals(maxVals), FRows(rows), FCols(cols),
      FDefaults(defaults), FDecimals(decimals), FColLangCaps(colLangCaps), FColCaps(colLangCaps.value(0)) {
    // Checked before the defaults are used: for cols 2 and rows 3, minVals and maxVals need 2
    // entries each, and defaults needs either no columns or 2 columns of 3 values.
    bool valid = cols >= 0 && rows >= 0 && minVals.size() == cols && maxVals.size() == cols &&
                 (defaults.isEmpty() || defaults.size() == cols);
    for (const TFloatArr& column : defaults)
        valid = valid && column.size() == rows;
    if (!valid)
        throw TSettingsError(QString::fromUtf8(kMsgElementCount));
    // An empty defaults list becomes cols columns of rows zeros, so from here on FDefaults and
    // FValues have the table's shape.
    if (FDefaults.isEmpty())
        FDefaults = QList<TFloatArr>(cols, TFloatArr(rows, 0.0L));
    FValues = FDefaults;
    // Every read and write of the file needs them; made once, they cost nothing there.
    FCellKeys.reserve(qsizetype(cols) * rows);
    // Column by column, like the loops in SaveToFile and ReadFromFile: the key of cell (x, y) sits
    // at x * rows + y, so with 3 rows cell (1, 2) is "1-2" at index 5.
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y)
            FCellKeys.append(QStringLiteral("%1-%2").arg(x).arg(y));
}

void TFloatTableNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

// Every cell is written, also those still at their default, so the section lists the whole table.
void TFloatTableNode::SaveToFile(TMemIniFile& ini) const {
    const QString section = ToString();
    for (int x = 0; x < FCols; ++x)
        for (int y = 0; y < FRows; ++y)
            ini.WriteFloat(section, FCellKeys.at(qsizetype(x) * FRows + y), FValues.at(x).at(y));
}

// Only the table's own cells are read: a cell missing from the file takes its column's default,
// and other keys in the section are ignored.
void TFloatTableNode::ReadFromFile(const TMemIniFile& ini) {
    const QString section = ToString();
    for (int x = 0; x < FCols; ++x) {
        for (int y = 0; y < FRows; ++y) {
            FValues[x][y] =
                ReadFloatEntry(ini, section, FCellKeys.at(qsizetype(x) * FRows + y), FDefaults.at(x).at(y));
        }
    }
}

int TFloatTableNode::CellRow(int x, int y) const {
    if (x < 0 || x >= FCols)
        Fail(TSettingsMsg::OutOfRange);
    // A one-row table accepts y = -1 as row 0: for 3 columns and 1 row, (2, -1) reads
    // values[2][0]; with 2 rows, y = -1 is out of range.
    if (y == -1 && FRows == 1)
        return 0;
    if (y < 0 || y >= FRows)
        Fail(TSettingsMsg::OutOfRange);
    return y;
}

long double TFloatTableNode::GetFloatP(const QString& path, int x, int y) const {
    // A path of one part such as "2" sets x to 2 and leaves y at -1, which CellRow accepts only
    // for one-row tables.
    ParseCoordinates(path, x, y);
    return GetFloat(x, y);
}

QString TFloatTableNode::GetStrP(const QString& path, int x, int y) const {
    ParseCoordinates(path, x, y);
    return GetStr(x, y);
}

int TFloatTableNode::GetIntP(const QString& path, int x, int y) const {
    // Unlike the cell accessors, this takes no coordinates at all; the path names a size instead.
    if (x >= 0 || y >= 0)
        Fail(TSettingsMsg::CoordinatesTwice);
    const QStringList parts = SplitPath(path);
    if (parts.size() > 1)
        Fail(TSettingsMsg::PathTooLong);
    const QString word = parts.value(0);
    const QString lower = word.toLower();
    // Compared in lower case: "Count" gives 4 for a 4×1 table but raises for a 4×2 one, and an
    // empty path raises with an empty name.
    if (lower == QLatin1String("count") && FRows == 1)
        return FCols;
    if (lower == QLatin1String("cols"))
        return FCols;
    if (lower == QLatin1String("rows"))
        return FRows;
    Fail(TSettingsMsg::CannotAccessAs, {word, kTypeInteger});
}

bool TFloatTableNode::SetFloatP(const QString& path, long double val, QString& errMsg, int x, int y) {
    ParseCoordinates(path, x, y);
    return SetFloat(val, errMsg, x, y);
}

long double TFloatTableNode::GetFloat(int x, int y) const {
    const int row = CellRow(x, y);
    return FValues.at(x).at(row);
}

QString TFloatTableNode::GetStr(int x, int y) const {
    return FormatLocaleFloat(GetFloat(x, y), FDecimals);
}

bool TFloatTableNode::SetFloat(long double val, QString& errMsg, int x, int y) {
    // CellRow raises for a cell outside the table; a value outside the column's limits returns
    // false with errMsg and leaves the cell unchanged.
    const int row = CellRow(x, y);
    if (!CheckValue(x, val, errMsg))
        return false;
    FValues[x][row] = val;
    return true;
}

void TFloatTableNode::SetLanguage(int lang) {
    TMultiValueNode::SetLanguage(lang);
    // A language beyond the caption lists falls back to the first language's captions; without
    // lists, FColCaps stays as the constructor set it.
    if (!FColLangCaps.isEmpty())
        FColCaps = FColLangCaps.at(lang < FColLangCaps.size() ? lang : 0);
}

bool TFloatTableNode::CheckValue(int x, long double val, QString& errMsg) const {
    return CheckFloatRange(val, FMinVals.at(x), FMaxVals.at(x), FDecimals, errMsg);
}

bool TFloatTableNode::CheckText(int x, const QString& text, long double& val, QString& errMsg) const {
    // The range check runs only when the text parsed, so errMsg holds either the parse failure or
    // the limit failure, never both.
    return ParseFloatInput(text, val, errMsg) && CheckValue(x, val, errMsg);
}

// --- TComPortNode ---

namespace {
// Component names, also the keys in the INI file.
constexpr std::array<const char*, 5> kComponentNames = {"ComPort", "BaudRate", "Log", "TimeOut", "Interval"};
} // namespace

TComPortNode::TComPortNode(const QString& identifier, const TCaptions& captions, const TComPortVals& defaults,
                           bool withBaud)
    : TMultiValueNode(identifier, captions), FDefaults(defaults), FValues(defaults), FWithBaud(withBaud) {}

void TComPortNode::Accept(TSettingsNodeVisitor& visitor) {
    visitor.Visit(*this);
}

void TComPortNode::SaveToFile(TMemIniFile& ini) const {
    const QString section = ToString();
    ini.WriteString(section, kComponentNames[ComPort], FValues.ComPort);
    // Without baud, no BaudRate key is written, so one already in the file stays as it was.
    if (FWithBaud)
        ini.WriteString(section, kComponentNames[BaudRate], FValues.BaudRate);
    ini.WriteBool(section, kComponentNames[Log], FValues.Log);
    ini.WriteInteger(section, kComponentNames[TimeOut], FValues.TimeOut);
    ini.WriteInteger(section, kComponentNames[Interval], FValues.Interval);
}

void TComPortNode::ReadFromFile(const TMemIniFile& ini) {
    const QString section = ToString();
    FValues.ComPort = ini.ReadString(section, kComponentNames[ComPort], FDefaults.ComPort);
    // Without baud, FValues.BaudRate keeps its current value instead of taking the default.
    if (FWithBaud)
        FValues.BaudRate = ini.ReadString(section, kComponentNames[BaudRate], FDefaults.BaudRate);
    FValues.Log = ini.ReadBool(section, kComponentNames[Log], FDefaults.Log);
    FValues.TimeOut = ini.ReadInteger(section, kComponentNames[TimeOut], FDefaults.TimeOut);
    FValues.Interval = ini.ReadInteger(section, kComponentNames[Interval], FDefaults.Interval);
}

int TComPortNode::Component(const QString& path, int x, int y, const char* typeWord,
                            std::initializer_list<int> offered) const {
    // Components have no second coordinate, so any y from 0 up raises before the path is looked
    // at.
    if (y >= 0)
        Fail(TSettingsMsg::OnlyYNegative);
    const QStringList parts = SplitPath(path);
    const auto isOffered = [&](int c) {
        return std::find(offered.begin(), offered.end(), c) != offered.end();
    };
    // The path wins: when a name is left in the path, x is ignored, and with x < 0 and no path the
    // empty name raises. Names compare case-sensitively, unlike TFloatTableNode::GetIntP, so
    // "timeout" raises.
    if (x < 0 || !parts.isEmpty()) {
        if (parts.size() > 1)
            Fail(TSettingsMsg::PathTooLong);
        const QString name = parts.value(0);
        for (int c = 0; c < int(kComponentNames.size()); ++c)
            if (name == QLatin1String(kComponentNames[c]) && isOffered(c))
                return c;
        Fail(TSettingsMsg::CannotAccessAs, {name, typeWord});
    }
    // x picks by enum value: GetInt(3, -1) gives TimeOut, while GetInt(0, -1) raises because
    // ComPort is not offered as an integer.
    if (!isOffered(x))
        Fail(TSettingsMsg::NoSuchX, {typeWord, QString::number(x)});
    return x;
}

int TComPortNode::GetIntP(const QString& path, int x, int y) const {
    // Component returns only TimeOut or Interval here, so anything but TimeOut is Interval.
    return Component(path, x, y, kTypeInteger, {TimeOut, Interval}) == TimeOut ? FValues.TimeOut
                                                                               : FValues.Interval;
}

QString TComPortNode::GetStrP(const QString& path, int x, int y) const {
    // Every component reads as text; the default branch serves Interval, the only value left.
    switch (Component(path, x, y, kTypeString, {ComPort, BaudRate, Log, TimeOut, Interval})) {
    case ComPort:
        return FValues.ComPort;
    case BaudRate:
        return FValues.BaudRate;
    case Log:
        return BoolText(FValues.Log);
    case TimeOut:
        return QString::number(FValues.TimeOut);
    default:
        return QString::number(FValues.Interval);
    }
}

bool TComPortNode::GetBoolP(const QString& path, int x, int y) const {
    // Called only for its checks: Log is the only component offered, so a return means Log was
    // addressed.
    Component(path, x, y, kTypeBoolean, {Log});
    return FValues.Log;
}

bool TComPortNode::SetIntP(const QString& path, int val, QString&, int x, int y) {
    (Component(path, x, y, kTypeInteger, {TimeOut, Interval}) == TimeOut ? FValues.TimeOut
                                                                         : FValues.Interval) = val;
    return true;
}

bool TComPortNode::SetStrP(const QString& path, const QString& val, QString&, int x, int y) {
    (Component(path, x, y, kTypeString, {ComPort, BaudRate}) == ComPort ? FValues.ComPort
                                                                        : FValues.BaudRate) = val;
    return true;
}

bool TComPortNode::SetBoolP(const QString& path, bool val, QString&, int x, int y) {
    Component(path, x, y, kTypeBoolean, {Log});
    FValues.Log = val;
    return true;
}

int TComPortNode::GetInt(int x, int y) const {
    // An empty path makes x choose the component.
    return GetIntP(QString(), x, y);
}
QString TComPortNode::GetStr(int x, int y) const {
    return GetStrP(QString(), x, y);
}
bool TComPortNode::GetBool(int x, int y) const {
    return GetBoolP(QString(), x, y);
}
bool TComPortNode::SetInt(int val, QString& errMsg, int x, int y) {
    return SetIntP(QString(), val, errMsg, x, y);
}
bool TComPortNode::SetStr(const QString& val, QString& errMsg, int x, int y) {
    return SetStrP(QString(), val, errMsg, x, y);
}
bool TComPortNode::SetBool(bool val, QString& errMsg, int x, int y) {
    return SetBoolP(QString(), val, errMsg, x, y);
}

bool TComPortNode::CheckInput(const QString& comPort, const QString& baudRate, bool log,
                              const QString& timeOut, const QString& interval, TComPortVals& vals,
                              QString& errMsg) const {
    // vals takes the texts as they are even when a number fails, and both numbers are checked so
    // that both failures are reported together: "abc" for timeOut and "5" for interval give one
    // message and false.
    vals.ComPort = comPort;
    vals.BaudRate = baudRate;
    vals.Log = log;
    QStringList failures;
    if (!ParseIniInteger(timeOut, vals.TimeOut))
        failures.append(
            Text(TSettingsMsg::ComPortNotInteger, {SettingsText(TSettingsMsg::TimeoutLabel, language())}));
    if (!ParseIniInteger(interval, vals.Interval))
        failures.append(Text(TSettingsMsg::ComPortNotInteger,
                             {SettingsText(TSettingsMsg::ReadIntervalLabel, language())}));
    // errMsg is set on every call and is empty when both numbers parsed.
    errMsg = failures.join(QLatin1String(", "));
    return failures.isEmpty();
}
