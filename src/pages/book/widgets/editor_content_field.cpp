#include "pages/book/widgets/editor_content_field.h"

#include "appearance/hud_util.h"
#include "base/length_limit.h"
#include "base/paint_follow_up.h"
#include "pages/book/logics/editor_config_logic.h"
#include "platform/heap_release.h"
#include "widget/pixel_font.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/text_editor_controller/text_span.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// The document holds one separator for "\r\n"; everything else maps one to one.
QString documentText(const QString& model) {
    QString out = model;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

quint64 spanKey(int anchor, int position) {
    return (quint64(quint32(anchor)) << 32) | quint32(position);
}

bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

QString plainFromDocument(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}
} // namespace

EditorContentField::EditorContentField(RichTextEditingController* model, bool multiLine, QWidget* parent)
    : QTextEdit(parent)
    , model_(model)
    , multiLine_(multiLine)
    , highlightRefresh_(new PaintFollowUp([this] { applyHighlights(); }, this)) {
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTabChangesFocus(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(multiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setCursorWidth(2);
    setSizePolicy(QSizePolicy::Expanding, multiLine ? QSizePolicy::Fixed : QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    // The content's only inner space: 3 px above the first line.
    if (multiLine)
        setViewportMargins(0, 3, 0, 0);

    connect(document(), &QTextDocument::contentsChange, this, &EditorContentField::onContentsChange);
    connect(this, &QTextEdit::cursorPositionChanged, this, &EditorContentField::onCursorMoved);
    connect(this, &QTextEdit::selectionChanged, this, &EditorContentField::onCursorMoved);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &EditorContentField::updateHeight);
    // Qt lays a long text out in the background in steps that double up to 200,000 characters,
    // each of which would keep the author's keys waiting for hundreds of milliseconds; the field
    // takes those steps over and keeps each one short.
    if (multiLine)
        document()->documentLayout()->installEventFilter(this);
    connect(model_, &RichTextEditingController::valueChanged, this, &EditorContentField::syncFromModel);
    syncFromModel();
}

void EditorContentField::applyStyle(const EditorTextStyle& style) {
    // The style sheet is applied when the field is first polished and would then replace a
    // palette set before it: polish first, so the text colour set here stays.
    ensurePolished();
    QFont f = pixelFont(font(), std::max(1, style.fontSize), QFont::Weight(style.fontWeight));
    if (!style.fontFamily.isEmpty())
        f.setFamily(style.fontFamily);
    f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    setFont(f);
    document()->setDefaultFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, style.color);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFFA2A8B3));
    setPalette(p);
    if (multiLine_) {
        // Rows exactly font size x line height apart, so the ruled lines meet them.
        lineFormat_.setLineHeight(style.fontSize * style.lineHeight, QTextBlockFormat::FixedHeight);
        if (document()->characterCount() > wholeTextThreshold) {
            // Merging the format into every block would lay out the whole text at once.
            showWholeText(plainFromDocument(toPlainTextExact()));
        } else {
            const bool wasGuarded = guard_;
            guard_ = true;
            QTextCursor all(document());
            all.select(QTextCursor::Document);
            all.mergeBlockFormat(lineFormat_);
            guard_ = wasGuarded;
        }
    }
    remeasureShades();
    updateHeight();
}

int EditorContentField::toModel(int documentPosition) const {
    if (!hasCarriageReturn_)
        return documentPosition;
    const QString& text = model_->text();
    int doc = 0;
    int i = 0;
    for (; i < text.size() && doc < documentPosition; ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        ++doc;
    }
    return i;
}

QRect EditorContentField::lineRectAt(int documentPosition) const {
    return lineRectIn(document()->findBlock(documentPosition), documentPosition);
}

QRectF EditorContentField::linesRectAt(int first, int second) const {
    const QTextBlock block = document()->findBlock(first);
    const QRect a = lineRectIn(block, first);
    if (second == first)
        return a;
    if (block.isValid() && second >= block.position() && second < block.position() + block.length()) {
        // The caret check asks for a character's two ends, mostly on one line.
        const QTextLayout* layout = block.layout();
        if (layout && layout->preeditAreaText().isEmpty()) {
            const QTextLine at = layout->lineForTextPosition(first - block.position());
            const QTextLine to = layout->lineForTextPosition(second - block.position());
            if (at.isValid() && to.isValid() && at.lineNumber() == to.lineNumber())
                return a;
        }
    }
    return QRectF(a).united(QRectF(lineRectAt(second)));
}

