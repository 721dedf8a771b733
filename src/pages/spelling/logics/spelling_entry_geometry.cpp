/*
 * Keeps the bubble's place as fractions of the area, so it carries over to another size, and turns
 * to pixels only to clamp a drag. A drag is panStart and then panUpdate calls, measured from the
 * rest point. beginGlide makes the current place the new rest point and picks a side, and
 * glideTick steps there until it returns false.
 */
#include "pages/spelling/logics/spelling_entry_geometry.h"

#include <algorithm>

namespace {
double ratio(double pixels, double length) {
    return length > 0 ? pixels / length : 0;
}
} // namespace

// A width of 400 gives (400 - 50) / 400 = 0.875, and a width below the bubble's gives 0.
double SpellingEntryGeometry::rightEdge() const {
    return std::max(0.0, ratio(area_.width() - bubble, area_.width()));
}

void SpellingEntryGeometry::panStart(QPointF pointer) {
    panStart_ = {ratio(pointer.x(), area_.width()), ratio(pointer.y(), area_.height())};
}

void SpellingEntryGeometry::panUpdate(QPointF pointer) {
    const double w = area_.width();
    const double h = area_.height();
    double x = pointer.x() - panStart_.x() * w + rest_.x() * w;
    double y = pointer.y() - panStart_.y() * h + rest_.y() * h;
    // The bubble stays inside the area, also when the pointer leaves it.
    x = std::clamp(x, 0.0, std::max(0.0, w - bubble));
    // The inner max keeps the upper bound from falling below 0 in an area smaller than the bubble,
    // which std::clamp does not allow.
    y = std::clamp(y, 0.0, std::max(0.0, h - bubble));
    position_ = {ratio(x, w), ratio(y, h)};
}

bool SpellingEntryGeometry::beginGlide() {
    rest_ = position_;
    glideRight_ = position_.x() >= 0.5;
    return glideRight_ ? position_.x() != rightEdge() : position_.x() != 0;
}

bool SpellingEntryGeometry::glideTick() {
    const double r = rightEdge();
    // The last step is cut to land exactly on the edge, which the exact comparisons in
    // isDockedLeft and isDockedRight need.
    const double x =
        glideRight_ ? std::min(position_.x() + glideStep, r) : std::max(position_.x() - glideStep, 0.0);
    position_.setX(x);
    rest_ = position_;
    return glideRight_ ? x < r : x > 0;
}
