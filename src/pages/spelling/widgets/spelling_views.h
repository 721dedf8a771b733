#pragma once

#include "pages/spelling/logics/spelling_logic.h"

class OverlayHost;

// The room screens the session opens: the overlay, the floating entry, the ranking, the notices.
struct SpellingViews {
    // What the session opens on screen, drawn by the views of this folder on `host` (the window's
    // overlay; once it has gone nothing opens).
    static SpellingLogic::Presenter presenter(OverlayHost& host);
};
