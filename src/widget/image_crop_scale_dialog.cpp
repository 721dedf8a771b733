/*
 * Shows a picture under a fixed crop window and delivers the part below the window as PNG bytes.
 * show() builds the card and its view, and decoding starts through the callback given to
 * showDialog(). The slider and the two icons change zoom_ and offset_, while drags change offset_
 * alone; the work area reads both when it paints. capture() passes copies of them to a worker and
 * emits captured(), and the dialog closes only for a non-empty result.
 */
#include "widget/image_crop_scale_dialog.h"

#include "appearance/accent_color.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/image_adjust_util.h"
#include "base/image_util.h"
#include "base/scope_guard.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/image_crop_area.h"
#include "widget/image_crop_geometry.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/svg_asset_widget.h"
#include "widget/thin_slider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

// With the odd-even rule a point inside both the rectangle and the crop path counts twice and
// drops out of the clip, so only the surroundings are dimmed. restore() puts the caller's clip
// back; without it, anything drawn later inside the window would be cut away.
void ImageClipCoverPainter::paint(QPainter& painter, const QRectF& area, const QPainterPath& cropPath) {
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addPath(cropPath);
    outside.addRect(area);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(outside);
    painter.fillRect(area, QColor(0, 0, 0, 128));
    painter.restore();
}

// The 300 x 300 work area: the picture under the dimmed crop window, dragged with the pointer.
class CropScaleArea : public ImageCropArea {
public:
    explicit CropScaleArea(ImageCropScaleView* view)
        : ImageCropArea(view)
        , view_(view) {}

protected:
    // A 600 x 400 picture has the fitted size 450 x 300, so zoom 2 draws it 900 x 600 from offset_
    // and the clip cuts the rest. The cover is painted even before a picture is there.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setClipRect(rect());
        if (!view_->picture_.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(view_->offset_, view_->fitted_ * view_->zoom_), view_->picture_);
        }
        ImageClipCoverPainter::paint(p, QRectF(rect()), view_->cropPath_);
    }
    void dragStarted(QPointF at) override { view_->dragStart(at); }
    void dragMoved(QPointF at) override { view_->dragUpdate(at); }
    void dragEnded() override { view_->dragEnd(); }

private:
    ImageCropScaleView* view_;
};

namespace {
MouseHover* zoomIcon(const QString& asset) {
    auto* hover = new MouseHover;
    auto* icon = new SvgAssetWidget(
        asset, 18, [hover] { return hover->isHovered() ? accentColor() : ThemeUtil::titleColor(); });
    hover->setContent(icon);
    hover->setFixedSize(18, 18);
    hover->setCursor(Qt::PointingHandCursor);
    // The colour function asks for the hover state when it is called, so a hover change only has
    // to trigger a repaint.
    QObject::connect(hover, &MouseHover::hoverChanged, icon, qOverload<>(&QWidget::update));
    return hover;
}

} // namespace

ImageCropScaleView::ImageCropScaleView(QByteArray imageBytes, double aspectRatio, QWidget* parent)
    : QWidget(parent)
    , bytes_(std::move(imageBytes))
    , ratio_(aspectRatio)
    , cropPath_(ImageCropGeometry::cropPath(aspectRatio)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    area_ = new CropScaleArea(this);
    column->addWidget(area_, 0, Qt::AlignHCenter);

    auto* zoomRow = new QHBoxLayout;
    zoomRow->setContentsMargins(15, 10, 15, 5);
    zoomRow->setSpacing(5);
    auto* minus = zoomIcon(QStringLiteral("assets/svgs/magnifier_minus.svg"));
    slider_ = new ThinSlider(ImageCropGeometry::minZoom, ImageCropGeometry::maxZoom, 1);
    auto* plus = zoomIcon(QStringLiteral("assets/svgs/magnifier_plus.svg"));
    minus_ = minus;
    plus_ = plus;
    zoomRow->addWidget(minus);
    zoomRow->addWidget(slider_, 1);
    zoomRow->addWidget(plus);
    column->addLayout(zoomRow);

    connect(slider_, &ThinSlider::moved, this, [this](double v) { updateImageScale(v); });
    // The limits apply to the stepped value: from 1.05 a tap gives 1, not 0.95.
    minus->setOnTap([this](QWidget*, QPoint) {
        updateImageScale(std::max(zoom_ - ImageCropGeometry::zoomStep, ImageCropGeometry::minZoom));
    });
    plus->setOnTap([this](QWidget*, QPoint) {
        updateImageScale(std::min(zoom_ + ImageCropGeometry::zoomStep, ImageCropGeometry::maxZoom));
    });
}

