/*
 * Awaits a notice service and passes what it found, if anything, to the presenter. The shared
 * pointer is a by-value coroutine parameter, so it keeps the presenter alive across the wait.
 * Without a presenter, a version on offer is logged and a pop-up is dropped silently.
 */
#include "logic/main_page_presenter.h"

#include "base/log_util.h"
#include "services/notices/popup_util.h"
#include "services/notices/upgrade_util.h"

namespace MainPagePrompts {

QCoro::Task<> checkVersionUpgrade(std::shared_ptr<MainPagePresenter> presenter, bool isManual) {
    auto check = UpgradeUtil::checkVersionUpgrade(isManual);
    const std::optional<VersionUpgradeEntity> offer = co_await std::move(check);
    if (!offer)
        co_return;
    if (presenter)
        presenter->offerUpgrade(*offer);
    else
        LogUtil::w(QStringLiteral("no window to offer version ") + offer->version.value_or(QString()));
}

QCoro::Task<> showActivePopup(std::shared_ptr<MainPagePresenter> presenter) {
    auto read = PopupUtil::getCurrentActivePopup();
    const std::optional<PopupEntity> popup = co_await std::move(read);
    if (popup && presenter)
        presenter->showPopup(*popup);
}

} // namespace MainPagePrompts
