// Byte format of the instrument protocol: command frames, reply checks and the text helpers replies are read with.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Sum of the unsigned byte values, no modulus; 0 for an empty text.
int ComputeChecksum(const QByteArray& text);

// Command text + ";" + checksum (at least five digits) + CR LF, in the single-byte code page.
QByteArray FrameCommand(const QString& command);

// A line answers a pending command when it has at least five characters, a ";" as fourth character
// and does not begin with "TIM"; every other line is a device debug line.
bool IsReplyLine(const QByteArray& line);

// The frames whose fields are a password: "SSK" and "SSF", and their replies "TSK" and "TSF" should one echo
// it. Their fields and checksum never go into a log, since the checksum gives a short password back.
bool CarriesSecret(QByteArrayView text);

// Outcome of checking a reply line's trailing five checksum digits.
struct TReplyCheck {
    enum TResult { Good, TooShort, NotNumeric, Mismatch };
    TResult Result = TooShort;
    QByteArray Text;     // the reply without its checksum digits (Good only)
    QByteArray Digits;   // the five checksum characters as received
    int Received = 0;    // the number the instrument sent
    int Computed = 0;    // the sum over the reply text
    bool Secret = false; // the reply carries a password: ErrorText hides the numbers
    // The English log text of a failed check ("Checksum Mismatch! ..."), empty when Good or TooShort.
    QString ErrorText() const;
};
TReplyCheck VerifyReply(const QByteArray& line);

// Splits text at every character of separators; fields count from 1. index 0 counts the fields,
// index -n returns field n with the rest of the text and sets index to n. A failed read leaves field unchanged.
bool GetField(const QString& text, const QString& separators, QString& field, int& index);
// Field number of a ";"-separated reply; nothing when the reply has fewer fields.
std::optional<QString> ReplyField(const QString& reply, int number);
// That field as an integer (blanks around it allowed); nothing when it is missing or no integer.
std::optional<int> ReplyIntField(const QString& reply, int number);

// Characters below 32 or above 126 become "<code>", so debug lines can be shown.
QString EscapeControlChars(const QByteArray& text);

QString FlagText(bool flag);

// "hh:mm h:m" when hoursAlways or seconds >= 3600, else "mm:ss m:s".
QString FormatDuration(int seconds, bool hoursAlways);
