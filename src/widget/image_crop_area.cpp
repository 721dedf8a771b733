/*
 * Turns left-button mouse events into three drag calls for subclasses and offers the steps that
 * picture dialogs share. A dialog is shown first, its start function runs from the event loop
 * afterwards, and decoding then reports back only if the view still exists.
 */
#include "widget/image_crop_area.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/image_util.h"
#include "widget/dialog_card.h"
#include "widget/image_crop_geometry.h"
#include "widget/overlay/overlay_host.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

ImageCropArea::ImageCropArea(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(int(ImageCropGeometry::area), int(ImageCropGeometry::area));
    setCursor(Qt::OpenHandCursor);
}

quint64 ImageCropArea::showDialog(OverlayHost* host, DialogCard* card, QWidget* view,
                                  std::function<void()> start) {
    DialogOptions options;
    options.clickMaskDismiss = false;
    const auto id = host->showDialog(card, options);
    // The view is the timer's context object, so the start function is dropped if the view is
    // destroyed first.
    QTimer::singleShot(0, view, std::move(start));
    return id;
}

void ImageCropArea::decode(QWidget* view, QByteArray bytes, QString what,
                           std::function<void(const QImage&)> onDecoded) {
    // Everything is passed as a parameter and nothing captured: a coroutine keeps its parameters
    // across the suspension, while captures would vanish with the lambda object when decode
    // returns.
    auto run = [](QPointer<QWidget> view, QByteArray bytes,
                  std::function<void(const QImage&)> onDecoded) -> QCoro::Task<> {
        auto task = ImageUtil::bytesToImage(std::move(bytes));
        const QImage image = co_await std::move(task);
        // The view may have been closed during the wait, so this comes before the message and the
        // callback.
        if (!view)
            co_return;
        if (image.isNull()) {
            HUDUtil::showToast(QStringLiteral("图片加载失败"));
            co_return;
        }
        onDecoded(image);
    };
    auto task = run(view, std::move(bytes), std::move(onDecoded));
    fireAndForget(std::move(task), what);
}

void ImageCropArea::setUsable(QWidget* button, bool usable) {
    if (button) {
        button->setEnabled(usable);
        button->update();
    }
}

void ImageCropArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        dragStarted(e->position());
}

void ImageCropArea::mouseMoveEvent(QMouseEvent* e) {
    // A move event reports no button of its own, so the held buttons are tested instead.
    if (e->buttons() & Qt::LeftButton)
        dragMoved(e->position());
}

void ImageCropArea::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        dragEnded();
}
