#pragma once

#include "logic/base_logic.h"

// Full-book search of the editor page. Filled in with the search panel.
class BookFullSearchLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;
    // Opens or closes the search panel (hot key).
    void switchFullSearchPanel() {
        isPanelShown = !isPanelShown;
        Q_EMIT changed({});
    }
    bool isPanelShown = false;
};
