#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <functional>

class OverlayHost;

class QPainter;
class ThinSlider;
class DialogButton;

// Dims the work area of the crop dialogs outside the crop path: black at 50 % opacity.
class ImageClipCoverPainter {
public:
    static void paint(QPainter& painter, const QRectF& area, const QPainterPath& cropPath);
};

// Places a picture under a fixed crop window by dragging and zooming it and hands back what lies
// under the window as PNG bytes: the whole 300 x 300 square for the ratio 1 (a round window), else
// the window's box (222 x 300 for 0.74). The result arrives after the dialog has closed; the cross,
// "取消" and Esc call nothing, a click on the mask does nothing.
struct ImageCropScaleDialog {
    QByteArray imageBytes;
    double aspectRatio = 1;
    std::function<void(QByteArray)> onResult;

    quint64 show(OverlayHost& host) const;

    static constexpr int maxWidth = 325;
};

// The dialog's body: the work area and the zoom row. Reachable for tests through the dialog card.
class ImageCropScaleView : public QWidget {
    Q_OBJECT
public:
    ImageCropScaleView(QByteArray imageBytes, double aspectRatio, QWidget* parent = nullptr);

    // Decodes the picture; "确定" becomes usable once it is decoded.
    void start();
    void setConfirmButton(DialogButton* button);

    bool isDecoded() const { return !picture_.isNull(); }
    double zoom() const { return zoom_; }
    QPointF offset() const { return offset_; }
    QSizeF fittedSize() const { return fitted_; }
    QWidget* workArea() const { return area_; }
    ThinSlider* zoomSlider() const { return slider_; }
    QWidget* zoomOutIcon() const { return minus_; }
    QWidget* zoomInIcon() const { return plus_; }

    void updateImageScale(double zoom);
    // A drag of the picture in work-area coordinates.
    void dragStart(QPointF pos);
    void dragUpdate(QPointF pos);
    void dragEnd();

Q_SIGNALS:
    // The cropped PNG, or an empty array when it could not be made (the dialog stays open).
    void captured(QByteArray png);

public:
    // Renders and encodes the crop off the UI thread, then emits captured().
    void capture();

private:
    friend class CropScaleArea;
    QByteArray bytes_;
    double ratio_;
    QPainterPath cropPath_;
    QImage picture_;
    QSizeF fitted_;
    double zoom_ = 1;
    QPointF offset_;
    QPointF dragBase_;
    QPointF dragStart_;
    bool busy_ = false;
    QWidget* area_;
    ThinSlider* slider_;
    QWidget* minus_;
    QWidget* plus_;
    DialogButton* confirm_ = nullptr;
};
