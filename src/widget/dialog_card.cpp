/*
 * Builds the dialog card as a column inside a margin left for its shadow: close cross, title,
 * content, buttons, in the order they are added. The frame-only constructor makes just the cross
 * row, and the titled one builds on it. The content margins and the buttons need the titled
 * constructor, which creates their layouts. Buttons and cross both close through closeDialogThen,
 * the cross with an empty callback.
 */
#include "widget/dialog_card.h"

#include "appearance/theme_util.h"
#include "widget/close_dialog_then.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

DialogButton::DialogButton(const QString& text, Kind kind, QWidget* parent)
    : MouseHover(parent)
    , text_(text)
    , kind_(kind) {
    // The text is painted by hand, so assistive technology needs it as a name.
    setAccessibleName(text);
    setFixedSize(76, 30);
    setFont(pixelSized(font(), 12));
}

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4); // not usable yet
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(path, kind_ == Kind::cancel ? ThemeUtil::subtitleColor() : ThemeUtil::titleColor());
    p.setPen(ThemeUtil::containerColor());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

DialogCloseCross::DialogCloseCross(QWidget* parent)
    : MouseHover(parent) {
    setAccessibleName(QStringLiteral("关闭"));
    setFixedSize(34, 34);
    setOnTap([](QWidget* self, QPoint) { closeDialogThen(self, {}); });
}

void DialogCloseCross::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isHovered())
        p.fillRect(rect(), ThemeUtil::pageBgColor());
    const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/close.svg"), 12,
                                               ThemeUtil::titleColor(), devicePixelRatioF());
    if (icon.isNull())
        return;
    // The image is measured in device pixels: 24 at a ratio of 2 is 12 logical, which puts it at
    // (34 - 12) / 2 = 11.
    const QSizeF logical = QSizeF(icon.size()) / icon.devicePixelRatio();
    p.drawImage(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), icon);
}

DialogCard::DialogCard(FrameOnly, QWidget* parent)
    : QWidget(parent)
    , frame_(new QVBoxLayout(this))
    , cross_(new DialogCloseCross) {
    // The card is drawn inside this margin, and the rings of its shadow fall into it.
    frame_->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    frame_->setSpacing(0);

    auto* crossRow = new QHBoxLayout;
    crossRow->setContentsMargins(0, 0, 0, 0);
    crossRow->addStretch();
    crossRow->addWidget(cross_);
    frame_->addLayout(crossRow);
}

DialogCard::DialogCard(const QString& title, QWidget* content, QWidget* parent)
    : DialogCard(FrameOnly{}, parent) {
    contentArea_ = content;
    // The limit is for the visible card, so the shadow room on both sides is added.
    setMaximumWidth(maxWidth + 2 * shadowMargin);
    addTitleRow(title);

    contentBox_ = new QVBoxLayout;
    contentBox_->setContentsMargins(30, 25, 30, 10);
    if (content)
        contentBox_->addWidget(content);
    frame_->addLayout(contentBox_);

    buttonRow_ = new QHBoxLayout;
    buttonRow_->setContentsMargins(0, 15, 20, 25);
    buttonRow_->setSpacing(0);
    // The leading stretch pushes the buttons to the right.
    buttonRow_->addStretch();
    frame_->addLayout(buttonRow_);
}

QHBoxLayout* DialogCard::addTitleRow(const QString& title) {
    auto* titleLabel = new ThemedLabel(title, 16, [] { return ThemeUtil::titleColor(); });
    titleLabel->setWeight(QFont::Medium);
    title_ = titleLabel;
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(30, 0, 0, 0);
    titleRow->addWidget(titleLabel);
    frame_->addLayout(titleRow);
    return titleRow;
}

// Swaps the title for another widget in the same place; without a header or a title nothing
// happens. title_ then points to the new widget, so a later call can replace that in turn.
void DialogCard::setHeader(QWidget* header) {
    if (!header || !title_)
        return;
    auto* row = title_->parentWidget() ? title_->parentWidget()->layout() : nullptr;
    if (!row)
        return;
    // The card's top layout is searched with its nested rows, which is how the title is found.
    // replaceWidget hands back the old layout item, which the caller must delete; the old widget
    // is deleted separately.
    if (auto* item = row->replaceWidget(title_, header))
        delete item;
    delete title_;
    title_ = header;
}

DialogButton* DialogCard::addButton(const QString& text, DialogButton::Kind kind,
                                    std::function<void()> callback) {
    // The gap goes before each button but the first, so two buttons take 76 + 10 + 76 = 162.
    if (!firstButton_)
        buttonRow_->addSpacing(10);
    firstButton_ = false;
    auto* button = new DialogButton(text, kind);
    button->setOnTap(
        [callback = std::move(callback)](QWidget* self, QPoint) { closeDialogThen(self, callback); });
    buttonRow_->addWidget(button);
    return button;
}

void DialogCard::setContentMargins(int left, int top, int right, int bottom) {
    contentBox_->setContentsMargins(left, top, right, bottom);
}

void DialogCard::setButtonRowMargins(int left, int top, int right, int bottom) {
    buttonRow_->setContentsMargins(left, top, right, bottom);
}

// Makes the next button count as a later one, so it gets the 10 px gap even when it is the first.
void DialogCard::addButtonGap() {
    firstButton_ = false;
}

QRect DialogCard::cardRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void DialogCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCardBackground(p, cardRect());
}

void DialogCard::paintCardBackground(QPainter& p, const QRectF& card) {
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow: spread 2.5 and a soft edge of about 8 px, drawn as fading rings.
    QColor shadow = ThemeUtil::containerShadowColor();
    const int alpha = shadow.alpha();
    constexpr int steps = 8;
    // Filled shapes from the largest to the smallest, so they pile up and darken towards the card.
    // The widest reaches 10.5 px beyond the card, and the corner radius grows with it to keep the
    // curves parallel.
    for (int i = steps; i >= 1; --i) {
        const qreal grow = 2.5 + i;
        // Integer steps: with an alpha of 90 the outermost ring gets 90 / 9 / 3 = 3 and the
        // innermost 720 / 9 / 3 = 26.
        shadow.setAlpha(alpha * (steps + 1 - i) / (steps + 1) / 3);
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-grow, -grow, grow, grow), 8 + grow, 8 + grow);
        p.fillPath(ring, shadow);
    }
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    p.fillPath(path, ThemeUtil::containerColor());
}
