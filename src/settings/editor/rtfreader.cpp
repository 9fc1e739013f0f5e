// Reading the basics of RTF into HTML.
#include "rtfreader.h"

#include "codepage.h"

#include <QColor>
#include <QList>

#include <optional>

namespace {
// Destinations whose text is not part of the visible document.
bool IsHiddenDestination(const QString& word) {
    // Consulted by ControlWord only for the first control word after an opening brace, so these
    // words hide a group only when they start it.
    static const QStringList hidden = {
        QStringLiteral("fonttbl"),
        QStringLiteral("stylesheet"),
        QStringLiteral("info"),
        QStringLiteral("pict"),
        QStringLiteral("object"),
        QStringLiteral("header"),
        QStringLiteral("headerl"),
        QStringLiteral("headerr"),
        QStringLiteral("headerf"),
        QStringLiteral("footer"),
        QStringLiteral("footerl"),
        QStringLiteral("footerr"),
        QStringLiteral("footerf"),
        QStringLiteral("footnote"),
        QStringLiteral("listtable"),
        QStringLiteral("filetbl"),
        QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),
        QStringLiteral("listoverridetable"),
        QStringLiteral("revtbl"),
    };
    return hidden.contains(word);
}

// Compared as a whole against the open run's format; any difference in these four fields starts a
// new span.
struct TCharFormat {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Colour = 0; // index into the colour table; 0 is the automatic colour
    bool operator==(const TCharFormat&) const = default;
};

// Each opening brace pushes a copy of the enclosing state, so a nested group inherits its
// formatting and hiding, and the closing brace restores the outer state by popping.
struct TGroupState {
    TCharFormat Format;
    bool Hidden = false;
    bool ColourTable = false;
    int UnicodeSkip = 1; // fallback characters after \uN
};

class TRtfReader {
public:
    explicit TRtfReader(const QString& rtf) : FRtf(rtf) {}

    // The base entry lies under the document's own group, so the document's closing brace leaves
    // one state on the stack; reading stops at the end of the text or at a surplus closing brace
    // that empties the stack. Missing closing braces simply run to the end of the text.
    QString Read() {
        FStack.append(TGroupState());
        // The first group is the document itself; its opening brace is read like any other.
        for (FPos = 0; FPos < FRtf.size() && !FStack.isEmpty();) {
            const QChar c = FRtf.at(FPos);
            if (c == u'{') {
                FStack.append(FStack.last());
                // Marks that the next control is the first one in the group, which is what
                // destinations and "\*" test for.
                FGroupStart = true;
                ++FPos;
            } else if (c == u'}') {
                FStack.removeLast();
                FGroupStart = false;
                ++FPos;
            } else if (c == u'\\') {
                ReadControl();
            } else {
                FGroupStart = false;
                ++FPos;
                // Raw line ends in RTF source are layout of the file, not text; only \par, \line
                // or an escaped line end produce a break.
                if (c != u'\r' && c != u'\n')
                    Char(c);
            }
        }
        // Closes the last span, which no later character would close.
        CloseRun();
        return FHtml;
    }

private:
    TGroupState& State() { return FStack.last(); }

