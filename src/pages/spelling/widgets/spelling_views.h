#pragma once

#include "pages/spelling/logics/spelling_logic.h"

class OverlayHost;

// The room screens the session opens: the overlay, the floating entry, the ranking, the notices.
struct SpellingViews {
    // What the session opens on screen on `host` (the window's overlay; once it has gone nothing
    // opens): the floating entry and the notices drawn here, the room window and its ranking by
    // the lobby presenter's openers.
    static SpellingLogic::Presenter presenter(OverlayHost& host);
};
