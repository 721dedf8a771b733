/*
 * Paints the lobby's cards from a room entity. A head of 90 px carries the room's texts and a
 * strip of 40 px below it carries the members or the user's seat. The outer card paints the
 * rounded ground and the strip, while head, avatars and button are child widgets on top; head and
 * avatars let the mouse through, so a tap on them reaches the card. The room's state comes from
 * the static helpers of SpellingPageLogic. Heads have a fixed height only, so both cards pass
 * their width on in resizeEvent().
 */
#include "pages/spelling/widgets/spelling_room_card.h"

#include "appearance/theme_util.h"
#include "base/string_util.h"
#include "base/text_util.h"
#include "pages/spelling/logics/spelling_page_logic.h"
#include "pages/spelling/logics/spelling_text.h"
#include "widget/cached_image.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr QRgb blue = ThemeUtil::primaryColor;
constexpr QRgb grey = 0xFF9AA3AE;
constexpr int stripHeight = 40;
constexpr int avatarSize = 20;
constexpr int avatarStep = 15;
// The head: the mode badge, then the texts; the bottom line's top, height and gaps.
constexpr QRect infoLineBox{0, 62, 0, 18};
// Only left and right are used: the texts start at 15 + 50 + 10 = 75.
constexpr QMargins badgeBox{15, 0, 10, 0}; // left edge, then the gap after its 50 px
constexpr int badgeWidth = 50;
constexpr int infoGap = 6;

// A card's whole outline: rounded 8 px.
QPainterPath cardPath(const QRectF& box) {
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    return path;
}

// Fills the whole card, not just the strip; the head widget then covers the upper 90 px, and the
// rounded bottom corners stay visible.
void paintStrip(QPainter& p, const QRect& card) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(cardPath(card), ThemeUtil::containerColor());
}

// A 26 px button with a blue rim and blue text.
class OutlinedButton : public MouseHover {
public:
    explicit OutlinedButton(const QString& text)
        : text_(text) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        // Must come before the size is computed, since the width is measured in this font, plus 12
        // px on either side.
        setFont(pixelFont(font(), 12));
        setFixedSize(fontMetrics().horizontalAdvance(text) + 24, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the 1 px rim inside the widget, where it would otherwise be
        // clipped. A radius of 13 on a height of 26 gives round ends.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
        p.setPen(QPen(QColor::fromRgba(blue), 1));
        p.drawPath(path);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};
} // namespace

SpellingRoomHead::SpellingRoomHead(const RoomEntity& room, QWidget* parent)
    : QWidget(parent)
    , room_(room) {
    setFixedHeight(headHeight);
    // The head covers most of the card, so it must not swallow the clicks meant for its parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpellingRoomHead::setRoom(const RoomEntity& room) {
    room_ = room;
    update();
}

// The order is a contract: paintEvent() reads entries 0 to 2 (mode, name, remark) and infoLine()
// reads 3 to 5 (number, target, status). Insert or move an entry only together with those indices.
QStringList SpellingRoomHead::texts() const {
    // A missing mode counts as the time mode, here and for the badge's icon.
    const bool words = room_.mode.value_or(QString()) == QLatin1String("1");
    return {words ? QStringLiteral("字数模式") : QStringLiteral("时长模式"),
            StringUtil::cut(room_.name.value_or(QString()), SpellingText::maxLineLength),
            StringUtil::cut(room_.remark.value_or(QString()), SpellingText::maxLineLength),
            QStringLiteral("房间号:") + QString::number(room_.id.value_or(0)),
            SpellingPageLogic::targetText(room_),
            SpellingPageLogic::statusText(room_)};
}

// Shared by infoLine() and paintEvent(), so that the boxes are measured in the font they are drawn
// in.
QFont SpellingRoomHead::infoFont(const QFont& base) {
    return pixelFont(base, 12);
}

QRect SpellingRoomHead::textColumn() const {
    // A head 400 px wide gives a column from 75 with a width of 400 - 15 - 75 = 310. A very narrow
    // head gives width 0 rather than a negative one.
    const int left = badgeBox.left() + badgeWidth + badgeBox.right();
    return {left, 0, std::max(0, width() - 15 - left), height()};
}

