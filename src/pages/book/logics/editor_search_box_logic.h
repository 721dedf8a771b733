#pragma once

#include "logic/base_logic.h"

// The find-and-replace box. Filled in with find and replace; the panes and the pane manager
// already ask it to mark its hits again.
class EditorSearchBoxLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;
    // Marks the hits of the search text in the active pane again; keeps the current hit in range
    // when asked to.
    void detectSearchAnnotations(bool isNeedAdjustIndex = false) {
        Q_UNUSED(isNeedAdjustIndex);
        ++detectCount;
    }
    int detectCount = 0;
    // Shows or hides the box (hot key).
    void switchSearchBarDisplay() {
        isShown = !isShown;
        Q_EMIT changed({});
    }
    bool isShown = false;
    // Moves the current hit to the one under the caret.
    void onCursorChangedUpdateIndex(int caret) { Q_UNUSED(caret); }
};
