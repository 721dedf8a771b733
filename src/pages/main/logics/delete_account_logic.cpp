/*
 * Keeps the deletion reason, cut to maxLength, and answers a confirm tap with a debounced toast;
 * no request is sent.
 */
#include "pages/main/logics/delete_account_logic.h"

#include "appearance/hud_util.h"

DeleteAccountLogic::DeleteAccountLogic(std::shared_ptr<AccountFlowPresenter> presenter, QObject* parent)
    : AccountFlowLogic(std::move(presenter), parent) {}

void DeleteAccountLogic::setReason(const QString& text) {
    reason_ = text.left(maxLength);
    Q_EMIT changed();
}

void DeleteAccountLogic::onClickConfirm() {
    if (!isConfirmEnabled())
        return;
    debounced(QStringLiteral("confirm"), [] { HUDUtil::showToast(unavailableToast); });
}
