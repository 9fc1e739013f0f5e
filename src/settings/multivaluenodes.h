// The multi-value nodes of the settings tree: a table of floats and a serial-port setting, each
// addressed by coordinates x and y or by a path below the node.
#pragma once

#include "settingsnode.h"

// Values addressed by x and y; stored in a section of their own, named by the node's path.
class TMultiValueNode : public TValueNode {
public:
    using TValueNode::TValueNode;

protected:
    // Coordinates given as leftover path "x" or "x/y" (blanks also separate): only when x and y are
    // both negative, at most two integers; one part leaves y at -1. An empty path keeps x and y.
    void ParseCoordinates(const QString& path, int& x, int& y) const;
};

// A table of floats, cols columns of rows values each, addressed values[x][y]; every column has its
// own limits. A one-row table also takes y = -1 as row 0.
class TFloatTableNode : public TMultiValueNode {
public:
    // defaults: per column one list of rows values; empty for all zeros. colLangCaps: per language
    // the column captions (may be empty). minVals, maxVals: one per column.
    TFloatTableNode(const QString& identifier, const TCaptions& captions, int cols, int rows,
                    const TStringArrArr& colLangCaps, const QList<TFloatArr>& defaults, int decimals,
                    const TFloatArr& minVals, const TFloatArr& maxVals);

    int cols() const { return FCols; }
    int rows() const { return FRows; }
    int decimals() const { return FDecimals; }
    const TFloatArr& minVals() const { return FMinVals; }
    const TFloatArr& maxVals() const { return FMaxVals; }
    const QList<TFloatArr>& values() const { return FValues; }
    const QList<TFloatArr>& defaults() const { return FDefaults; }
    const TStringArrArr& colLangCaps() const { return FColLangCaps; }
    const TStringArr& colCaps() const { return FColCaps; }

    QString ClassName() const override { return QStringLiteral("TFloatTableNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    // Keys "x-y", column by column.
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;

    long double GetFloatP(const QString& path, int x, int y) const override;
    QString GetStrP(const QString& path, int x, int y) const override;
    // The sizes: path "cols", "rows", or "count" (one-row tables), without regard to case.
    int GetIntP(const QString& path, int x, int y) const override;
    bool SetFloatP(const QString& path, long double val, QString& errMsg, int x, int y) override;

    long double GetFloat(int x, int y) const override;
    // "%.*f" with decimals in the user's number format.
    QString GetStr(int x, int y) const override;
    bool SetFloat(long double val, QString& errMsg, int x, int y) override;
    void SetLanguage(int lang) override;

    // The limits of column x (which must exist).
    bool CheckValue(int x, long double val, QString& errMsg) const;
    // Editor input of a cell of column x, as for a float node.
    bool CheckText(int x, const QString& text, long double& val, QString& errMsg) const;

private:
    // The row of y; raises "out of range" outside the table.
    int CellRow(int x, int y) const;

    TFloatArr FMinVals;
    TFloatArr FMaxVals;
    int FRows;
    int FCols;
    QList<TFloatArr> FValues;
    QList<TFloatArr> FDefaults;
    QStringList FCellKeys; // "x-y", column by column
    int FDecimals;
    TStringArrArr FColLangCaps;
    TStringArr FColCaps;
};

// The values of a serial-port setting.
struct TComPortVals {
    QString ComPort;
    QString BaudRate;
    bool Log = false;
    int TimeOut = 0;
    int Interval = 0;
    bool operator==(const TComPortVals&) const = default;
};

// A serial port with its settings. Components by x: 0 ComPort, 1 BaudRate (texts), 2 Log (Boolean),
// 3 TimeOut, 4 Interval (integers); or by name as leftover path. y must be negative.
class TComPortNode : public TMultiValueNode {
public:
    enum TComponent { ComPort, BaudRate, Log, TimeOut, Interval };

    TComPortNode(const QString& identifier, const TCaptions& captions, const TComPortVals& defaults,
                 bool withBaud);

    const TComPortVals& values() const { return FValues; }
    const TComPortVals& defaults() const { return FDefaults; }
    // Whether the baud rate belongs to the setting (and is stored).
    bool withBaud() const { return FWithBaud; }

    QString ClassName() const override { return QStringLiteral("TComPortNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    // Keys ComPort, BaudRate (only withBaud), Log, TimeOut, Interval.
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;

    int GetIntP(const QString& path, int x, int y) const override;
    QString GetStrP(const QString& path, int x, int y) const override;
    bool GetBoolP(const QString& path, int x, int y) const override;
    bool SetIntP(const QString& path, int val, QString& errMsg, int x, int y) override;
    bool SetStrP(const QString& path, const QString& val, QString& errMsg, int x, int y) override;
    bool SetBoolP(const QString& path, bool val, QString& errMsg, int x, int y) override;

    int GetInt(int x, int y) const override;
    QString GetStr(int x, int y) const override;
    bool GetBool(int x, int y) const override;
    bool SetInt(int val, QString& errMsg, int x, int y) override;
    bool SetStr(const QString& val, QString& errMsg, int x, int y) override;
    bool SetBool(bool val, QString& errMsg, int x, int y) override;

    // Editor input: port, baud rate and log taken as they are, TimeOut and Interval must be integers.
    // Each failure adds "<label> ist kein gültiger Integer-Wert" (joined by ", ").
    bool CheckInput(const QString& comPort, const QString& baudRate, bool log, const QString& timeOut,
                    const QString& interval, TComPortVals& vals, QString& errMsg) const;
    // Stores all five values.
    void SetValues(const TComPortVals& vals) { FValues = vals; }

private:
    // The component named by the leftover path (or by x when x >= 0 and no path is left) among
    // those the accessed type offers; raises otherwise.
    int Component(const QString& path, int x, int y, const char* typeWord,
                  std::initializer_list<int> offered) const;

    TComPortVals FDefaults;
    TComPortVals FValues;
    bool FWithBaud;
};