// Space is given out by priority: the status first, then the number, and the target gets what is
// left. In a column of 310 with a status of 40, 264 px remain after the gap; a number of 90 then
// leaves 264 - 90 - 6 = 168 for the target.
SpellingRoomHead::InfoLine SpellingRoomHead::infoLine() const {
    const QStringList t = texts();
    const QFont info = infoFont(font());
    const QFontMetrics fm(info);
    const QRect column = textColumn();
    InfoLine line;
    line.status = t[5];
    const int statusWidth = std::min(column.width(), TextUtil::fullWidth(line.status, info));
    // QRect::right() is the last pixel inside, hence the + 1: a column from 75 with width 310 has
    // right() 384, so a status of 40 starts at 345.
    line.statusBox =
        QRect(column.right() + 1 - statusWidth, infoLineBox.top(), statusWidth, infoLineBox.height());
    // What is left of the status, less the gap before it.
    const int room = std::max(0, column.width() - (statusWidth > 0 ? statusWidth + infoGap : 0));
    line.number = fm.elidedText(t[3], Qt::ElideRight, room);
    const int numberWidth = std::min(room, TextUtil::fullWidth(line.number, info));
    line.numberBox = QRect(column.left(), infoLineBox.top(), numberWidth, infoLineBox.height());
    const int targetRoom = std::max(0, room - numberWidth - infoGap);
    line.target = fm.elidedText(t[4], Qt::ElideRight, targetRoom);
    // An ellipsis with no text before it says nothing, so the target is dropped altogether.
    if (line.target == QStringLiteral("…"))
        line.target.clear();
    const int targetWidth = std::min(targetRoom, TextUtil::fullWidth(line.target, info));
    line.targetBox =
        QRect(column.left() + numberWidth + infoGap, infoLineBox.top(), targetWidth, infoLineBox.height());
    return line;
}

void SpellingRoomHead::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ground = QColor::fromRgba(SpellingPageLogic::isWaiting(room_) ? blue : grey);
    // Rounded at the top only: the strip below closes the card. The two shapes overlap, so the
    // path fills by winding (an even-odd fill would leave the overlap empty).
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(rect()), 8, 8);
    // Squares off the bottom corners: 10 px is more than the corner radius of 8.
    path.addRect(QRectF(0, height() - 10, width(), 10));
    p.fillPath(path.simplified(), ground);

    const QStringList t = texts();
    const QColor white(Qt::white);
    // The mode badge.
    const QRect badge(badgeBox.left(), 14, badgeWidth, height() - 28);
    QColor badgeGround = white;
    badgeGround.setAlphaF(0.18f);
    QPainterPath badgePath;
    badgePath.addRoundedRect(QRectF(badge), 6, 6);
    p.fillPath(badgePath, badgeGround);
    const bool words = room_.mode.value_or(QString()) == QLatin1String("1");
    // Rendered at 24 px for the screen's pixel ratio; a null image is skipped and the badge keeps
    // its label.
    const QImage icon = SvgAssetWidget::render(words ? QStringLiteral("assets/svgs/spelling_numbers.svg")
                                                     : QStringLiteral("assets/svgs/spelling_alarm.svg"),
                                               24, white, devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QPointF(badge.center().x() - 11.5, badge.top() + 10), icon);
    p.setFont(pixelFont(font(), 11));
    p.setPen(white);
    p.drawText(QRect(badge.left(), badge.top() + 38, badge.width(), 16), Qt::AlignCenter, t[0]);

    // The texts on the right.
    const QRect column = textColumn();
    const int left = column.left();
    const int textWidth = column.width();
    const bool locked = SpellingPageLogic::hasPassword(room_);
    p.setFont(pixelFont(font(), 15, QFont::Medium));
    // Room for the 5 px gap and the 14 px lock, taken from the name before it is elided so that
    // the lock still fits behind a long name.
    const int lockRoom = locked ? 20 : 0;
    const QString name = p.fontMetrics().elidedText(t[1], Qt::ElideRight, std::max(0, textWidth - lockRoom));
    const QRect nameBox(left, 12, textWidth, 22);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (locked) {
        const QImage lock = SvgAssetWidget::render(QStringLiteral("assets/svgs/spelling_lock.svg"), 14, white,
                                                   devicePixelRatioF());
        // The lock's position is measured with the name's font, so this has to run before the
        // painter switches to the 12 px font.
        if (!lock.isNull())
            p.drawImage(QPointF(left + p.fontMetrics().horizontalAdvance(name) + 5, nameBox.center().y() - 7),
                        lock);
    }
    p.setFont(pixelFont(font(), 12));
    p.drawText(QRect(left, 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(t[2], Qt::ElideRight, textWidth));
    QColor rule = white;
    rule.setAlphaF(0.35f);
    p.fillRect(QRectF(left, 58.5, textWidth, 0.8), rule);
    const InfoLine line = infoLine();
    p.setFont(infoFont(font()));
    p.drawText(line.numberBox, Qt::AlignLeft | Qt::AlignVCenter, line.number);
    p.drawText(line.targetBox, Qt::AlignLeft | Qt::AlignVCenter, line.target);
    p.drawText(line.statusBox, Qt::AlignRight | Qt::AlignVCenter, line.status);
}

