// The single-value nodes of the settings tree: text, file, folder, integer, float, Boolean, choice,
// language and information nodes.
#pragma once

#include "settingsnode.h"

#include <QList>

class TStringNode : public TSingleValueNode {
public:
    // maxLength 0 or less: no limit.
    TStringNode(const QString& identifier, const TCaptions& captions, const QString& def, int maxLength);

    int maxLength() const { return FMaxLength; }
    const QString& value() const { return FValue; }
    const QString& defaultValue() const { return FDefault; }

    QString ClassName() const override { return QStringLiteral("TStringNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;
    QString GetStr(int x, int y) const override;
    bool SetStr(const QString& val, QString& errMsg, int x, int y) override;

    // Whether val may be stored (the editor checks its input with it, too).
    virtual bool CheckValue(const QString& val, QString& errMsg) const;

private:
    int FMaxLength;
    QString FValue;
    QString FDefault;
};

class TFileSelectionNode : public TStringNode {
public:
    // filters: one file-dialog filter per language, "description|masks|description|masks".
    TFileSelectionNode(const QString& identifier, const TCaptions& captions, const TStringArr& filters,
                       const QString& defaultExt, const QString& def, bool allowEmpty);

    bool allowEmpty() const { return FAllowEmpty; }
    const TStringArr& filters() const { return FFilters; }
    // The filter of the current language (the first one when there is none for it).
    QString filter() const;
    const QString& defaultExt() const { return FDefaultExt; }

    QString ClassName() const override { return QStringLiteral("TFileSelectionNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    // An existing file, or empty when allowEmpty.
    bool CheckValue(const QString& val, QString& errMsg) const override;

private:
    bool FAllowEmpty;
    TStringArr FFilters;
    QString FDefaultExt;
};

class TDirSelectionNode : public TStringNode {
public:
    TDirSelectionNode(const QString& identifier, const TCaptions& captions, const QString& def,
                      bool allowEmpty);

    bool allowEmpty() const { return FAllowEmpty; }

    QString ClassName() const override { return QStringLiteral("TDirSelectionNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    // An existing folder, or empty when allowEmpty.
    bool CheckValue(const QString& val, QString& errMsg) const override;

private:
    bool FAllowEmpty;
};

class TIntegerNode : public TSingleValueNode {
public:
    TIntegerNode(const QString& identifier, const TCaptions& captions, int def, int minVal, int maxVal);

    int minVal() const { return FMinVal; }
    int maxVal() const { return FMaxVal; }
    int value() const { return FValue; }
    int defaultValue() const { return FDefault; }

    QString ClassName() const override { return QStringLiteral("TIntegerNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;
    int GetInt(int x, int y) const override;
    QString GetStr(int x, int y) const override;
    bool SetInt(int val, QString& errMsg, int x, int y) override;

    // The limits.
    bool CheckValue(int val, QString& errMsg) const;
    // Editor input: a 32-bit integer (decimal or "0x" hexadecimal) within the limits.
    bool CheckText(const QString& text, int& val, QString& errMsg) const;

private:
    int FMinVal;
    int FMaxVal;
    int FValue;
    int FDefault;
};

class TFloatNode : public TSingleValueNode {
public:
    // decimals: digits after the decimal separator when shown.
    TFloatNode(const QString& identifier, const TCaptions& captions, long double def, int decimals,
               long double minVal, long double maxVal);

    long double minVal() const { return FMinVal; }
    long double maxVal() const { return FMaxVal; }
    int decimals() const { return FDecimals; }
    long double value() const { return FValue; }
    long double defaultValue() const { return FDefault; }

    QString ClassName() const override { return QStringLiteral("TFloatNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;
    long double GetFloat(int x, int y) const override;
    // "%.*f" with decimals in the user's number format.
    QString GetStr(int x, int y) const override;
    bool SetFloat(long double val, QString& errMsg, int x, int y) override;

    // The limits; a value that is not a number is refused.
    bool CheckValue(long double val, QString& errMsg) const;
    // Editor input in the user's notation ("." and "," both taken as decimal separator) within the limits.
    bool CheckText(const QString& text, long double& val, QString& errMsg) const;

private:
    long double FMinVal;
    long double FMaxVal;
    int FDecimals;
    long double FValue;
    long double FDefault;
};

class TBooleanNode : public TSingleValueNode {
public:
    TBooleanNode(const QString& identifier, const TCaptions& captions, bool def);

    bool value() const { return FValue; }
    bool defaultValue() const { return FDefault; }

    QString ClassName() const override { return QStringLiteral("TBooleanNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;
    bool GetBool(int x, int y) const override;
    // "True" or "False".
    QString GetStr(int x, int y) const override;
    bool SetBool(bool val, QString& errMsg, int x, int y) override;

private:
    bool FValue;
    bool FDefault;
};

// A choice among texts; value is the index of the choice, -1 (or any negative index) for none.
class TSelectNode : public TSingleValueNode {
public:
    // items: per language index the list of choice texts.
    TSelectNode(const QString& identifier, const TCaptions& captions, const TStringArrArr& items, int def);

    int value() const { return FValue; }
    int defaultValue() const { return FDefault; }
    const TStringArrArr& langItems() const { return FLangItems; }
    // The choice texts of the current language.
    const TStringArr& items() const { return FItems; }

    QString ClassName() const override { return QStringLiteral("TSelectNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    void SaveToFile(TMemIniFile& ini) const override;
    void ReadFromFile(const TMemIniFile& ini) override;
    int GetInt(int x, int y) const override;
    // The chosen text; empty when no choice is made.
    QString GetStr(int x, int y) const override;
    // Any index below the number of choices is stored, a negative one too.
    bool SetInt(int val, QString& errMsg, int x, int y) override;
    // Selects the first choice equal to val; otherwise false, and the value is the default.
    bool SetStr(const QString& val, QString& errMsg, int x, int y) override;
    void SetLanguage(int lang) override;

protected:
    void StoreIndex(int val) { FValue = val; }

private:
    int FValue;
    int FDefault;
    TStringArrArr FLangItems;
    TStringArr FItems;
};

// A choice shown as a radio group.
class TRadioNode : public TSelectNode {
public:
    using TSelectNode::TSelectNode;
    QString ClassName() const override { return QStringLiteral("TRadioNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
};

// A choice shown as a spin selector.
class TSpinNode : public TSelectNode {
public:
    using TSelectNode::TSelectNode;
    QString ClassName() const override { return QStringLiteral("TSpinNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
};

// The program language: value is a language index; its choices read "Deutsch|0", "English|1".
// Setting it switches the whole tree (through the handler the owner installs).
class TLanguageNode : public TSpinNode {
public:
    TLanguageNode(const QString& identifier, const TCaptions& captions, const QList<quint8>& langs, int def);

    const QList<quint8>& langs() const { return FLangs; }
    // Called with the new language index by SetInt.
    void SetLanguageHandler(std::function<void(int)> handler) { FOnLanguage = std::move(handler); }

    QString ClassName() const override { return QStringLiteral("TLanguageNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    // Only a known language name is read; anything else leaves the value as it was.
    void ReadFromFile(const TMemIniFile& ini) override;
    // The language name of the value.
    QString GetStr(int x, int y) const override;
    // Stores the index without a check and switches the language; errMsg stays empty.
    bool SetInt(int val, QString& errMsg, int x, int y) override;
    // By language name; an unknown name changes nothing and returns false with errMsg empty.
    bool SetStr(const QString& val, QString& errMsg, int x, int y) override;

private:
    QList<quint8> FLangs;
    std::function<void(int)> FOnLanguage;
};

// Read-only text (RTF or plain) per language; never stored.
class TInfoNode : public TSingleValueNode {
public:
    TInfoNode(const QString& identifier, const TCaptions& captions, const TStringArr& rtfTexts);

    const TStringArr& rtfTexts() const { return FRtfTexts; }
    const QString& curText() const { return FCurText; }

    QString ClassName() const override { return QStringLiteral("TInfoNode"); }
    void Accept(TSettingsNodeVisitor& visitor) override;
    void SaveToFile(TMemIniFile&) const override {}
    void ReadFromFile(const TMemIniFile&) override {}
    QString GetStr(int x, int y) const override;
    // Replaces the text shown now; errMsg stays empty.
    bool SetStr(const QString& val, QString& errMsg, int x, int y) override;
    void SetLanguage(int lang) override;

private:
    TStringArr FRtfTexts;
    QString FCurText;
};
