#include "widget/empty_data_placeholder.h"

#include "appearance/theme_util.h"

#include <QPainter>

EmptyDataPlaceholder::EmptyDataPlaceholder(const QString& message, QWidget* parent)
    : QWidget(parent)
    , message_(message)
    , picture_(QStringLiteral(":/assets/images/common/empty_placeholder.png")) {
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
}

qreal EmptyDataPlaceholder::pictureOpacity() {
    return ThemeUtil::isDarkMode() ? 0.55 : 1.0;
}

QSize EmptyDataPlaceholder::sizeHint() const {
    const int pictureHeight =
        picture_.isNull() ? 0 : pictureWidth * picture_.height() / std::max(1, picture_.width());
    return {pictureWidth, pictureHeight + 10 + fontMetrics().height()};
}

void EmptyDataPlaceholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize hint = sizeHint();
    const int top = (height() - hint.height()) / 2;
    int y = top;
    if (!picture_.isNull()) {
        const int h = pictureWidth * picture_.height() / std::max(1, picture_.width());
        p.setOpacity(pictureOpacity());
        p.drawImage(QRect((width() - pictureWidth) / 2, y, pictureWidth, h), picture_);
        p.setOpacity(1.0);
        y += h + 10;
    }
    p.setPen(ThemeUtil::subtitleColor());
    p.drawText(QRect(0, y, width(), fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop, message_);
}
