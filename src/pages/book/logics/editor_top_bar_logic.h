#pragma once

#include "logic/base_logic.h"

// The editor's top bar: toolbar state and lock mode. Filled in with the bars.
class EditorTopBarLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;
    // Redraws the bar (the undo and redo buttons read the active pane's stacks).
    void refresh() { Q_EMIT changed({}); }
};