    // After the backslash, a non-letter is a control symbol of one character; otherwise the word
    // is a run of ASCII letters, then an optional sign and digits up to 10 characters together
    // with the sign, then one optional space. "\b0 x" gives word "b", parameter 0, and leaves the
    // position on "x".
    void ReadControl() {
        // Taken and cleared at once, so only the first control after an opening brace sees
        // groupStart as true.
        const bool groupStart = FGroupStart;
        FGroupStart = false;
        ++FPos; // the backslash
        // A backslash that ends the text is dropped.
        if (FPos >= FRtf.size())
            return;
        const QChar symbol = FRtf.at(FPos);
        if (!symbol.isLetter()) {
            ++FPos;
            ControlSymbol(symbol, groupStart);
            return;
        }
        const qsizetype wordStart = FPos;
        while (FPos < FRtf.size() && FRtf.at(FPos).isLetter() && FRtf.at(FPos).unicode() < 128)
            ++FPos;
        const QString word = FRtf.mid(wordStart, FPos - wordStart);
        std::optional<int> param;
        const qsizetype numberStart = FPos;
        if (FPos < FRtf.size() && FRtf.at(FPos) == u'-')
            ++FPos;
        while (FPos < FRtf.size() && FRtf.at(FPos).isDigit() && FPos - numberStart < 10)
            ++FPos;
        // The parameter is kept only when toInt succeeds; a lone "-" is consumed but yields no
        // parameter, and so does a value outside the int range.
        if (FPos > numberStart) {
            bool ok = false;
            const int value = FRtf.mid(numberStart, FPos - numberStart).toInt(&ok);
            if (ok)
                param = value;
        }
        if (FPos < FRtf.size() && FRtf.at(FPos) == u' ')
            ++FPos; // the delimiter belongs to the control word
        ControlWord(word, param, groupStart);
    }

    void ControlSymbol(QChar symbol, bool groupStart) {
        switch (symbol.unicode()) {
        case '\\':
        case '{':
        case '}':
            Char(symbol);
            break;
        case '~':
            Char(QChar(0x00A0));
            break;
        case '_':
            Char(QChar(u'-'));
            break;
        case '\r':
        case '\n':
            Break();
            break;
        case '*':
            if (groupStart)
                State().Hidden = true;
            break;
        case '\'': {
            bool ok = false;
            const uint code = FRtf.mid(FPos, 2).toUInt(&ok, 16);
            FPos += 2;
            if (ok)
                Char(FromAnsi(QByteArray(1, char(code))).at(0));
            break;
        }
        default: // "\-" (optional hyphen) and the rest show nothing
            break;
        }
    }

    void ControlWord(const QString& word, std::optional<int> param, bool groupStart) {
        TGroupState& state = State();
        // A word without parameter or with a nonzero one switches on: "\b" and "\b1" set bold,
        // "\b0" clears it.
        const bool on = !param || *param != 0;
        // Destinations are tested first and only at group start; any other word at group start
        // falls through to the ordinary cases below.
        if (groupStart && IsHiddenDestination(word))
            state.Hidden = true;
        else if (groupStart && word == u"colortbl")
            state.ColourTable = true;
        else if (word == u"par" || word == u"line")
            Break();
        else if (word == u"tab")
            Char(u'\t');
        else if (word == u"b")
            state.Format.Bold = on;
        else if (word == u"i")
            state.Format.Italic = on;
        else if (word == u"ul")
            state.Format.Underline = on;
        else if (word == u"ulnone")
            state.Format.Underline = false;
        else if (word == u"cf")
            state.Format.Colour = param.value_or(0);
        else if (word == u"plain")
            state.Format = TCharFormat();
        else if (word == u"uc")
            state.UnicodeSkip = qMax(0, param.value_or(1));
        else if (word == u"u" && param) {
            Char(QChar(ushort(*param < 0 ? *param + 65536 : *param)));
            FSkip = state.UnicodeSkip;
        } else if (word == u"red" || word == u"green" || word == u"blue")
            ColourPart(word, param.value_or(0));
        else if (const QChar symbol = Symbol(word); !symbol.isNull())
            Char(symbol);
    }

    // Linear lookup; a word not in the table gives a null QChar, which ControlWord ignores.
    static QChar Symbol(const QString& word) {
        static const QList<QPair<QString, QChar>> symbols = {
            {QStringLiteral("emdash"), QChar(0x2014)},    {QStringLiteral("endash"), QChar(0x2013)},
            {QStringLiteral("bullet"), QChar(0x2022)},    {QStringLiteral("lquote"), QChar(0x2018)},
            {QStringLiteral("rquote"), QChar(0x2019)},    {QStringLiteral("ldblquote"), QChar(0x201C)},
            {QStringLiteral("rdblquote"), QChar(0x201D)},
        };
        for (const auto& [name, symbol] : symbols)
            if (name == word)
                return symbol;
        return {};
    }