QRect EditorContentField::lineRectIn(const QTextBlock& block, int documentPosition) const {
    if (!block.isValid())
        return {};
    const QTextLayout* layout = block.layout();
    if (!layout || !layout->preeditAreaText().isEmpty()) {
        // An input method's text in the block shifts the caret: the field's own measure knows how.
        QTextCursor at(document());
        at.setPosition(documentPosition);
        return cursorRect(at);
    }
    const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
    const QTextLine line = layout->lineForTextPosition(documentPosition - block.position());
    // A block not laid out has no line: its caret is 10 pixels high.
    const QRectF box = line.isValid()
                           ? QRectF(origin.x() + line.x(), origin.y() + line.y(), line.width(), line.height())
                           : QRectF(origin.x(), origin.y(), 1, 10);
    const QScrollBar* across = horizontalScrollBar();
    const int scrolledAcross = isRightToLeft() ? across->maximum() - across->value() : across->value();
    return box.toRect().translated(-scrolledAcross, -verticalScrollBar()->value());
}

int EditorContentField::toDocument(int modelOffset) const {
    if (!hasCarriageReturn_ || modelOffset <= 0)
        return modelOffset;
    const QString& text = model_->text();
    int doc = 0;
    for (int i = 0; i < modelOffset && i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        ++doc;
    }
    return doc;
}

void EditorContentField::onContentsChange(int position, int removed, int added) {
    editedSinceDrawn_ = std::min(editedSinceDrawn_, position);
    shiftShades(position, removed, added);
    if (guard_)
        return;
    const TextEditingValue oldValue = model_->value();
    // Qt reports a change of a block's format as a removal and insertion of the same text: only
    // the text itself counts.
    const int docLength = document()->characterCount() - 1;
    const int from = toModel(position);
    const int to = toModel(std::min(position + removed, docLength + removed - added));
    QTextCursor c(document());
    c.setPosition(position);
    c.setPosition(std::min(position + added, docLength), QTextCursor::KeepAnchor);
    const QString inserted = plainFromDocument(c.selectedText());
    if (QStringView(oldValue.text).mid(from, to - from) == inserted)
        return;
    TextEditingValue newValue;
    newValue.text.reserve(oldValue.text.size() - (to - from) + inserted.size());
    newValue.text.append(QStringView(oldValue.text).left(from))
        .append(inserted)
        .append(QStringView(oldValue.text).mid(to));
    if (!multiLine_ && maxLength_ >= 0 && newValue.text.size() > maxLength_) {
        // The title takes at most so many characters: what does not fit is cut from the insertion,
        // and the title already there stays whole.
        const LengthLimit::Edit kept =
            LengthLimit::fit(oldValue.text, newValue.text, from + inserted.size(), maxLength_);
        newValue.text = kept.text;
        guard_ = true;
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.insertText(documentText(newValue.text));
        all.setPosition(int(documentText(kept.text.left(kept.cursor)).size()));
        setTextCursor(all);
        guard_ = false;
        if (newValue.text == oldValue.text)
            return; // a key or paste at the limit: nothing changed
    }
    // Looked for in what was typed alone while the text held none: the text is searched whole
    // only when one may have been removed.
    hasCarriageReturn_ = hasCarriageReturn_ ? newValue.text.contains(u'\r') : inserted.contains(u'\r');
    const int caret = toModel(textCursor().position());
    newValue.selection = TextSelection::collapsed(std::min<int>(caret, int(newValue.text.size())));
    // The text outside the replaced stretch was copied as it was, unless the length limit cut it.
    std::optional<TextSpan::Change> change;
    if (newValue.text.size() == oldValue.text.size() - (to - from) + inserted.size())
        change = TextSpan::compareAround(oldValue.text, newValue.text, from, to, from + inserted.size());
    storeUserEdit(oldValue, std::move(newValue), change);
}

