#include "pages/spelling/widgets/spelling_views.h"

#include "pages/spelling/dialogs/spelling_rank_dialog.h"
#include "pages/spelling/dialogs/spelling_room_dialog.h"
#include "pages/spelling/widgets/spelling_global_entry.h"
#include "widget/custom_alert_dialog.h"

SpellingLogic::Presenter SpellingViews::presenter() {
    SpellingLogic::Presenter p;
    p.showRoomDialog = [] { SpellingRoomDialog::show(SpellingUpdateRoomDialog::opener()); };
    p.showGlobalEntry = [] { SpellingGlobalEntry::instance().show(); };
    p.dismissGlobalEntry = [] { SpellingGlobalEntry::instance().dismiss(); };
    p.showRankDialog = [](qint64 roomId) {
        SpellingRankDialog dialog;
        dialog.roomId = roomId;
        dialog.show();
    };
    p.showNotice = [](const QString& title, const QString& content) {
        CustomAlertDialog dialog;
        dialog.title = title;
        dialog.content = content;
        dialog.confirmText = QStringLiteral("我知道了");
        dialog.hideCancel = true;
        dialog.dismissible = false;
        dialog.show();
    };
    return p;
}