    // Component words count only inside the colour table and are clamped to 0..255; FColourGiven
    // records that the current entry named at least one component.
    void ColourPart(const QString& word, int value) {
        if (!State().ColourTable)
            return;
        value = qBound(0, value, 255);
        if (word == u"red")
            FColour.setRed(value);
        else if (word == u"green")
            FColour.setGreen(value);
        else
            FColour.setBlue(value);
        FColourGiven = true;
    }

    void Char(QChar c) {
        const TGroupState& state = State();
        // The fallback skip comes before every other check, so fallback characters are consumed
        // even in hidden groups and in the colour table.
        if (FSkip > 0) {
            --FSkip;
            return;
        }
        if (state.ColourTable) {
            // Only the semicolon matters in the colour table: it closes an entry. An entry without
            // components adds an invalid colour, so "{\colortbl;\red255\green0\blue0;}" gives an
            // invalid index 0 and red at index 1, and \cf0 adds no colour to a span.
            if (c == u';') {
                FColours.append(FColourGiven ? FColour : QColor());
                FColour = QColor(0, 0, 0);
                FColourGiven = false;
            }
            return;
        }
        if (state.Hidden)
            return;
        // A span is opened lazily on the first visible character and again whenever the group's
        // format differs from the open run's.
        if (!FRunOpen || FRunFormat != state.Format)
            OpenRun(state.Format);
        switch (c.unicode()) {
        case '&':
            FHtml += QStringLiteral("&amp;");
            break;
        case '<':
            FHtml += QStringLiteral("&lt;");
            break;
        case '>':
            FHtml += QStringLiteral("&gt;");
            break;
        default:
            FHtml += c;
        }
    }

    // A break ends any pending fallback skip and closes the open span, so the next character opens
    // a new one after the break.
    void Break() {
        FSkip = 0;
        if (State().Hidden || State().ColourTable)
            return;
        CloseRun();
        FHtml += QStringLiteral("<br>");
    }

    void OpenRun(const TCharFormat& format) {
        CloseRun();
        QString style;
        if (format.Bold)
            style += QStringLiteral("font-weight:bold;");
        if (format.Italic)
            style += QStringLiteral("font-style:italic;");
        if (format.Underline)
            style += QStringLiteral("text-decoration:underline;");
        // An index outside the table gives a default invalid QColor, so an unknown \cf index just
        // adds no colour.
        const QColor colour = FColours.value(format.Colour);
        if (colour.isValid())
            style += QStringLiteral("color:%1;").arg(colour.name());
        FHtml += QStringLiteral("<span style=\"%1\">").arg(style);
        FRunFormat = format;
        FRunOpen = true;
    }

    void CloseRun() {
        if (FRunOpen)
            FHtml += QStringLiteral("</span>");
        FRunOpen = false;
    }

    // Held by reference, so the string passed in must outlive the reader; RtfToHtml keeps it alive
    // by using the reader within one expression.
    const QString& FRtf;
    qsizetype FPos = 0;
    QList<TGroupState> FStack;
    bool FGroupStart = false;
    int FSkip = 0;
    QList<QColor> FColours;
    QColor FColour{0, 0, 0};
    bool FColourGiven = false;
    QString FHtml;
    TCharFormat FRunFormat;
    bool FRunOpen = false;
};
} // namespace

bool IsRtf(const QString& text) {
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

QString RtfToHtml(const QString& rtf) {
    // pre-wrap keeps the tabs and repeated spaces the reader copies through verbatim.
    return QStringLiteral("<div style=\"white-space:pre-wrap\">%1</div>").arg(TRtfReader(rtf).Read());
}
