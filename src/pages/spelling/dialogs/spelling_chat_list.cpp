/*
 * Paints a chat as a column of row widgets, each holding one message bubble or one centred notice.
 * A row lays out its text for a given width and keeps the result, so painting only draws what
 * layOut prepared. The list places rows from the top: bottom_ is where the next row will go, one
 * spacing below the last. Appending and removing touch positions only, and a change of width is
 * what makes all rows lay out again. Each of these paths ends in setContentHeight, which fits the
 * list to its rows.
 */
#include "pages/spelling/dialogs/spelling_chat_list.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "widget/cached_image.h"
#include "widget/pixel_font.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextOption>

#include <cmath>

namespace {
// A bubble keeps this many lines; a line of breaks must not make a row taller than the window.
constexpr int maxLines = 30;
constexpr QMarginsF bubblePadding{10, 7, 10, 7};
constexpr QMarginsF noticePadding{8, 3, 8, 3};

QColor bubbleBlue() {
    QColor c = accentColor();
    // 102 of 255 is 40 % opacity, so the ground shows through the bubble.
    c.setAlpha(102);
    return c;
}

// Lays `text` out in lines of at most `width`; returns the widest line and the height.
QSizeF layLines(QTextLayout& layout, qreal width) {
    // Starting a layout discards the lines of an earlier one, so layText can call this repeatedly
    // on the same object.
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        // An invalid line means that the text is used up.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

// Sets the text (line breaks as breaks) and lays it out, keeping at most maxLines lines (the last
// one then ends in "…"). With `fit` the lines are laid out again as wide as the widest, so that a
// centred text centres within its own box.
QSizeF layText(QTextLayout& layout, QString text, const QFont& font, qreal width, Qt::Alignment align,
               bool fit) {
    // The pair has to go first: replaced one by one, "\r\n" would give two breaks. QTextLayout
    // breaks a line at the separator character, not at "\n".
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(font);
    layout.setTextOption(option);
    layout.setText(text);
    QSizeF size = layLines(layout, width);
    if (layout.lineCount() > maxLines) {
        const QTextLine last = layout.lineAt(maxLines - 1);
        // The last kept line gives up its final character to make room for the ellipsis. If it
        // starts at 580 and is 20 long, the first 599 characters stay and "…" follows.
        const int end = std::max(0, last.textStart() + last.textLength() - 1);
        layout.setText(text.left(end) + QStringLiteral("…"));
        size = layLines(layout, width);
    }
    if (fit)
        size = layLines(layout, std::max<qreal>(1, std::ceil(size.width())));
    return size;
}
} // namespace

namespace {
// The chat is painted: to assistive tools the list is a list and each row an item of it, named by
// what it says.
QAccessibleInterface* chatAccessible(const QString& className, QObject* object) {
    // Qt offers the factory other objects too; null leaves them to their usual interface.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("SpellingChatRow"))
        return new QAccessibleWidget(widget, QAccessible::ListItem);
    if (className == QLatin1String("SpellingChatList"))
        return new QAccessibleWidget(widget, QAccessible::List);
    return nullptr;
}
} // namespace

// A notice has no speaker, so its content stands alone.
QString SpellingChatLine::spoken() const {
    return notice ? content : sender + QStringLiteral("：") + content;
}

SpellingChatRow::SpellingChatRow(const SpellingChatLine& line, QWidget* parent)
    : QWidget(parent)
    , line_(line) {
    setAccessibleName(line_.spoken());
    // A notice leaves avatar_ null, which resizeEvent checks for.
    if (!line_.notice) {
        avatar_ = new CachedImage(line_.avatar, this);
        avatar_->setImageSize(avatarSize - 2, avatarSize - 2);
        // Lets clicks on the picture reach the row.
        avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Own messages have the avatar at the right edge, the others at the left; layOut mirrors the
// bubble to match.
QRect SpellingChatRow::avatarRect() const {
    const int x = line_.own ? width() - nearMargin - avatarSize : nearMargin;
    return {x, 0, avatarSize, avatarSize};
}

// Text is laid out only when the width differs from the last one. The list asks for the height
// before it sets the geometry, so the resize that follows finds the work done.
int SpellingChatRow::heightAt(int width) {
    if (width != laidWidth_)
        layOut(width);
    return height_;
}

void SpellingChatRow::layOut(int width) {
    laidWidth_ = width;
    ++layouts_;
    if (line_.notice) {
        const qreal room =
            std::max(1, width - 2 * noticeMargin) - noticePadding.left() - noticePadding.right();
        const QSizeF text = layText(text_, line_.content, pixelFont(font(), 11, QFont::DemiBold), room,
                                    Qt::AlignHCenter, true);
        // A text 60.2 wide and 15 high gives a box of 61 + 16 = 77 by 15 + 6 = 21; in a row 300
        // wide it starts at x = 111.5.
        const QSizeF box(std::ceil(text.width()) + noticePadding.left() + noticePadding.right(),
                         std::ceil(text.height()) + noticePadding.top() + noticePadding.bottom());
        bubble_ = QRectF(QPointF((width - box.width()) / 2, 0), box);
        height_ = int(std::ceil(box.height()));
        return;
    }
    const QFontMetrics names(pixelFont(font(), 11, QFont::Medium));
    // The space left beside the avatar, shared by name and bubble; the floor of 20 leaves the text
    // room of 0, not less, in a very narrow row.
    const int column = std::max(20, width - nearMargin - farMargin - avatarSize - avatarGap);
    drawnSender_ = names.elidedText(line_.sender, Qt::ElideRight, column);
    const qreal room = column - bubblePadding.left() - bubblePadding.right();
    const QSizeF text = layText(text_, line_.content, pixelFont(font(), 13), room, Qt::AlignLeft, false);
    // The bubble shrinks to its text: with a column of 300 the text may take 280, and a widest
    // line of 100.3 gives 101 + 20 = 121.
    const qreal bubbleWidth =
        std::min<qreal>(column, std::ceil(text.width()) + bubblePadding.left() + bubblePadding.right());
    const qreal bubbleHeight = std::ceil(text.height()) + bubblePadding.top() + bubblePadding.bottom();
    const qreal top = names.height() + 3;
    if (line_.own) {
        // For an own message the right edge is fixed beside the avatar and the bubble grows to the
        // left. The name box spans the whole column, and painting aligns the name to that same
        // edge.
        const qreal right = width - nearMargin - avatarSize - avatarGap;
        bubble_ = QRectF(right - bubbleWidth, top, bubbleWidth, bubbleHeight);
        name_ = QRectF(right - column, 0, column, names.height());
    } else {
        const qreal left = nearMargin + avatarSize + avatarGap;
        bubble_ = QRectF(left, top, bubbleWidth, bubbleHeight);
        name_ = QRectF(left, 0, column, names.height());
    }
    // A one-line message may be lower than the avatar, which must still fit in the row.
    height_ = std::max(avatarSize, int(std::ceil(top + bubbleHeight)));
}

void SpellingChatRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() != laidWidth_)
        layOut(width());
    if (avatar_) {
        // Inside the 1 px ring the row draws.
        avatar_->setGeometry(avatarRect().adjusted(1, 1, -1, -1));
        // The mask cuts the square picture to a circle; it is in the avatar's own coordinates and
        // so starts at 0, 0.
        avatar_->setMask(QRegion(0, 0, avatarSize - 2, avatarSize - 2, QRegion::Ellipse));
    }
}

void SpellingChatRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = bubble_;
    if (line_.notice) {
        QPainterPath box;
        box.addRoundedRect(r, 5, 5);
        p.fillPath(box, QColor(128, 128, 128, 89));
        p.setPen(Qt::white);
        // The lines were laid out from 0, 0, so the padding is added when drawing, and it must be
        // the same that layOut counted into the box.
        text_.draw(&p, r.topLeft() + QPointF(noticePadding.left(), noticePadding.top()));
        return;
    }
    p.setFont(pixelFont(font(), 11, QFont::Medium));
    p.setPen(ThemeUtil::titleColor());
    p.drawText(name_, (line_.own ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, drawnSender_);

    // Rounded 10, but the top corner on the avatar's side is nearly square.
    const qreal tl = line_.own ? 10 : 2;
    // The corners are curves whose control point is the square corner itself, so a radius of 2
    // leaves it almost sharp.
    const qreal tr = line_.own ? 2 : 10;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - 10);
    path.quadTo(r.right(), r.bottom(), r.right() - 10, r.bottom());
    path.lineTo(r.left() + 10, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 10);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    p.fillPath(path, line_.own ? bubbleBlue() : ThemeUtil::pageBgColor());
    p.setPen(ThemeUtil::titleColor());
    text_.draw(&p, r.topLeft() + QPointF(bubblePadding.left(), bubblePadding.top()));