SpellingAvatarStack::SpellingAvatarStack(const QList<RoomUserEntity>& members, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (const RoomUserEntity& member : members) {
        // The images are hidden children that only load and hold the pictures; paintEvent() draws
        // them itself, and a finished load triggers a repaint.
        auto* image = new CachedImage(member.userAvatar.value_or(QString()), this);
        image->hide();
        connect(image, &CachedImage::imageLoaded, this, qOverload<>(&QWidget::update));
        images_ << image;
    }
    const int n = int(images_.size());
    // Neighbours overlap by 5 px: 3 avatars take 60 - 2 * 5 = 50. Zero is handled apart because
    // the formula would give 5 for it.
    setFixedSize(n == 0 ? 0 : n * avatarSize - (n - 1) * (avatarSize - avatarStep), avatarSize);
}

void SpellingAvatarStack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Last first, so that the first in join order ends on top.
    for (int i = int(images_.size()) - 1; i >= 0; --i) {
        const QRectF box(i * avatarStep, 0, avatarSize, avatarSize);
        QPainterPath circle;
        circle.addEllipse(box);
        // The white disc stays visible as a 1 px rim around the smaller picture and separates
        // overlapping avatars.
        p.fillPath(circle, Qt::white);
        const QRectF inner = box.adjusted(1, 1, -1, -1);
        QPainterPath innerCircle;
        innerCircle.addEllipse(inner);
        const QImage image = images_[i]->image();
        if (image.isNull()) {
            p.fillPath(innerCircle, ThemeUtil::placeholderColor());
            continue;
        }
        // Keeps the clip to this one avatar; without the restore it would also cut off those drawn
        // next.
        p.save();
        p.setClipPath(innerCircle);
        // Fills the circle without distortion: a 40 x 20 picture becomes 36 x 18 in the 18 px
        // circle, is centred, and loses its sides to the clip.
        const QSizeF size = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(inner.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
        p.restore();
    }
}

SpellingRoomCard::SpellingRoomCard(const RoomEntity& room, QWidget* parent)
    : MouseHover(parent)
    , room_(room) {
    setFixedHeight(cardHeight);
    const SpellingPageLogic::CardSummary summary = SpellingPageLogic::cardSummary(room);
    summary_ = summary.text;
    auto* head = new SpellingRoomHead(room, this);
    head->move(0, 0);
    auto* avatars = new SpellingAvatarStack(summary.members, this);
    // Centred in the strip: 90 + (40 - 20) / 2 = 100.
    avatars->move(15, SpellingRoomHead::headHeight + (stripHeight - avatarSize) / 2);
    setAccessibleName(StringUtil::cut(room.name.value_or(QString()), SpellingText::maxLineLength));
    if (takesTaps())
        setCursor(Qt::PointingHandCursor);
}

bool SpellingRoomCard::takesTaps() const {
    // The same test colours the head blue, so the colour, the cursor and the join label agree on
    // whether a tap works.
    return SpellingPageLogic::isWaiting(room_);
}

void SpellingRoomCard::resizeEvent(QResizeEvent* event) {
    MouseHover::resizeEvent(event);
    if (auto* head = findChild<SpellingRoomHead*>())
        head->setFixedWidth(width());
}

void SpellingRoomCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStrip(p, rect());
    const auto* avatars = findChild<SpellingAvatarStack*>();
    // The summary follows the avatars: with 3 of them it starts at 15 + 50 + 8 = 73, with none at
    // 15.
    const int textLeft = 15 + (avatars && avatars->count() > 0 ? avatars->width() + 8 : 0);
    const QRect strip(0, SpellingRoomHead::headHeight, width(), stripHeight);
    p.setFont(pixelFont(font(), 12));
    int textRight = strip.right() - 15;
    if (takesTaps()) {
        p.setPen(QColor::fromRgba(blue));
        const QString join = QStringLiteral("+ 加入");
        p.drawText(strip.adjusted(0, 0, -15, 0), Qt::AlignRight | Qt::AlignVCenter, join);
        // Ends the summary 10 px before the join label, so a long summary is elided instead of
        // running into it.
        textRight -= p.fontMetrics().horizontalAdvance(join) + 10;
    }
    p.setPen(ThemeUtil::subtitleColor());
    const QRect text(textLeft, strip.top(), std::max(0, textRight - textLeft), strip.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(summary_, Qt::ElideRight, text.width()));
}

SpellingOwnRoomCard::SpellingOwnRoomCard(const RoomEntity& room, qint64 userId, const QString& deviceUuid,
                                         std::function<void()> enter, QWidget* parent)
    : QWidget(parent)
    , head_(new SpellingRoomHead(room, this))
    , enter_(std::move(enter)) {
    head_->move(0, 0);
    // Also creates the button and sets the height, so a new card and an updated one take the same
    // path.
    setRoom(room, userId, deviceUuid);
}

// Brings head, online text, button and height in line with the report. Without a seat the online
// text is empty and the card shrinks to its head.
void SpellingOwnRoomCard::setRoom(const RoomEntity& room, qint64 userId, const QString& deviceUuid) {
    head_->setRoom(room);
    const auto seat = SpellingPageLogic::ownSeat(room, userId, deviceUuid);
    online_ = seat ? QStringLiteral("在线: ") + seat->online : QString();
    const QString buttonText = seat ? seat->button : QString();
    // A button's size is fixed from its label when it is made, so a new label needs a new button,
    // while an unchanged one keeps its button across reports. deleteLater() lets a tap handler
    // that led here finish before its button is destroyed.
    if (buttonText != buttonText_ && button_) {
        button_->deleteLater();
        button_ = nullptr;
    }
    buttonText_ = buttonText;
    if (seat && !button_) {
        button_ = new OutlinedButton(seat->button);
        button_->setParent(this);
        // Reads `enter_` at the time of the tap; an empty function is ignored.
        button_->setOnTap([this](QWidget*, QPoint) {
            if (enter_)
                enter_();
        });
        button_->show();
    }
    // 130 px with a seat, 90 without. This also sets the minimum height that sizeHint() returns.
    setFixedHeight(SpellingRoomHead::headHeight + (seat ? stripHeight : 0));
    // A button made just now has no position yet, and a resize event may not follow.
    placeButton();
    update();
}

void SpellingOwnRoomCard::placeButton() {
    // The right edge stays 15 px from the card's, and a 26 px button sits at 90 + (40 - 26) / 2 =
    // 97.
    if (button_)
        button_->move(width() - 15 - button_->width(),
                      SpellingRoomHead::headHeight + (stripHeight - button_->height()) / 2);
}

void SpellingOwnRoomCard::resizeEvent(QResizeEvent*) {
    head_->setFixedWidth(width());
    placeButton();
}

void SpellingOwnRoomCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStrip(p, rect());
    if (!button_)
        return;
    const QRect strip(0, SpellingRoomHead::headHeight, width(), stripHeight);
    p.setFont(pixelFont(font(), 12));
    p.setPen(ThemeUtil::subtitleColor());
    // The text keeps 15 px on the left and, on the right, the button, its margin and a gap of 15.
    // A card of 400 with a button of 60 leaves 400 - 45 - 60 = 295, the same width the text is
    // elided to.
    p.drawText(strip.adjusted(15, 0, -30 - button_->width(), 0), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(online_, Qt::ElideRight,
                                          std::max(0, strip.width() - 45 - button_->width())));
}
