/*
 * Paints a dark rounded card with a turning quarter arc above one line of text. An endless
 * animation sets the angle and asks for a repaint at each step.
 */
#include "widget/overlay/loading_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

LoadingView::LoadingView(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , spin_(new QVariantAnimation(this)) {
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    spin_->setStartValue(0);
    spin_->setEndValue(360);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toInt();
        update();
    });
    spin_->start();
}

void LoadingView::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

QSize LoadingView::sizeHint() const {
    // Leaves 20 on each side of the text, but is at least 110 wide: a text of 60 gives 110, one of
    // 100 gives 140.
    const int textWidth = fontMetrics().horizontalAdvance(text_);
    return {std::max(110, textWidth + 40), 100};
}

void LoadingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(card, QColor::fromRgba(0xE6303030));
    const QRectF arc(width() / 2.0 - 14, 20, 28, 28);
    p.setPen(QPen(QColor::fromRgba(0x40FFFFFF), 3));
    p.drawEllipse(arc);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt takes sixteenths of a degree, counted anticlockwise, so the minus sign turns the arc
    // clockwise: at 90 it starts at -1440.
    p.drawArc(arc, -angle_ * 16, 90 * 16);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 60, width(), 24), Qt::AlignCenter, text_);
}