void EditorContentField::storeUserEdit(const TextEditingValue& oldValue, TextEditingValue newValue,
                                       std::optional<TextSpan::Change> change) {
    // The undo step, the counts, the highlights and the saved chapter each ask where the texts
    // differ: in a long chapter that is a walk over all of it, made once here, or not at all when
    // the edit is known.
    const TextSpan::Remembered edit = change ? TextSpan::Remembered(oldValue.text, newValue.text, *change)
                                             : TextSpan::Remembered(oldValue.text, newValue.text);
    if (formatter_)
        formatter_(oldValue, newValue, inputMethodCommit_);
    guard_ = true;
    mirrored_ = newValue.text;
    model_->setValue(newValue);
    guard_ = false;
    Q_EMIT userEdited();
}

void EditorContentField::onCursorMoved() {
    if (guard_)
        return;
    const QTextCursor c = textCursor();
    TextSelection selection{toModel(c.anchor()), toModel(c.position())};
    if (selection == model_->selection())
        return;
    guard_ = true;
    model_->setSelection(selection);
    guard_ = false;
}

void EditorContentField::syncFromModel() {
    // One keystroke notifies several times (text, layers, caret): the highlights are drawn once,
    // when the event loop comes back, and only when the layers or the text under them changed.
    highlightRefresh_->request();
    if (!guard_) {
        guard_ = true;
        const QString& text = model_->text();
        hasCarriageReturn_ = text.contains(u'\r');
        // Most notices only move the caret or a highlight: the document already shows the text.
        const bool sameText = text == mirrored_;
        // Without a "\r" the document shows the text as it is: a long one is not searched again.
        const QString wanted = sameText ? QString() : hasCarriageReturn_ ? documentText(text) : text;
        const QString shown = sameText ? QString() : plainFromDocument(toPlainTextExact());
        mirrored_ = text;
        if (wanted != shown) {
            // Only the changed stretch is replaced: the layout of the rest stays. The stretch is
            // cut out of the text only when it is spliced in, not for a whole new text.
            const auto [prefix, suffix] = TextSpan::change(shown, wanted);
            const qsizetype removed = shown.size() - prefix - suffix;
            const qsizetype inserted = wanted.size() - prefix - suffix;
            if (removed + inserted > wholeTextThreshold) {
                showWholeText(wanted);
            } else {
                QTextCursor c(document());
                c.setPosition(int(prefix));
                c.setPosition(int(prefix + removed), QTextCursor::KeepAnchor);
                c.insertText(wanted.mid(prefix, inserted));
            }
        }
        const TextSelection& s = model_->selection();
        if (s.isValid() && s.end() <= text.size()) {
            QTextCursor c(document());
            c.setPosition(toDocument(s.baseOffset));
            c.setPosition(toDocument(s.extentOffset), QTextCursor::KeepAnchor);
            setTextCursor(c);
        }
        guard_ = false;
    }
}

void EditorContentField::showWholeText(const QString& text) {
    // Cleared and filled in one edit block, Qt counts the change as a new document: it lays out
    // what is painted and the rest in the background. A splice of the same size is laid out at
    // once, and merging the line format into every block afterwards lays it out again.
    const bool wasGuarded = guard_;
    guard_ = true;
    const int anchor = textCursor().anchor();
    const int caret = textCursor().position();
    QTextCursor c(document());
    c.beginEditBlock();
    document()->clear();
    if (multiLine_)
        c.setBlockFormat(lineFormat_);
    c.insertText(text);
    // The field's caret and selection moved along with the insertion to the end of the text:
    // they go back while the edit is still open, because showing the caret afterwards would lay
    // out the text down to it.
    QTextCursor kept(document());
    kept.setPosition(std::min<int>(anchor, int(text.size())));
    kept.setPosition(std::min<int>(caret, int(text.size())), QTextCursor::KeepAnchor);
    setTextCursor(kept);
    c.endEditBlock();
    // The last block is the one the cleared document was laid out with: its old lines would
    // claim the whole text is laid out until Qt reaches it.
    if (text.size() > wholeTextThreshold) {
        document()->lastBlock().layout()->clearLayout();
        // The text it replaced and the copies made on the way are free now; the layout's own
        // temporaries are free once it is done (see updateHeight).
        awaitingLayout_ = true;
        firstPaintDue_ = true;
        sinceShownWhole_.start();
        HeapRelease::releaseSoon();
    }
    guard_ = wasGuarded;
}

