#pragma once

#include "account/account.h"
#include "account/token_store.h"
#include "base/timing_util.h"
#include "config/service_config.h"
#include "data/local/writer_db.h"
#include "pages/main/logics/account_flow_logic.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_account_presenter.h"
#include "support/recording_hud.h"

#include <QDir>
#include <QPointer>
#include <QTest>

#include <memory>

namespace quill_test {

// The dialog around an account controller, as the controller sees it: awaited toasts are recorded
// and finish at once; a close deletes the controller, as closing its dialog does.
class FakeFlowView : public AccountFlowView {
public:
    QCoro::Task<> showToastUntilGone(QString msg) override {
        awaitedToasts << msg;
        co_return;
    }
    QCoro::Task<> closeDialog() override {
        ++closes;
        delete logic.data();
        co_return;
    }

    QPointer<QObject> logic;
    QStringList awaitedToasts;
    int closes = 0;
};

// One account controller in its fake dialog, with a code button attached; the controller gets
// `presenter` and then `args`.
template <typename L>
struct FlowDialog {
    FakeFlowView view;
    QPointer<L> logic;
    GetCodeButtonState button;

    template <typename... Args>
    explicit FlowDialog(std::shared_ptr<AccountFlowPresenter> presenter, Args&&... args) {
        logic = new L(std::move(presenter), std::forward<Args>(args)...);
        view.logic = logic.data();
        logic->setView(&view);
        logic->codeButton().attach(&button);
    }
    ~FlowDialog() { delete logic.data(); }
};

// A fake server with accounts and the third-party endpoints, a fresh settings store, a logged-out
// session, recorded toasts and a presenter that records what the flows ask for next.
struct AccountFlowFixture {
    std::unique_ptr<FakeServer> server;
    FakeOAuth* oauth = nullptr;
    std::unique_ptr<RecordingHud> hud;
    std::shared_ptr<RecordingAccountPresenter> presenter;

    // Call from initTestCase.
    static void initOnce(const QString& name) {
        TokenStore::setKeyringEnabled(false);
        const QString folder = QDir::tempPath() + QLatin1Char('/') + name;
        QDir(folder).removeRecursively();
        HiveUtil::initAt(folder);
        Account::_getInstance().setSocketActions({[] {}, [] {}});
    }

    bool start() {
        server = std::make_unique<FakeServer>();
        if (server->start() == 0)
            return false;
        server->useAsApiBase();
        oauth = &server->addModule<FakeOAuth>();
        hud = std::make_unique<RecordingHud>();
        presenter = RecordingAccountPresenter::create();
        TimingUtil::reset();
        awaitTask(Account::_getInstance().clear());
        awaitTask(WriterDB::instance().dropOfflineDB());
        return true;
    }

    void stop() {
        awaitTask(Account::_getInstance().clear());
        hud.reset();
        server.reset();
        ServiceConfig::clearAll();
        TimingUtil::reset();
    }

    // Logs `account` in directly, as an earlier login would have.
    void logIn(FakeAccount& account) {
        awaitTask(
            Account::_getInstance().saveToken(server->accounts().login(account, QStringLiteral("device"))));
        awaitTask(Account::_getInstance().updateUserInfo(true));
    }

    QList<FakeRequest> sent(const QString& path) const { return server->requestsTo(path); }
    static QString bodyOf(const FakeRequest& request) {
        return QString::fromStdString(request.object().dump());
    }
};

} // namespace quill_test