    p.setPen(QPen(ThemeUtil::containerSeparatorColor(), 1));
    p.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path; moved in by half a pixel, the ring fills just the
    // outermost pixel that the smaller avatar leaves free.
    p.drawEllipse(QRectF(avatarRect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

SpellingChatList::SpellingChatList(QWidget* parent)
    : QWidget(parent) {
    // The factory is registered for the whole process, so the static makes the first list install
    // it and later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(chatAccessible);
        return true;
    }();
    static_cast<void>(installed);
    setAutoFillBackground(false);
    setAccessibleName(accessibleListName);
}

QList<SpellingChatLine> SpellingChatList::lines() const {
    QList<SpellingChatLine> out;
    out.reserve(rows_.size());
    for (const auto* row : rows_)
        out << row->line();
    return out;
}

QSize SpellingChatList::sizeHint() const {
    return {width(), minimumHeight()};
}

void SpellingChatList::append(const SpellingChatLine& line) {
    auto* row = new SpellingChatRow(line, this);
    const int w = width();
    // The row is placed at full size before it is shown, and no other row has to move.
    row->setGeometry(0, bottom_, w, row->heightAt(w));
    row->show();
    rows_ << row;
    // QRect::bottom() is the last row of pixels inside, hence the + 1. At y = 100 with a height of
    // 40 it is 139, and the next row starts at 140 + spacing.
    bottom_ = row->geometry().bottom() + 1 + spacing;
    // The spacing after the last row is taken off again and the margin put in its place.
    setContentHeight(bottom_ - spacing + margin);
}

void SpellingChatList::removeFirst(int n) {
    // Asking for more rows than there are removes them all.
    n = std::min(n, count());
    if (n <= 0)
        return;
    // How far the first remaining row lies below the top margin. If margin were 10 and the rows
    // stood at 10, 60 and 110, removing two gives 100 and moves the third to 10. With none left,
    // bottom_ itself returns to margin.
    const int shift = (n < count() ? rows_[n]->y() : bottom_) - margin;
    for (int i = 0; i < n; ++i) {
        // Hidden now because the deletion waits for the event loop, and the remaining rows move
        // into this space at once.
        rows_[i]->hide();
        rows_[i]->deleteLater();
    }
    rows_.remove(0, n);
    // The rows left keep their layout; they only move up.
    for (auto* row : rows_)
        row->move(0, row->y() - shift);
    bottom_ -= shift;
    setContentHeight(rows_.isEmpty() ? 0 : bottom_ - spacing + margin);
}

void SpellingChatList::clear() {
    removeFirst(count());
}

void SpellingChatList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone moves nothing. This also keeps the resize made by setContentHeight
    // from starting another round of placing.
    if (width() != laidWidth_)
        placeAll();
}

void SpellingChatList::placeAll() {
    // Noted before any row is placed, since setContentHeight below may bring resizeEvent back in
    // here.
    laidWidth_ = width();
    int y = margin;
    for (auto* row : rows_) {
        row->setGeometry(0, y, width(), row->heightAt(width()));
        y += row->height() + spacing;
    }
    bottom_ = y;
    setContentHeight(rows_.isEmpty() ? 0 : bottom_ - spacing + margin);
}

void SpellingChatList::setContentHeight(int height) {
    // Only a real change is passed on to the surrounding layout.
    if (minimumHeight() != height) {
        setMinimumHeight(height);
        updateGeometry();
    }
    // A minimum that shrinks leaves the list as high as it was: it takes the height of what it
    // holds, or of the area that shows it, so that the end of the chat is its last row.
    const int fill = parentWidget() ? std::max(height, parentWidget()->height()) : height;
    // In a parent 500 high, content of 200 gives a list of 500 and content of 800 one of 800.
    if (this->height() != fill)
        resize(width(), fill);
}
