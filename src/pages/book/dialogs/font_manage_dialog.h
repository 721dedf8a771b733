#pragma once

#include <QString>

#include <functional>

class OverlayHost;

// Lists every font the editor offers and manages the one font file the user may import: import
// (a ttf or otf copied into the font folder), rename and delete. Which font the editor uses is
// chosen in the font settings, not here. The change callback runs after each import, rename and
// delete, so the font settings show what the dialog left.
struct FontManageDialog {
    std::function<void()> changeCallback;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};
