/*
 * Tracks the open sidebar panel and a width for each panel type. A width is filled in with its
 * default when the panel first opens and is then changed through setPanelWidth, so it outlasts
 * closing and switching. Both kinds of change emit the changed signal.
 */
#include "pages/book/logics/right_sidebar_logic.h"

#include "logic/controller_registry.h"
#include "pages/book/logics/text_smart_correction_logic.h"

#include <algorithm>

namespace {
// Relies on the settings panels having consecutive enum values, 1 to 4; a new settings panel must
// fall inside that range.
bool isSettings(FeaturePanelType type) {
    return type >= FeaturePanelType::settingFont && type <= FeaturePanelType::settingMore;
}
} // namespace

double RightSidebarLogic::defaultWidth(FeaturePanelType type) {
    if (type == FeaturePanelType::none)
        return 0;
    return isSettings(type) ? 250 : 270;
}

double RightSidebarLogic::maxWidth(FeaturePanelType type) {
    if (type == FeaturePanelType::none)
        return 0;
    return isSettings(type) ? 250 : 400;
}

void RightSidebarLogic::togglePanel(FeaturePanelType type) {
    if (current_ == FeaturePanelType::smartCorrection && type != FeaturePanelType::smartCorrection) {
        if (auto* correction = ControllerRegistry::instance().find<TextSmartCorrectionLogic>())
            correction->closeCorrectionPanel();
        // The proofreading panel's own close toggles it off; make sure it is off either way.
        current_ = FeaturePanelType::none;
    }
    if (type == current_ || type == FeaturePanelType::none) {
        current_ = FeaturePanelType::none;
    } else {
        current_ = type;
        // Inserts only when no width is stored, so reopening a panel keeps the width it was
        // dragged to.
        if (!widths_.contains(int(type)))
            widths_.insert(int(type), defaultWidth(type));
    }
    Q_EMIT changed({});
}

double RightSidebarLogic::getCurrentWidth() const {
    if (current_ == FeaturePanelType::none)
        return 0;
    return widths_.value(int(current_), 0);
}

void RightSidebarLogic::setPanelWidth(FeaturePanelType type, double width) {
    if (type == FeaturePanelType::none)
        return;
    // A search panel asked for 500 is stored as 400 and one asked for 100 as 270; a settings panel
    // ends at 250 whatever is asked.
    widths_.insert(int(type), std::clamp(width, defaultWidth(type), maxWidth(type)));
    Q_EMIT changed({});
}
