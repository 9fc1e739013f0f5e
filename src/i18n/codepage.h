// Conversion between program text and the instrument's single-byte code page (Windows-1252).
#pragma once

#include <QByteArray>
#include <QString>

// Characters without a Windows-1252 code become '?'; lossless tells whether none did.
QByteArray ToAnsi(const QString& text, bool* lossless = nullptr);
// Whether every character of text has a Windows-1252 code.
bool FitsAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
// Decodes UTF-8, or Windows-1252 when the bytes are not valid UTF-8 (files written by older versions, or on
// Windows); ansi tells which.
QString DecodeUtf8OrAnsi(const QByteArray& bytes, bool* ansi = nullptr);
