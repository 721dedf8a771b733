/*
 * Renders a title and a content diff into one read-only text document and can read the runs back
 * out of it. showRuns clears the document, writes the title runs, opens a new paragraph and writes
 * the content runs, setting the line spacing of each part once its text is in. The character
 * formats are the sole record of what was inserted or deleted: insertRuns encodes the operation as
 * background and strike-out, and shownRuns decodes it from them, so the two have to change
 * together.
 */
#include "pages/book/dialogs/diff_text_view.h"

#include "appearance/accent_color.h"
#include "widget/pixel_font.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr qreal lineHeightFactor = 1.8;
constexpr int titleGap = 10;

QColor withAlpha(QRgb rgb, qreal alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

// Writes at the cursor, which moves along with the text, so consecutive calls append.
void insertRuns(QTextCursor& cursor, const QList<TextDiff::Diff>& runs, const QColor& color,
                QFont::Weight weight, int pixelSize) {
    for (const TextDiff::Diff& run : runs) {
        QTextCharFormat format;
        QFont font = pixelFont(pixelSize, weight);
        format.setFont(font);
        format.setForeground(color);
        if (run.operation == TextDiff::Operation::Insert) {
            format.setBackground(DiffTextView::insertBackground());
        } else if (run.operation == TextDiff::Operation::Delete) {
            format.setBackground(DiffTextView::deleteBackground());
            format.setFontStrikeOut(true);
        }
        // Line breaks inside a run become paragraph breaks of the document.
        const QStringList lines = run.text.split(QLatin1Char('\n'));
        // Between two pieces there is one break, and an empty piece adds no text: "a\n\nb" gives
        // a, an empty paragraph and b, while a run of just "\n" gives a single break.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(cursor.blockFormat(), format);
            if (!lines[i].isEmpty())
                cursor.insertText(lines[i], format);
        }
    }
}

// Formats the blocks from the first to the last given one, both included. The top margin goes to
// the first block alone, so it separates the part from what stands above without spreading its
// paragraphs.
void setLineHeight(QTextBlock from, QTextBlock to, int pixelSize, int firstTopMargin) {
    // A fixed height in pixels, for example 18 * 1.8 = 32.4 for the default title and 16 * 1.8 =
    // 28.8 for the default content.
    const qreal height = pixelSize * lineHeightFactor;
    bool first = true;
    for (QTextBlock block = from; block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(height, QTextBlockFormat::FixedHeight);
        format.setTopMargin(first ? firstTopMargin : 0);
        format.setBottomMargin(0);
        cursor.setBlockFormat(format);
        first = false;
        if (block == to)
            break;
    }
}
} // namespace

QColor DiffTextView::insertBackground() {
    return accentColor(0.4);
}

QColor DiffTextView::deleteBackground() {
    return withAlpha(0xFFF44336, 0.4);
}

DiffTextView::DiffTextView(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // The text is set by code and can't be edited, so a history would just cost memory.
    setUndoRedoEnabled(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit{background:transparent;}"));
    document()->setDocumentMargin(5);
}

QSize DiffTextView::sizeHint() const {
    return {200, 200};
}

void DiffTextView::clearRuns() {
    document()->clear();
}

void DiffTextView::showRuns(const QList<TextDiff::Diff>& title, const QList<TextDiff::Diff>& content,
                            const Style& style) {
    QTextDocument* doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    insertRuns(cursor, title, style.color, style.titleWeight, style.titlePixelSize);
    // Must be taken before the content goes in, because the cursor's block moves on with the
    // insertions.
    const QTextBlock lastTitle = cursor.block();
    setLineHeight(doc->firstBlock(), lastTitle, style.titlePixelSize, 0);

    QTextCharFormat plain;
    // Default formats keep the title's spacing, and the marking of its last run, from carrying
    // over into the first content paragraph.
    cursor.insertBlock(QTextBlockFormat(), plain);
    const QTextBlock firstContent = cursor.block();
    insertRuns(cursor, content, style.color, style.contentWeight, style.contentPixelSize);
    setLineHeight(firstContent, doc->lastBlock(), style.contentPixelSize, titleGap);
    // Moves the view's own cursor, not the local one, so new text is shown from its beginning.
    moveCursor(QTextCursor::Start);
}

// Runs that crossed a line break come back split: a deleted "a\nb" is returned as deleted "a",
// equal "\n" and deleted "b".
QList<TextDiff::Diff> DiffTextView::shownRuns() const {
    QList<TextDiff::Diff> out;
    const auto append = [&out](TextDiff::Operation op, const QString& text) {
        if (text.isEmpty())
            return;
        // A document may hold one run as several fragments, so neighbours with the same operation
        // are joined again.
        if (!out.isEmpty() && out.back().operation == op)
            out.back().text += text;
        else
            out.append({op, text});
    };
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block != document()->firstBlock())
            append(TextDiff::Operation::Equal, QStringLiteral("\n"));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // No background means equal. With a background, the strike-out tells a deletion from
            // an insertion, so the result doesn't depend on the actual colours.
            TextDiff::Operation op = TextDiff::Operation::Equal;
            if (format.background().style() != Qt::NoBrush)
                op = format.fontStrikeOut() ? TextDiff::Operation::Delete : TextDiff::Operation::Insert;
            append(op, fragment.text());
        }
    }
    return out;
}
