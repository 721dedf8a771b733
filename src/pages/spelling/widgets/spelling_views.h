#pragma once

#include "pages/spelling/logics/spelling_logic.h"

// The room screens the session opens: the overlay, the floating entry, the ranking, the notices.
struct SpellingViews {
    // What the session opens on screen, drawn by the views of this folder.
    static SpellingLogic::Presenter presenter();
};
