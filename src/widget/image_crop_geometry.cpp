/*
 * Does the arithmetic and rendering for two ways of cropping inside a square work area. In the
 * first, the picture covers the square, is zoomed and shifted under a fixed window, and is
 * captured by drawing it the same way into an image. In the second, the picture is fitted inside
 * the square and a frame is dragged over it; the capture renders the whole area at a larger or
 * smaller scale and cuts the frame out. The functions keep no state, so callers hold the zoom,
 * offset and frame and pass them in.
 */
#include "widget/image_crop_geometry.h"

#include "base/image_adjust_util.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Truncation to whole pixels that does not lose a pixel to rounding noise (199.99999999999997).
int wholePixels(double v) {
    return int(std::floor(v + 1e-6));
}
} // namespace

QRectF ImageCropGeometry::cropWindow(double ratio) {
    // The negated test also catches NaN, so a zero, negative or undefined ratio falls back to the
    // whole square. A ratio of 2 gives the full width and half the height, starting a quarter of
    // the way down.
    if (ratio == 1 || !(ratio > 0))
        return {0, 0, area, area};
    if (ratio > 1) {
        const double h = area / ratio;
        return {0, (area - h) / 2, area, h};
    }
    const double w = area * ratio;
    return {(area - w) / 2, 0, w, area};
}

QPainterPath ImageCropGeometry::cropPath(double ratio) {
    QPainterPath path;
    if (ratio == 1)
        path.addEllipse(cropWindow(ratio));
    else
        path.addRect(cropWindow(ratio));
    return path;
}

QSizeF ImageCropGeometry::coverSize(QSize pixels) {
    if (pixels.isEmpty())
        return {};
    const double w = pixels.width(), h = pixels.height();
    // The shorter side becomes exactly the area's side and the longer one overhangs: 400 x 200
    // pixels become twice the area wide and once the area high.
    if (w >= h)
        return {w * area / h, area};
    return {area, h * area / w};
}

QPointF ImageCropGeometry::clampOffset(QPointF offset, QSizeF fitted, double zoom) {
    // The offset is the picture's top left corner, so it lies between this negative limit and 0
    // for the picture to cover the square. This needs a zoomed picture at least as large as the
    // area; for a smaller one the limit is positive and wins.
    const double minX = area - fitted.width() * zoom;
    const double minY = area - fitted.height() * zoom;
    return {std::max(std::min(offset.x(), 0.0), minX), std::max(std::min(offset.y(), 0.0), minY)};
}

double ImageCropGeometry::clampZoom(double zoom) {
    return std::clamp(zoom, minZoom, maxZoom);
}

QImage ImageCropGeometry::scaleCapture(const QImage& source, QSizeF fitted, double zoom, QPointF offset,
                                       double ratio) {
    if (source.isNull() || fitted.isEmpty())
        return {};
    const int side = int(area);
    QImage full(side, side, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read or returned.
        QPainter p(&full);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(offset, fitted * zoom), source);
    }
    // Ratio 1 returns the full square with its corners, although cropPath gives a circle for it.
    if (ratio == 1)
        return full;
    const QPainterPath path = cropPath(ratio);
    QImage clipped(side, side, QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    {
        QPainter p(&clipped);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(path);
        p.drawImage(0, 0, full);
    }
    const QRectF box = path.boundingRect();
    const int w = wholePixels(box.width()), h = wholePixels(box.height());
    // A very extreme ratio can leave a window less than one pixel wide or high, which yields a
    // null image.
    if (w <= 0 || h <= 0)
        return {};
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.drawImage(QPointF(-box.left(), -box.top()), clipped);
    }
    return out;
}

ImageCropGeometry::Fit ImageCropGeometry::containFit(QSize pixels) {
    Fit fit;
    if (pixels.isEmpty())
        return fit;
    const double w = pixels.width(), h = pixels.height();
    // The longer side becomes the area's side, the opposite of coverSize: 800 x 400 pixels become
    // the full width and half the height.
    fit.size = w >= h ? QSizeF(area, h * area / w) : QSizeF(w * area / h, area);
    // Source pixels per unit of the area, so a capture at this scale keeps the source's resolution
    // up to the cap.
    fit.captureRatio = std::min(w / fit.size.width(), maxCaptureRatio);
    fit.corner = {(area - fit.size.width()) / 2, (area - fit.size.height()) / 2};
    return fit;
}

QPointF ImageCropGeometry::limitFrameCorner(QPointF corner, QSizeF frameSize, const QRectF& picture) {
    // The right and bottom limits are applied last and win, so a frame larger than the picture
    // ends at its right or bottom edge and sticks out on the other side.
    double x = std::max(corner.x(), picture.left());
    x = std::min(x, picture.left() + picture.width() - frameSize.width());
    double y = std::max(corner.y(), picture.top());
    y = std::min(y, picture.top() + picture.height() - frameSize.height());
    return {x, y};
}

