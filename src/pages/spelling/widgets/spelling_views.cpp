/*
 * Fills the session's presenter with callbacks that open its screens on one overlay host. The
 * openers hold the host through a guarded pointer and do nothing once it is destroyed; dismissing
 * needs no host, since it goes to the shared entry.
 */
#include "pages/spelling/widgets/spelling_views.h"

#include "pages/spelling/dialogs/spelling_lobby_presenter.h"
#include "pages/spelling/widgets/spelling_global_entry.h"
#include "widget/custom_alert_dialog.h"
#include "widget/overlay/overlay_host.h"

#include <QPointer>

SpellingLogic::Presenter SpellingViews::presenter(OverlayHost& host) {
    // Captured by value, so the check happens when a callback runs, not when it is built.
    QPointer<OverlayHost> on(&host);
    SpellingLogic::Presenter p;
    p.showRoomDialog = [on] {
        if (on)
            SpellingLobbyPresenter::showRoomOn(*on);
    };
    p.showGlobalEntry = [on] {
        if (on)
            SpellingGlobalEntry::instance().show(*on);
    };
    p.dismissGlobalEntry = [] { SpellingGlobalEntry::instance().dismiss(); };
    p.showRankDialog = [on](qint64 roomId) {
        if (on)
            SpellingLobbyPresenter::showRankOn(*on, roomId);
    };
    p.showNotice = [on](const QString& title, const QString& content) {
        if (!on)
            return;
        CustomAlertDialog dialog;
        dialog.title = title;
        dialog.content = content;
        dialog.confirmText = QStringLiteral("我知道了");
        dialog.hideCancel = true;
        dialog.dismissible = false;
        dialog.show(*on);
    };
    return p;
}
