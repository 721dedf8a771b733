/*
 * Draws one toast as white text on a rounded translucent box and fades it through an opacity
 * effect. present() wraps the text, places and shows the widget, then fades it in. leave() only
 * fades it out; the widget stays shown, with its text, until finish() hides it and clears both
 * strings.
 */
#include "widget/overlay/toast_view.h"

#include "base/text_util.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {
constexpr int kPaddingH = 16;
constexpr int kPaddingV = 10;
constexpr int kBottomMargin = 60;
constexpr int kMaxWidth = 320;
} // namespace

ToastView::ToastView(QWidget* parent)
    : QWidget(parent)
    , effect_(new QGraphicsOpacityEffect(this))
    , animation_(new QPropertyAnimation(effect_, "opacity", this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    effect_->setOpacity(0);
    setGraphicsEffect(effect_);
    hide();
}

void ToastView::present(const QString& text, int fadeMs) {
    text_ = text;
    // Wraps at 320 - 2 * 16 = 288 px, the same width reposition() measures with.
    shown_ = TextUtil::wrapLines(text, font(), kMaxWidth - 2 * kPaddingH, maxLines, [](QString line) {
                 return line;
             }).join(QLatin1Char('\n'));
    reposition();
    show();
    raise();
    fade(1.0, fadeMs);
}

void ToastView::leave(int fadeMs) {
    fade(0.0, fadeMs);
}

void ToastView::finish() {
    // Stopped first, or a running fade would go on writing the opacity after the reset.
    animation_->stop();
    effect_->setOpacity(0);
    text_.clear();
    shown_.clear();
    hide();
}

void ToastView::fade(qreal to, int ms) {
    animation_->stop();
    if (ms <= 0) {
        effect_->setOpacity(to);
        return;
    }
    animation_->setDuration(ms);
    // Starting from the present opacity lets a fade that interrupts another go on without a jump.
    animation_->setStartValue(effect_->opacity());
    animation_->setEndValue(to);
    animation_->start();
}

void ToastView::reposition() {
    if (!parentWidget())
        return;
    const QFontMetrics fm(font());
    // The tall rectangle only gives the text room to wrap; the box follows the measured size, so
    // 100 by 17 px of text gives 132 by 37.
    const QRect textRect = fm.boundingRect(QRect(0, 0, kMaxWidth - 2 * kPaddingH, 10000),
                                           Qt::TextWordWrap | Qt::AlignCenter, shown_);
    const QSize size(textRect.width() + 2 * kPaddingH, textRect.height() + 2 * kPaddingV);
    const QRect area = parentWidget()->rect();
    // In a parent 600 px high bottom() is 599, so a 37 px box starts at 599 - 60 - 37 = 502.
    setGeometry(area.center().x() - size.width() / 2, area.bottom() - kBottomMargin - size.height(),
                size.width(), size.height());
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(path, QColor::fromRgba(0xCC000000));
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV),
               Qt::TextWordWrap | Qt::AlignCenter, shown_);
}
