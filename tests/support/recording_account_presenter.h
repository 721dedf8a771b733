#pragma once

#include "pages/main/logics/account_flow_presenter.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace quill_test {

// An account presenter that shows nothing: it records the dialogs asked for, the navigation
// resets, the missing-runtime alerts, the app-lock checks (whose callbacks it keeps) and the ends of the
// program after wrong patterns.
class RecordingAccountPresenter : public AccountFlowPresenter {
public:
    static std::shared_ptr<RecordingAccountPresenter> create() {
        return std::make_shared<RecordingAccountPresenter>();
    }

    void openAccountDialog(const AccountDialogRequest& request) override { opened << request; }
    void resetNavigation() override { ++navigationResets; }
    void showWebviewMissing(const QString& content) override { webviewAlerts << content; }
    void verifyAppLock(std::function<void()> onVerified) override { appLockChecks << std::move(onVerified); }
    void closeAfterWrongPatterns() override { ++windowCloses; }

    QList<AccountDialogRequest> opened;
    int navigationResets = 0;
    QStringList webviewAlerts;
    QList<std::function<void()>> appLockChecks;
    int windowCloses = 0;
};

} // namespace quill_test
