/*
 * Computes the main window's starting size and the height limit of dialogs.
 */
#include "platform/pc_screen_util.h"

#include <algorithm>

PcScreenUtil& PcScreenUtil::instance() {
    static PcScreenUtil util;
    return util;
}

QSize PcScreenUtil::getNormalWindowSize(const QSize& displaySize) {
    const int workWidth = displaySize.width();
    const int workHeight = displaySize.height() - taskbarAllowance;
    // Each side is limited separately: a 1366 x 768 display leaves 728 of height, giving 1080 x
    // 728.
    if (normalWidth > workWidth || normalHeight > workHeight)
        return {std::min(normalWidth, workWidth), std::min(normalHeight, workHeight)};
    return {normalWidth, normalHeight};
}

double PcScreenUtil::dialogMaxHeight() const {
    // A window 800 high gives 600; at 900 the factor gives 675, so the cap of 620 applies.
    return std::min(dialogHeightFactor * windowSize.height(), dialogHeightCap);
}
