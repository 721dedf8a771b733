/*
 * Forwards messages to one process-wide presenter. While none is set, toasts go to the log
 * instead, and loading and dismiss calls do nothing.
 */
#include "appearance/hud_util.h"

#include "base/log_util.h"

namespace {
HudPresenter*& current() {
    static HudPresenter* presenter = nullptr;
    return presenter;
}
} // namespace

void HUDUtil::showToast(const QString& msg) {
    if (auto* p = current())
        p->showToast(msg);
    else
        LogUtil::i(QStringLiteral("toast: ") + msg);
}

void HUDUtil::showServerToast(const QString& msg) {
    if (auto* p = current())
        p->showServerToast(msg);
    else
        LogUtil::i(QStringLiteral("toast: ") + msg);
}

void HUDUtil::showLoading(const QString& msg) {
    if (auto* p = current())
        p->showLoading(msg);
}

void HUDUtil::dismiss() {
    if (auto* p = current())
        p->dismiss();
}

// The pointer is kept without ownership: pass null before the presenter is destroyed, or later
// calls reach a dead object.
void HUDUtil::setPresenter(HudPresenter* presenter) {
    current() = presenter;
}

HudPresenter* HUDUtil::presenter() {
    return current();
}