QString EditorContentField::toPlainTextExact() const {
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    return c.selectedText();
}

void EditorContentField::refreshHighlights() {
    // A key's text reaches the screen first, the highlights that came or went with it are painted
    // right after. The shades and underlines already shown have moved along with the edit.
    highlightsStale_ = true;
    highlightRefresh_->request();
}

bool EditorContentField::highlightsStand(const QRect& visible) const {
    // Typing after the last range (the end of a chapter, mostly) leaves every range where it was
    // and the blocks above the edit in place: the same ranges are in view.
    return !highlightsStale_ && !hasCarriageReturn_ && model_->layersRevision() == drawnLayers_ &&
           visible == drawnVisible_ && editedSinceDrawn_ >= model_->layersEnd();
}

void EditorContentField::applyHighlights() {
    // Only what can be seen: a long chapter holds thousands of hits, and every highlight costs on
    // each keystroke. The layers are merged for that stretch alone; scrolling asks again.
    // In the field's coordinates; taken from the viewport, which hides the field itself where it
    // paints its own ground.
    const QRect visible = viewport()->visibleRegion().boundingRect().translated(viewport()->pos());
    const bool stand = highlightsStand(visible);
    highlightsStale_ = false;
    drawnLayers_ = model_->layersRevision();
    drawnVisible_ = visible;
    editedSinceDrawn_ = INT_MAX;
    if (stand)
        return;
    QList<QTextEdit::ExtraSelection> selections;
    QList<Shade> shades;
    // Mostly the ones shown now, moved along.
    shades.reserve(shades_.size() + 8);
    if (!visible.isEmpty()) {
        const auto [top, bottom] = shownStretch(visible);
        const int from = toModel(top);
        const int to = toModel(bottom) + 1;
        const RichTextDisplay display = model_->buildDisplay(from, to + 1);
        // The cursors drawn last have moved along with the edits since: one still spanning a
        // run is taken again, since placing a new one lays out its line's text anew.
        QHash<quint64, QTextCursor> drawn;
        for (const QTextEdit::ExtraSelection& s : extraSelections())
            drawn.insert(spanKey(s.cursor.anchor(), s.cursor.position()), s.cursor);
        for (const TextRun& run : display.runs) {
            if (!run.style)
                continue;
            const int start = toDocument(run.start);
            const int end = toDocument(run.start + run.length);
            // A background alone is filled under the text: as a selection it would have the
            // lines it touches drawn again through a clip path.
            if (!run.style->underline) {
                if (run.style->background && start < end)
                    shades.append({start, end, *run.style->background, {}});
                continue;
            }
            QTextEdit::ExtraSelection s;
            if (const auto kept = drawn.constFind(spanKey(start, end)); kept != drawn.cend()) {
                s.cursor = *kept;
            } else {
                s.cursor = QTextCursor(document());
                s.cursor.setPosition(start);
                s.cursor.setPosition(end, QTextCursor::KeepAnchor);
            }
            if (run.style->background)
                s.format.setBackground(*run.style->background);
            s.format.setUnderlineStyle(*run.style->underline == HighlightStyle::Underline::wavy
                                           ? QTextCharFormat::WaveUnderline
                                           : QTextCharFormat::SingleUnderline);
            if (run.style->underlineColor)
                s.format.setUnderlineColor(*run.style->underlineColor);
            selections << s;
        }
    }
    // Only the shades that came or went are painted again; the others keep their measures.
    QRegion dirty;
    qsizetype o = 0;
    for (Shade& shade : shades) {
        while (o < shades_.size() && shades_[o].start < shade.start)
            for (const QRect& box : measuredBoxes(shades_[o++]))
                dirty += box;
        if (o < shades_.size() && shades_[o].sameSpan(shade)) {
            shade.boxes = shades_[o++].boxes;
            continue;
        }
        for (const QRect& box : measuredBoxes(shade))
            dirty += box;
    }
    while (o < shades_.size())
        for (const QRect& box : measuredBoxes(shades_[o++]))
            dirty += box;
    shades_ = std::move(shades);
    if (!dirty.isEmpty())
        viewport()->update(dirty);
    setExtraSelections(selections);
}

