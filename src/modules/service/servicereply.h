// Reading the fields of a service reply ("TCB;3.95;12;"): field 1 is the reply code, a field that is missing
// or empty has no value, numbers use "." whatever the locale.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The first three characters of the reply.
QString ReplyCode(const QString& data);
// A field that is there but may be empty ("TLP;0;;"); a reply's trailing ";" leaves an empty last field.
std::optional<QString> ReplyRaw(const QString& data, int field);
std::optional<QString> ReplyText(const QString& data, int field);
std::optional<int> ReplyInt(const QString& data, int field);
std::optional<double> ReplyDecimal(const QString& data, int field);
// "dd.mm.yyyy", a real day.
std::optional<QDate> ReplyDate(const QString& data, int field);
