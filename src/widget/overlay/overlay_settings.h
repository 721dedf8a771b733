#pragma once

#include <QColor>

// The overlay's global defaults. Start-up sets them once (the HUD's init step); tests shorten the
// timings so that a toast queue runs in milliseconds.
struct OverlaySettings {
    int animationMs = 200;     // fades and slides of dialogs, pop-ups, the loading layer, toasts
    int toastDisplayMs = 2000; // how long a toast stays fully shown
    int toastGapMs = 500;      // from one toast gone to the next one starting
    QColor loadingMaskColor = QColor::fromRgba(0x75000000);
    QColor dialogMaskColor = QColor::fromRgba(0x40000000);

    static OverlaySettings& current();
    // Restores the values above (the HUD's init step at start-up).
    static void init();
};