QList<QRect> EditorContentField::shadeBoxes(const Shade& shade) const {
    // As a selection fills them: on each line, from the caret position at its first character to
    // the one after its last, the line's own height.
    QList<QRect> boxes;
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (QTextBlock block = document()->findBlock(shade.start);
         block.isValid() && block.position() < shade.end; block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            break; // not laid out yet: nor painted
        const int base = block.position();
        const QPointF at = layout->position() - scrolled;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int from = std::max(shade.start - base, line.textStart());
            const int to = std::min(shade.end - base, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal left = line.cursorToX(from);
            const qreal right = line.cursorToX(to);
            // The line's exact height (QTextLine::height() rounds it up).
            const qreal height = line.ascent() + line.descent() +
                                 (line.leadingIncluded() ? std::max<qreal>(0, line.leading()) : 0);
            boxes << QRectF(at.x() + std::min(left, right), at.y() + line.y(), std::abs(right - left), height)
                         .toAlignedRect();
        }
    }
    return boxes;
}

const QList<QRect>& EditorContentField::measuredBoxes(Shade& shade) const {
    if (shade.boxes.isEmpty())
        shade.boxes = shadeBoxes(shade);
    return shade.boxes;
}

bool EditorContentField::mayReach(const Shade& shade, const QRect& exposed) const {
    // From the heights of the lines it lies on, which the layout keeps: no text is shaped.
    const int last = std::max(shade.start, shade.end - 1);
    const QTextBlock top = document()->findBlock(shade.start);
    const QTextBlock bottom = document()->findBlock(last);
    const QTextLayout* topLayout = top.isValid() ? top.layout() : nullptr;
    const QTextLayout* bottomLayout = bottom.isValid() ? bottom.layout() : nullptr;
    if (!topLayout || !bottomLayout || topLayout->lineCount() == 0 || bottomLayout->lineCount() == 0)
        return true;
    const QTextLine first = topLayout->lineForTextPosition(shade.start - top.position());
    const QTextLine end = bottomLayout->lineForTextPosition(last - bottom.position());
    if (!first.isValid() || !end.isValid())
        return true;
    const qreal scrolled = verticalScrollBar()->value();
    const qreal from = topLayout->position().y() - scrolled + first.y();
    const qreal to = bottomLayout->position().y() - scrolled + end.y() + end.height();
    return std::floor(from) - 1 <= exposed.bottom() && std::ceil(to) + 1 >= exposed.top();
}

void EditorContentField::shiftShades(int position, int removed, int added) {
    if (shades_.isEmpty())
        return;
    // The edited block and those below it may lie elsewhere now: they are measured again.
    const int blockStart = document()->findBlock(position).position();
    const int removedEnd = position + removed;
    const int delta = added - removed;
    bool touched = false;
    for (Shade& shade : shades_) {
        if (shade.end < blockStart)
            continue;
        shade.boxes.clear();
        if (shade.end <= position)
            continue;
        touched = true;
        const auto moved = [&](int at) { return at >= removedEnd ? at + delta : std::min(at, position); };
        shade.start = moved(shade.start);
        shade.end = moved(shade.end);
    }
    shades_.removeIf([](const Shade& shade) { return shade.start >= shade.end; });
    if (touched)
        refreshHighlights();
}

void EditorContentField::remeasureShades() {
    for (Shade& shade : shades_)
        shade.boxes.clear();
}

void EditorContentField::setGround(std::optional<QColor> ground, const LinePainter& lines) {
    if (ground == ground_ && (!ground || lines == groundLines_))
        return;
    ground_ = ground;
    groundLines_ = lines;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, ground.has_value());
    viewport()->update();
}