QRectF ImageCropGeometry::dragHandle(Handle handle, const QRectF& frame, QPointF delta,
                                     const QRectF& picture) {
    const double dx = delta.x(), dy = delta.y();
    const bool left = handle == Handle::topLeft || handle == Handle::bottomLeft;
    const bool top = handle == Handle::topLeft || handle == Handle::topRight;
    // A left or top handle moves the origin and changes the size the opposite way, which keeps the
    // far edge in place. With the picture starting at 0, a frame at 50 and 100 wide dragged left
    // by 70 becomes 170 wide at -20; the check below cuts it to 150 at 0, and its right edge is
    // still at 150.
    double w = frame.width() + (left ? -dx : dx);
    double h = frame.height() + (top ? -dy : dy);
    // The minimum comes before the checks against the picture, so the picture's edge has the last
    // word on the size.
    w = std::max(w, minFrameSize);
    h = std::max(h, minFrameSize);
    double x = frame.x() + (left ? dx : 0);
    double y = frame.y() + (top ? dy : 0);
    const double pl = picture.left(), pt = picture.top();
    const double pr = picture.left() + picture.width(), pb = picture.top() + picture.height();
    if (left) {
        if (x < pl) {
            w -= pl - x;
            x = pl;
        }
    } else if (x + w > pr) {
        w = pr - x;
    }
    if (top) {
        if (y < pt) {
            h -= pt - y;
            y = pt;
        }
    } else if (y + h > pb) {
        h = pb - y;
    }
    const QPointF corner = limitFrameCorner({x, y}, {w, h}, picture);
    return {corner, QSizeF(w, h)};
}

QRectF ImageCropGeometry::moveFrame(const QRectF& frame, QPointF base, QPointF start, QPointF pointer,
                                    const QRectF& picture) {
    // The whole distance from the start is added to the base corner, so base and start must belong
    // to the same moment. A frame held at an edge thus stays put until the pointer has come back,
    // without drifting.
    return {limitFrameCorner(base + (pointer - start), frame.size(), picture), frame.size()};
}

bool ImageCropGeometry::isInsideFrame(const QRectF& frame, QPointF point) {
    // Points exactly on the border count as outside.
    return point.x() > frame.left() && point.x() < frame.right() && point.y() > frame.top() &&
           point.y() < frame.bottom();
}

std::optional<ImageCropGeometry::Handle> ImageCropGeometry::handleAt(const QRectF& frame, QPointF point) {
    const std::pair<Handle, QPointF> corners[] = {{Handle::topLeft, frame.topLeft()},
                                                  {Handle::topRight, frame.topRight()},
                                                  {Handle::bottomLeft, frame.bottomLeft()},
                                                  {Handle::bottomRight, frame.bottomRight()}};
    // The first corner within reach wins, so when a small frame makes the circles overlap, the top
    // left one takes precedence.
    for (const auto& [handle, c] : corners) {
        const QPointF d = point - c;
        if (d.x() * d.x() + d.y() * d.y() <= handleRadius * handleRadius)
            return handle;
    }
    return std::nullopt;
}

QImage ImageCropGeometry::renderArea(const QImage& source, const Fit& fit, const ImageEffects& effects,
                                     double scale) {
    if (source.isNull() || fit.isEmpty() || !(scale > 0))
        return {};
    // The tiny subtraction keeps rounding noise from adding a pixel: 600.0000000001 gives 600, not
    // 601.
    const int side = int(std::ceil(area * scale - 1e-9));
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // Taken from the rounded side and not from the requested scale, so that the area fills the
    // canvas exactly.
    const double c = side / area;
    // Scaled first, so the colour work runs over the pixels that are kept, not the whole source.
    const QSize target(std::max(1, int(std::lround(fit.size.width() * c))),
                       std::max(1, int(std::lround(fit.size.height() * c))));
    QImage picture = source.size() == target
                         ? source
                         : source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = ImageAdjustUtil::adjustColors(picture, effects.brightness, effects.saturation, effects.hue);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(fit.corner * c, fit.size * c), picture);
    }
    // Blurring comes after the picture is placed, so its edges fade into the transparent
    // surroundings. The strength grows with the scale, which keeps a preview and a capture looking
    // alike.
    if (effects.blur > 0)
        canvas = ImageAdjustUtil::gaussianBlur(canvas, effects.blur * c);
    return canvas;
}

QImage ImageCropGeometry::freeCapture(const QImage& source, const Fit& fit, const QRectF& frame,
                                      const ImageEffects& effects) {
    const QImage canvas = renderArea(source, fit, effects, fit.captureRatio);
    if (canvas.isNull())
        return {};
    // Gives the same factor that renderArea used, so the frame is cut where it lies on the canvas.
    const double c = canvas.width() / area;
    const int w = wholePixels(frame.width() * c), h = wholePixels(frame.height() * c);
    if (w <= 0 || h <= 0)
        return {};
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPointF(-frame.x() * c, -frame.y() * c), canvas);
    return out;
}
