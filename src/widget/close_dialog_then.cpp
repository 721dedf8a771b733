/*
 * Looks up the host holding the widget and passes the callback to it.
 */
#include "widget/close_dialog_then.h"

#include "widget/overlay/overlay_host.h"

void closeDialogThen(QWidget* inside, std::function<void()> callback) {
    if (auto* host = OverlayHost::holding(inside))
        host->closeThen(inside, std::move(callback));
}