void EditorContentField::paintEvent(QPaintEvent* event) {
    firstPaintDue_ = false;
    // The highlights were drawn for the part of the field shown then; a part it shows now without
    // a scroll or a new size (the page moved into sight, or grew around the field) has them drawn
    // right after this paint.
    if (!drawnVisible_.contains(event->rect().translated(viewport()->pos())))
        refreshHighlights();
    if (ground_ || !shades_.isEmpty()) {
        // One painter for both: each one begun on the viewport costs as much as a short paint.
        QPainter p(viewport());
        const QRect exposed = event->rect();
        if (ground_) {
            p.fillRect(exposed, *ground_);
            // The lines as the page draws them: the viewport lies inside the field's top margin.
            const QPoint at = viewport()->pos();
            p.translate(-at);
            groundLines_.paint(p, height(), QRectF(exposed.translated(at)));
            p.translate(at);
        }
        // Under the text, as a selection's background is: the shades of the paragraphs painted.
        // One moved by an edit is measured again only when its lines are painted: a key repaints
        // its own line, and measuring the other hits of its paragraph would lay out their lines'
        // text again.
        const auto [first, last] =
            shades_.isEmpty() ? std::pair(0, -1) : shownStretch(exposed.translated(viewport()->pos()));
        for (Shade& shade : shades_) {
            if (shade.end <= first || shade.start > last ||
                (shade.boxes.isEmpty() && !mayReach(shade, exposed)))
                continue;
            for (const QRect& box : measuredBoxes(shade))
                if (box.intersects(exposed))
                    p.fillRect(box, shade.color);
        }
    }
    QTextEdit::paintEvent(event);
}

std::pair<int, int> EditorContentField::shownStretch(const QRect& visible) const {
    // The field never scrolls itself: the document's y is the viewport's.
    const int top = visible.top() - viewport()->y();
    const int bottom = visible.bottom() - viewport()->y();
    QTextDocument* doc = document();
    const auto laidAt = [doc](int number) -> std::optional<qreal> {
        const QTextLayout* layout = doc->findBlockByNumber(number).layout();
        if (!layout || layout->lineCount() == 0)
            return std::nullopt;
        return layout->position().y();
    };
    // The last laid-out block that starts at or above `y`, found by halving: blocks lie in order
    // from the top, and the laid-out ones are a prefix. None when the first is not laid out.
    const auto blockAt = [&](int y) -> std::optional<QTextBlock> {
        int low = 0;
        int high = doc->blockCount() - 1;
        const auto first = laidAt(0);
        if (!first)
            return std::nullopt;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            const auto at = laidAt(middle);
            if (at && *at <= y)
                low = middle;
            else
                high = middle - 1;
        }
        return doc->findBlockByNumber(low);
    };
    const auto first = blockAt(top);
    const auto last = blockAt(bottom);
    if (!first || !last) {
        return {cursorForPosition(visible.topLeft()).position(),
                cursorForPosition(visible.bottomRight()).position()};
    }
    // Whole blocks: a little more than is seen, never less.
    return {first->position(), last->position() + last->length() - 1};
}

bool EditorContentField::isLaidOut() const {
    // Qt lays a document out from its start; the last block is laid out last.
    return document()->lastBlock().layout()->lineCount() > 0;
}

QTextBlock EditorContentField::lastLaidOutBlock() const {
    // The laid-out blocks are a prefix of the document: found by halving.
    QTextDocument* doc = document();
    if (doc->firstBlock().layout()->lineCount() == 0)
        return {};
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (doc->findBlockByNumber(middle).layout()->lineCount() > 0)
            low = middle;
        else
            high = middle - 1;
    }
    return doc->findBlockByNumber(low);
}

int EditorContentField::contentHeight() const {
    QTextDocument* doc = document();
    if (isLaidOut() || doc->characterCount() <= wholeTextThreshold)
        return int(std::ceil(doc->documentLayout()->documentSize().height()));
    const QTextBlock last = lastLaidOutBlock();
    if (!last.isValid())
        return 0;
    const QTextLayout* layout = last.layout();
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    const qreal rowHeight = multiLine_ && lineFormat_.lineHeightType() == QTextBlockFormat::FixedHeight
                                ? std::max(line.height(), lineFormat_.lineHeight())
                                : line.height();
    const qreal laidHeight = layout->position().y() + line.y() + rowHeight;
    const qreal laidCharacters = last.position() + last.length();
    return int(std::ceil(laidHeight * doc->characterCount() / laidCharacters));
}

