#pragma once

#include "logic/base_logic.h"

#include <QHash>

enum class FeaturePanelType {
    none = 0,
    settingFont = 1,
    settingFormat = 2,
    settingBackground = 3,
    settingMore = 4,
    smartCorrection = 5,
    fullSearch = 6,
};

// The right sidebar of the editor: which panel is open and how wide each one is. Widths live as
// long as the page.
class RightSidebarLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;

    static double defaultWidth(FeaturePanelType type);
    static double maxWidth(FeaturePanelType type);
    // Whether the panel can be dragged wider (its least and greatest widths differ).
    static bool isResizable(FeaturePanelType type) { return defaultWidth(type) != maxWidth(type); }

    FeaturePanelType currentPanelType() const { return current_; }
    // Opens the panel, or closes the sidebar when that panel is the open one. The proofreading
    // panel is closed first (with its findings) when another one opens.
    void togglePanel(FeaturePanelType type);
    // The open panel's width; 0 with no panel open.
    double getCurrentWidth() const;
    // Stores the width, clamped to the panel's least and greatest widths.
    void setPanelWidth(FeaturePanelType type, double width);

private:
    FeaturePanelType current_ = FeaturePanelType::none;
    QHash<int, double> widths_;
};