void ImageCropScaleView::setConfirmButton(DialogButton* button) {
    confirm_ = button;
    ImageCropArea::setUsable(button, isDecoded());
}

void ImageCropScaleView::start() {
    ImageCropArea::decode(this, bytes_, QStringLiteral("ImageCropScaleDialog.decode"),
                          [this](const QImage& image) {
                              picture_ = image;
                              fitted_ = ImageCropGeometry::coverSize(image.size());
                              // Needs fitted_ from the line above. A zoom made before decoding was
                              // clamped against an unset size, so the offset is brought into range
                              // again here.
                              offset_ = ImageCropGeometry::clampOffset(offset_, fitted_, zoom_);
                              dragBase_ = offset_;
                              ImageCropArea::setUsable(confirm_, true);
                              area_->update();
                          });
}

// The offset is kept and then clamped to the new zoom. For a fitted size of 450 x 300, going from
// zoom 2 at (-600, -300) to zoom 1 leaves the range -150..0 for x and only 0 for y, which gives
// (-150, 0).
void ImageCropScaleView::updateImageScale(double zoom) {
    zoom_ = ImageCropGeometry::clampZoom(zoom);
    offset_ = ImageCropGeometry::clampOffset(offset_, fitted_, zoom_);
    dragBase_ = offset_;
    slider_->setValue(zoom_);
    area_->update();
}

void ImageCropScaleView::dragStart(QPointF pos) {
    dragStart_ = pos;
    dragBase_ = offset_;
}

// Works from the total travel since dragStart(), not from the last step. A pointer that overshoots
// the limit by 40 pixels must come back those 40 before the picture moves again.
void ImageCropScaleView::dragUpdate(QPointF pos) {
    offset_ = ImageCropGeometry::clampOffset(dragBase_ + (pos - dragStart_), fitted_, zoom_);
    area_->update();
}

void ImageCropScaleView::dragEnd() {
    dragBase_ = offset_;
}

void ImageCropScaleView::capture() {
    if (busy_ || !isDecoded())
        return;
    QPointer<ImageCropScaleView> self(this);
    // The lambda captures nothing and takes its values as parameters: the coroutine keeps those in
    // its own frame, while the lambda object is gone once capture() returns.
    auto run = [](QPointer<ImageCropScaleView> self, QImage picture, QSizeF fitted, double zoom,
                  QPointF offset, double ratio) -> QCoro::Task<> {
        QByteArray png;
        {
            const auto busy = busyScope(self.data(), &ImageCropScaleView::busy_);
            // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
            auto work = QtConcurrent::run([picture, fitted, zoom, offset, ratio] {
                return ImageAdjustUtil::encodePng(
                    ImageCropGeometry::scaleCapture(picture, fitted, zoom, offset, ratio));
            });
            png = co_await work;
        }
        // The view may have been deleted while the worker ran. The scope above ends first, so
        // busy_ is released before captured() is handled and a failed crop can be tried again.
        if (!self)
            co_return;
        Q_EMIT self->captured(png);
    };
    auto task = run(self, picture_, fitted_, zoom_, offset_, ratio_);
    fireAndForget(std::move(task), QStringLiteral("ImageCropScaleDialog.capture"));
}

quint64 ImageCropScaleDialog::show(OverlayHost& host) const {
    auto* view = new ImageCropScaleView(imageBytes, aspectRatio);
    auto* card = new DialogCard(QStringLiteral("移动和缩放"), view);
    card->setMaximumWidth(maxWidth + 2 * DialogCard::shadowMargin);
    // The side margins 12 and 13 and the 300 of the work area add up to maxWidth, 325.
    card->setContentMargins(12, 15, 13, 0);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* confirm = card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, {});
    confirm->setOnTap([view](QWidget*, QPoint) { view->capture(); });
    view->setConfirmButton(confirm);
    // A copy, because the handler can run after this struct is gone.
    const auto callback = onResult;
    QObject::connect(view, &ImageCropScaleView::captured, view, [view, callback](const QByteArray& png) {
        if (png.isEmpty()) {
            HUDUtil::showToast(QStringLiteral("图片处理失败"));
            return;
        }
        closeDialogThen(view, callback, png);
    });
    return ImageCropArea::showDialog(&host, card, view, [view] { view->start(); });
}
