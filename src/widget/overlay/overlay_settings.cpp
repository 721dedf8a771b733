/*
 * Keeps one shared settings object, built on first use and reset in place.
 */
#include "widget/overlay/overlay_settings.h"

OverlaySettings& OverlaySettings::current() {
    static OverlaySettings settings;
    return settings;
}

void OverlaySettings::init() {
    current() = OverlaySettings{};
}