bool EditorContentField::isBackgroundLayoutTick(QObject* layout, QEvent* event) const {
    if (event->type() != QEvent::Timer || layout != document()->documentLayout() || isLaidOut())
        return false;
    // The layout's other timer (a zero one) announces the document's new size: it goes through.
    const int id = static_cast<QTimerEvent*>(event)->timerId();
    auto* dispatcher = QAbstractEventDispatcher::instance(layout->thread());
    if (!dispatcher)
        return false;
    const auto timers = dispatcher->registeredTimers(layout);
    return std::any_of(timers.cbegin(), timers.cend(),
                       [id](const QAbstractEventDispatcher::TimerInfo& timer) {
                           return timer.timerId == id && timer.interval > 0;
                       });
}

bool EditorContentField::layOutStep() {
    // Asking for a block's place lays the text out up to it, in Qt's smallest steps.
    QElapsedTimer clock;
    clock.start();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int end = document()->characterCount() - 1;
    const QTextBlock first = lastLaidOutBlock();
    const int start = first.isValid() ? first.position() + first.length() : 0;
    int from = -1;
    while (!isLaidOut() && clock.elapsed() < layoutStepMs) {
        const QTextBlock last = lastLaidOutBlock();
        const int next = last.isValid() ? last.position() + last.length() : 0;
        if (next <= from)
            break;
        from = next;
        layout->blockBoundingRect(document()->findBlock(std::min(end, from + layoutStepCharacters)));
    }
    const QTextBlock last = lastLaidOutBlock();
    return isLaidOut() || (last.isValid() && last.position() + last.length() > start);
}

bool EditorContentField::eventFilter(QObject* watched, QEvent* event) {
    if (isBackgroundLayoutTick(watched, event)) {
        // A long text just shown is painted before the rest of it is laid out: Qt's tick comes
        // 10 ms after the text was set, often before the window's paint. A field that is not
        // shown, or a paint that does not come, does not hold the layout back.
        if (firstPaintDue_ && isVisible() && sinceShownWhole_.elapsed() < firstPaintWaitMs)
            return true;
        // Should Qt lay out no further this way, its own step goes on.
        if (layOutStep())
            return true;
    }
    return QTextEdit::eventFilter(watched, event);
}

void EditorContentField::updateHeight() {
    if (awaitingLayout_ && isLaidOut()) {
        awaitingLayout_ = false;
        HeapRelease::releaseSoon();
    }
    const int h = contentHeight() + 3;
    if (h == lastHeight_)
        return;
    lastHeight_ = h;
    updateGeometry();
    Q_EMIT heightChanged();
}

QSize EditorContentField::sizeHint() const {
    return {QTextEdit::sizeHint().width(), contentHeight() + 3};
}

QSize EditorContentField::minimumSizeHint() const {
    return {0, contentHeight() + 3};
}

