#pragma once

#include <QPointF>
#include <QSizeF>

// Where the floating room entry stands, as fractions of the overlay's width and height for the
// bubble's top-left corner, and how it follows a drag and glides to the nearer side edge.
class SpellingEntryGeometry {
public:
    static constexpr double bubble = 50;
    static constexpr double glideStep = 0.02;
    static constexpr int glideTickMs = 10;

    void setArea(QSizeF area) { area_ = area; }
    QSizeF area() const { return area_; }

    QPointF positionRatio() const { return position_; }
    QPointF restRatio() const { return rest_; }
    // The bubble's top-left corner in pixels.
    QPointF topLeft() const { return {position_.x() * area_.width(), position_.y() * area_.height()}; }

    // Global pointer positions in pixels.
    void panStart(QPointF pointer);
    void panUpdate(QPointF pointer);

    // Starts a glide: the rest point becomes the current place and the direction is chosen. Returns
    // false when the bubble already stands on its edge.
    bool beginGlide();
    // One 10 ms step; false once the edge is reached (the timer stops).
    bool glideTick();
    double rightEdge() const;
    bool isDockedLeft() const { return position_.x() == 0; }
    bool isDockedRight() const { return position_.x() == rightEdge(); }

private:
    QSizeF area_{1, 1};
    QPointF position_{0, 0.65};
    QPointF rest_{0, 0.65};
    QPointF panStart_{0, 0};
    bool glideRight_ = false;
};
