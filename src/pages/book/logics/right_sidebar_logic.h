#pragma once

#include "logic/base_logic.h"

// The right sidebar of the editor: which panel is open. Filled in with the panels.
class RightSidebarLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;
};