void EditorContentField::keyPressEvent(QKeyEvent* event) {
    // A printable character without Ctrl, Alt or Meta is typing: no shortcut below can match it,
    // and each match looks the key up in the platform's bindings.
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.front().isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing) {
        const int revision = document()->revision();
        QTextEdit::keyPressEvent(event);
        if (document()->revision() != revision)
            Q_EMIT editLaidOut();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        Q_EMIT undoRequested();
        return;
    }
    if (event->matches(QKeySequence::Redo) ||
        (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        Q_EMIT redoRequested();
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->accept();
        return;
    }
    if (!multiLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    const int revision = document()->revision();
    const QTextCursor before = textCursor();
    const bool nextPage = event->matches(QKeySequence::MoveToNextPage);
    const bool selectNextPage = event->matches(QKeySequence::SelectNextPage);
    const bool previousPage = event->matches(QKeySequence::MoveToPreviousPage);
    const bool selectPreviousPage = event->matches(QKeySequence::SelectPreviousPage);
    if ((nextPage || selectNextPage || previousPage || selectPreviousPage) &&
        movePage(nextPage || selectNextPage, selectNextPage || selectPreviousPage))
        event->accept();
    else
        QTextEdit::keyPressEvent(event);
    // A key that moves the caret shows it, also when it was already where the key leads.
    const QTextCursor after = textCursor();
    const bool moved = after.position() != before.position() || after.anchor() != before.anchor();
    if (document()->revision() == revision && (moved || isNavigationKey(event->key())))
        Q_EMIT caretNavigated();
    else if (document()->revision() != revision)
        Q_EMIT editLaidOut();
}

bool EditorContentField::movePage(bool down, bool select) {
    const int page = viewport()->visibleRegion().boundingRect().height();
    if (page <= 0)
        return false;
    QTextCursor c = textCursor();
    const QTextCursor::MoveMode mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const int startY = cursorRect(c).top();
    while (std::abs(cursorRect(c).top() - startY) < page &&
           c.movePosition(down ? QTextCursor::Down : QTextCursor::Up, mode)) {
    }
    setTextCursor(c);
    return true;
}

void EditorContentField::inputMethodEvent(QInputMethodEvent* event) {
    inputMethodCommit_ = !event->commitString().isEmpty();
    const int revision = document()->revision();
    QTextEdit::inputMethodEvent(event);
    inputMethodCommit_ = false;
    if (document()->revision() != revision)
        Q_EMIT editLaidOut();
}

void EditorContentField::insertFromMimeData(const QMimeData* source) {
    // Plain text only; a single-line field takes the first line.
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    if (!multiLine_)
        text = text.section(QLatin1Char('\n'), 0, 0);
    if (multiLine_ && text.size() > wholeTextThreshold) {
        pasteWholeText(text);
        return;
    }
    textCursor().insertText(text);
}

void EditorContentField::pasteWholeText(const QString& text) {
    // Inserted through a cursor, Qt would lay out all of the pasted text before the next paint.
    // The model takes the edit directly and the document is rebuilt in one step; the loading
    // layer covers the time until the caret's page is laid out.
    const bool focused = hasFocus();
    HUDUtil::showLoading();
    if (QWidget* top = window())
        top->repaint();
    const QTextCursor cursor = textCursor();
    const TextEditingValue oldValue = model_->value();
    const int from = toModel(cursor.selectionStart());
    const int to = toModel(cursor.selectionEnd());
    // What the document would have stored: every line break becomes "\n".
    const QString inserted = plainFromDocument(documentText(text));
    TextEditingValue newValue;
    newValue.text = oldValue.text.left(from) + inserted + oldValue.text.mid(to);
    newValue.selection = TextSelection::collapsed(int(from + inserted.size()));
    const TextSelection caret = newValue.selection;
    hasCarriageReturn_ = newValue.text.contains(u'\r');
    storeUserEdit(oldValue, std::move(newValue));
    // The formatter or a listener may have changed the text again: show what the model holds.
    showWholeText(documentText(model_->text()));
    const bool wasGuarded = guard_;
    guard_ = true;
    QTextCursor c(document());
    c.setPosition(toDocument(std::min<int>(caret.baseOffset, int(model_->text().size()))));
    setTextCursor(c);
    guard_ = wasGuarded;
    onCursorMoved();
    HUDUtil::dismiss();
    // The loading layer took the keyboard: the author goes on typing after the pasted text.
    if (focused)
        setFocus(Qt::OtherFocusReason);
}

void EditorContentField::showEvent(QShowEvent* event) {
    QTextEdit::showEvent(event);
    refreshHighlights();
}

void EditorContentField::resizeEvent(QResizeEvent* event) {
    if (multiLine_ && event->oldSize().width() != event->size().width() &&
        document()->characterCount() > wholeTextThreshold) {
        // QTextEdit lays out everything down to the bottom of its viewport when the width
        // changes, and this field's viewport is as tall as the text. The new width alone lets Qt
        // lay out what is painted first and the rest in the background.
        document()->setPageSize(QSizeF(viewport()->width(), -1));
        remeasureShades();
        refreshHighlights();
        return;
    }
    QTextEdit::resizeEvent(event);
    remeasureShades();
    refreshHighlights();
}

void EditorContentField::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void EditorContentField::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}
