#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRectF>

#include <optional>

// The effect values of the free crop dialog.
struct ImageEffects {
    double blur = 0;       // Gaussian deviation in logical pixels of the work area
    double brightness = 0; // -1..1
    double saturation = 0; // -1..1
    double hue = 0;        // -1..1
    bool isNeutral() const { return blur == 0 && brightness == 0 && saturation == 0 && hue == 0; }
    bool operator==(const ImageEffects&) const = default;
};

// The geometry of the two crop dialogs, in logical pixels of their 300 x 300 work area (origin at
// its top-left corner), and the renderings they hand back. Pure functions: the dialogs only keep
// the state and draw it.
class ImageCropGeometry {
public:
    static constexpr double area = 300;

    // ---- Crop and scale: a picture moved and zoomed under a fixed window.
    static constexpr double minZoom = 1;
    static constexpr double maxZoom = 6;
    static constexpr double zoomStep = 0.1;

    // The crop window for the width/height ratio: the inscribed circle's box at exactly 1, else a
    // centred rectangle filling the area's width (ratio > 1) or height (ratio < 1).
    static QRectF cropWindow(double ratio);
    // The window as a path: a circle at exactly 1, else the rectangle.
    static QPainterPath cropPath(double ratio);
    // The picture's size at zoom 1: its shorter side becomes 300. Empty for an empty size.
    static QSizeF coverSize(QSize pixels);
    // The offset held within [300 - fitted x zoom, 0] on both axes (first at most 0, then at
    // least the lower bound), so the picture always covers the area.
    static QPointF clampOffset(QPointF offset, QSizeF fitted, double zoom);
    static double clampZoom(double zoom);
    // The area as the user sees it, at one pixel per logical pixel, cut to the window: the whole
    // 300 x 300 square at ratio 1, else the window's bounding box truncated to whole pixels.
    static QImage scaleCapture(const QImage& source, QSizeF fitted, double zoom, QPointF offset,
                               double ratio);

    // ---- Free crop: a frame moved and resized over a fitted picture.
    static constexpr double minFrameSize = 50;
    static constexpr double handleRadius = 8;
    static constexpr double maxCaptureRatio = 10;

    struct Fit {
        QSizeF size;    // the longer side is 300
        QPointF corner; // centred in the area
        double captureRatio = 1;
        QRectF rect() const { return {corner, size}; }
        bool isEmpty() const { return size.isEmpty(); }
    };
    enum class Handle { topLeft, topRight, bottomLeft, bottomRight };

    // Longer side 300, centred; capture ratio = pixel width / fitted width, at most 10.
    static Fit containFit(QSize pixels);
    // A proposed frame corner held inside the picture (x raised to the left edge, then lowered so
    // the frame ends at the right edge; likewise y).
    static QPointF limitFrameCorner(QPointF corner, QSizeF frameSize, const QRectF& picture);
    // The frame after a handle moved by `delta`: sizes raised to at least 50, the corner moved
    // by the full amount, the picture's edges cutting the frame, then the corner limited.
    static QRectF dragHandle(Handle handle, const QRectF& frame, QPointF delta, const QRectF& picture);
    // The frame moved by a drag from `start` to `pointer`, begun with the corner at `base`.
    static QRectF moveFrame(const QRectF& frame, QPointF base, QPointF start, QPointF pointer,
                            const QRectF& picture);
    // Whether a point lies strictly inside the frame (a move starts only there).
    static bool isInsideFrame(const QRectF& frame, QPointF point);
    // The handle whose disc holds the point, if any.
    static std::optional<Handle> handleAt(const QRectF& frame, QPointF point);

    // The work area rendered at `scale` pixels per logical pixel (ceil(300 x scale) square): the
    // picture with its colours adjusted, scaled to the fit and blurred with deviation
    // blur x scale, edges clamped; transparent where the picture is not.
    static QImage renderArea(const QImage& source, const Fit& fit, const ImageEffects& effects, double scale);
    // What "确定" returns: the area rendered at the capture ratio, cut to the frame x c, where c is
    // the rendered width / 300; the size is truncated to whole pixels.
    static QImage freeCapture(const QImage& source, const Fit& fit, const QRectF& frame,
                              const ImageEffects& effects);
};
