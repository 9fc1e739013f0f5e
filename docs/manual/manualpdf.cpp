// Typesets a manual written in Markdown into an A4 PDF with Qt's own text and PDF classes: pictures from the
// manual's folder scaled to the text width, a footer with the title and the page number on every page.
// Usage: manualpdf MANUAL.md PICTUREBASE OUTPUT.pdf  (image paths in the Markdown are relative to
// PICTUREBASE; a picture that is missing fails the run, so the manual never goes out with a hole)
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int Dpi = 300;
constexpr double ScreenDpi = 96.0; // the pictures are screen pixels, and so are the lengths of text formats

int Fail(const QString& why) {
    std::fprintf(stderr, "manualpdf: %s\n", qPrintable(why));
    return 1;
}

// The text fragments that are pictures, with their positions, in document order.
QList<QPair<int, QTextImageFormat>> Images(QTextDocument& doc) {
    QList<QPair<int, QTextImageFormat>> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images.append({fragment.position(), fragment.charFormat().toImageFormat()});
        }
    return images;
}
// Room around headings, tables with thin single lines and some padding, code on a light grey ground: the
// Markdown importer's defaults are made for the screen. Lengths of formats are in screen pixels (the layout
// scales them to the writer's resolution).
void Style(QTextDocument& doc) {
    constexpr double Pt = ScreenDpi / 72.0;
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        if (level > 0) {
            format.setTopMargin((level == 1 ? 0 : level == 2 ? 7 : 4) * Pt);
            format.setBottomMargin(2 * Pt);
        } else if (format.hasProperty(QTextFormat::BlockCodeLanguage)) { // a code block
            format.setBackground(QColor(0xF0, 0xF0, 0xF0));
            format.setLeftMargin(3 * Pt);
        } else {
            continue;
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setBorder(0.4 * Pt);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(QColor(0xA0, 0xA0, 0xA0));
            format.setCellSpacing(0);
            format.setCellPadding(1.2 * Pt);
            format.setTopMargin(1.5 * Pt);
            format.setBottomMargin(3 * Pt);
            format.setHeaderRowCount(1);
            table->setFormat(format);
        }
}
// A heading at the foot of a page with its text on the next one starts the next page instead. One heading at
// a time: each move shifts everything after it.
void KeepHeadingsWithText(QTextDocument& doc, double pageHeight) {
    QAbstractTextDocumentLayout& layout = *doc.documentLayout();
    // The page of a block's first line: a block can begin on one page and have its first line moved to the
    // next.
    const auto page = [&](const QTextBlock& b) {
        const double first = b.layout()->lineCount() > 0 ? b.layout()->lineAt(0).y() : 0;
        return int((layout.blockBoundingRect(b).top() + first) / pageHeight);
    };
    for (bool moved = true; moved;) {
        moved = false;
        for (QTextBlock block = doc.begin(); block.isValid() && block.next().isValid();
             block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            if (format.headingLevel() == 0 || format.pageBreakPolicy() != QTextFormat::PageBreak_Auto ||
                page(block) == page(block.next()))
                continue;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            moved = true;
            break;
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: manualpdf MANUAL.md PICTUREBASE OUTPUT.pdf\n");
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly))
        return Fail(args.at(1) + QStringLiteral(": ") + source.errorString());
    const QString markdown = QString::fromUtf8(source.readAll());
    // The first heading is the title in the footer.
    QString title = markdown.section(QLatin1Char('\n'), 0, 0);
    title.remove(QRegularExpression(QStringLiteral("^#+\\s*")));

    QPdfWriter writer(args.at(3));
    writer.setResolution(Dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 18, 20, 22), QPageLayout::Millimeter);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Ventrolab"));

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const QRect page = writer.pageLayout().paintRectPixels(Dpi);
    const QSizeF body(page.width(), page.height() - Dpi / 3); // room for the footer
    doc.setPageSize(body);
    doc.rootFrame()->setFrameFormat([&] {
        QTextFrameFormat f = doc.rootFrame()->frameFormat();
        f.setMargin(0);
        return f;
    }());

    Style(doc);

    // Pictures at their screen size, or narrower when the text is narrower.
    const QDir base(args.at(2));
    for (const auto& [position, format] : Images(doc)) {
        const QString name = format.name();
        const QImage image(base.filePath(name));
        if (image.isNull())
            return Fail(QStringLiteral("picture %1 not found in %2").arg(name, base.path()));
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        // Screen pixels, like every length of a format; at most the text's width.
        const double scale = std::min(1.0, body.width() * ScreenDpi / Dpi / image.width());
        QTextImageFormat sized = format;
        sized.setWidth(image.width() * scale);
        sized.setHeight(image.height() * scale);
        QTextCursor cursor(&doc);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(sized);
    }

    // Laid out afresh: after the format changes above the incremental layout leaves the blocks that follow a
    // table or a picture without lines, and they would be missing from the pages.
    doc.markContentsDirty(0, doc.characterCount());
    KeepHeadingsWithText(doc, body.height());

    QPainter painter;
    if (!painter.begin(&writer))
        return Fail(QStringLiteral("cannot write ") + args.at(3));
    QFont footerFont(font);
    footerFont.setPointSizeF(8);
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.save();
        const QRectF view(0, i * body.height(), body.width(), body.height());
        painter.translate(0, -view.top());
        // A table that goes on over the page draws its frame beyond it, and a picture at the top of the next
        // page would show its first line of pixels here.
        painter.setClipRect(view.adjusted(0, 0, 0, -2));
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(footerFont);
        painter.setPen(Qt::darkGray);
        const QRectF footer(0, page.height() - Dpi / 5, page.width(), Dpi / 5);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, title);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
    }
    painter.end();
    return 0;
}
