/*
 * Paints the avatar as a circle filled by the user's picture or, until one is there, the logo. A
 * CachedImage child loads the picture, and its signal triggers the repaint.
 */
#include "pages/main/widgets/avatar_view.h"

#include "appearance/theme_util.h"
#include "widget/cached_image.h"

#include <QPainter>
#include <QPainterPath>

AvatarView::AvatarView(QWidget* parent)
    : MouseHover(parent)
    , image_(new CachedImage(QString(), this))
    , logo_(QStringLiteral(":/assets/images/common/logo.png")) {
    setFixedSize(65, 65);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("头像"));
    // The child stays hidden: it only loads and holds the picture, which paintEvent() draws
    // itself.
    image_->hide();
    connect(image_, &CachedImage::imageLoaded, this, qOverload<>(&QWidget::update));
}

void AvatarView::setPath(const QString& path) {
    // An unchanged address is not set again, since refreshes pass the same one repeatedly.
    if (path != image_->path())
        image_->setPath(path);
    update();
}

void AvatarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.setClipPath(circle);
    p.fillPath(circle, ThemeUtil::containerColor());
    const QImage image = image_->hasImage() ? image_->image() : logo_;
    if (image.isNull())
        return;
    // Fills the circle without distortion: a 200 x 100 picture becomes 130 x 65, is drawn from x =
    // -32.5, and the clip cuts off both sides.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled),
                image);
}
