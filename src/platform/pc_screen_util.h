#pragma once

#include <QSize>

// The window's size rules. The main window writes its current size into windowSize whenever it
// is resized; until then it is zero.
class PcScreenUtil {
public:
    static constexpr int normalWidth = 1080;
    static constexpr int normalHeight = 750;
    // Taken off the display height for the taskbar.
    static constexpr int taskbarAllowance = 40;
    static constexpr double dialogHeightFactor = 0.75;
    static constexpr double dialogHeightCap = 620;

    static PcScreenUtil& instance();

    QSize windowSize;

    // The start (and minimum) size of the window on a display of the given full size.
    static QSize getNormalWindowSize(const QSize& displaySize);
    // The height tall dialogs are capped at: min(0.75 x window height, 620).
    double dialogMaxHeight() const;
};
