// Reading the basics of RTF (paragraphs, bold, italic, underline, colours, escapes) into HTML that a
// Qt text document shows, for texts written by a word processor or by the program itself.
#pragma once

#include <QString>

// Whether text is an RTF document: "{\rtf" at its start, blanks before it allowed.
bool IsRtf(const QString& text);

// The visible content of an RTF document as an HTML fragment: \par and \line breaks, \tab, \b, \i, \ul,
// \cf with the colour table, \plain, \'hh (Windows-1252), \uN with its fallback skipped, and the usual
// typographic symbols. Font tables, style sheets, document information, pictures and every "\*" group
// are left out; unknown control words are ignored. Unbalanced groups end the text where they end.
QString RtfToHtml(const QString& rtf);
