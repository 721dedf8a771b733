#pragma once

#include "entity/popup_entity.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// Finds the server's current announcement to show, each one once on this computer.
class PopupUtil {
public:
    // The announcement to show, marked as shown; nothing when there is none, it was shown before
    // or the request failed (silently). Never throws.
    static QCoro::Task<std::optional<PopupEntity>> getCurrentActivePopup();

    // The settings key remembering that a popup was shown.
    static QString shownKey(qint64 id);
};
