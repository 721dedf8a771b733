#pragma once

#include "logic/base_logic.h"

#include <QString>

#include <optional>

// The catalogue of the editor page. Filled in with the catalogue; the panes and the pane manager
// already move its current-chapter mark.
class BookMenuLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;

    const std::optional<QString>& activeChapterId() const { return activeChapterId_; }
    void updateActiveChapter(const std::optional<QString>& chapterId) {
        activeChapterId_ = chapterId;
        Q_EMIT changed({});
    }

    static constexpr double minSidebarWidth = 250;

    bool isCollapsed() const { return isCollapsed_; }
    double sidebarWidth() const { return sidebarWidth_; }
    // The toolbar's catalogue button: collapsing keeps the width aside, expanding brings it back.
    void updateCollapseStatus() {
        isCollapsed_ = !isCollapsed_;
        if (isCollapsed_) {
            lastSidebarWidth_ = sidebarWidth_;
            sidebarWidth_ = 0;
        } else {
            sidebarWidth_ = lastSidebarWidth_;
        }
        Q_EMIT changed({});
    }

private:
    std::optional<QString> activeChapterId_;
    bool isCollapsed_ = false;
    double sidebarWidth_ = minSidebarWidth;
    double lastSidebarWidth_ = minSidebarWidth;
};
