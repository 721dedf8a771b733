#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>

class DialogCard;
class OverlayHost;

// The square work area of the picture dialogs (crop-and-scale, free crop): an open hand over it,
// and the left button's press, drag and release handed to the dialog's view.
class ImageCropArea : public QWidget {
public:
    explicit ImageCropArea(QWidget* parent);

    // Shows a picture dialog's card on `host` over a mask that a click does not take away, and
    // runs `start` (the picture's decoding) after the first frame, as the picture is only needed
    // once the card is on screen; not when `view` has gone by then.
    static quint64 showDialog(OverlayHost* host, DialogCard* card, QWidget* view,
                              std::function<void()> start);

    // Decodes the picture's bytes off the UI thread and hands the image to `onDecoded` while `view`
    // lives; a picture that cannot be read says so and hands nothing. `what` names the work in the
    // log.
    static void decode(QWidget* view, QByteArray bytes, QString what,
                       std::function<void(const QImage&)> onDecoded);
    // A dialog button that works only once there is a picture.
    static void setUsable(QWidget* button, bool usable);

protected:
    virtual void dragStarted(QPointF at) = 0;
    virtual void dragMoved(QPointF at) = 0;
    virtual void dragEnded() = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
