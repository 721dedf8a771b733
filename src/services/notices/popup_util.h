#pragma once

#include "entity/popup_entity.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// Shows the server's current announcement, each one once on this computer.
class PopupUtil {
public:
    // Nothing is returned; failures are silent. Never throws.
    static QCoro::Task<> getCurrentActivePopup();

    // The settings key remembering that a popup was shown.
    static QString shownKey(qint64 id);

    // The widget layer shows the popup dialog through this (set at start-up; tests record).
    using DialogPresenter = std::function<void(const PopupEntity&)>;
    static void setDialogPresenter(DialogPresenter presenter);
};
