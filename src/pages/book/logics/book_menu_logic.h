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

private:
    std::optional<QString> activeChapterId_;
};
