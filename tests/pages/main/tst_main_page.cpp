/*
 * Tests the main page, its window logic and its background checks against a local fake server,
 * with window, navigation, hot keys, dialogs and toasts replaced by recorders. init() builds a
 * fresh dialog host, server, pair of presenters and environment for a test, and cleanup() undoes
 * the process-wide state behind them. A test then clicks widgets, fires events on the bus or
 * awaits a logic method, and compares what the recorders, the server and the store hold
 * afterwards. Account, sync, configuration and event bus are singletons, so what one test leaves
 * in them can reach the next.
 */
#include "account/account.h"
#include "account/app_lock.h"
#include "account/token_store.h"
#include "app/studio_presenters.h"
#include "config/service_config.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/main_page_presenter.h"
#include "pages/main/dialogs/qq_group_dialog.h"
#include "pages/main/dialogs/user_info_dialog.h"
#include "pages/main/logics/main_page_logic.h"
#include "pages/main/widgets/main_page.h"
#include "services/backup/bak_util.h"
#include "services/sync/sync_util.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/fake_server/fake_app_info.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_account_presenter.h"
#include "support/recording_hud.h"
#include "support/recording_main_page_presenter.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QUrlQuery>

using quill_test::awaitTask;

namespace {
const QString noticePath = QStringLiteral("/app/notice/list");

// Writes the session straight into the account singleton, so no login request reaches the server.
// Pages built afterwards show this nickname; cleanup() clears the account again.
void logIn() {
    auto& account = Account::_getInstance();
    account.token = QStringLiteral("token-1");
    UserEntity user;
    user.id = 42;
    user.nick = QStringLiteral("青衫");
    account.user = user;
}

// Keeps the order in which the server lists its requests, with repeats, so callers can search the
// list or check every entry.
QStringList pathsOf(const FakeServer& server) {
    QStringList out;
    for (const auto& r : server.requests())
        out << r.path;
    return out;
}
} // namespace

class TestMainPage : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // backgroundChecksSilentOffline() resets this in mid-test to get an unreachable server, so
    // code that runs after such a reset must not use it.
    std::unique_ptr<FakeServer> server;
    // The route handler reads this and noticeFails at the time of a request, so a test can change
    // the answer after init() has installed the route.
    nlohmann::ordered_json noticeIds = nlohmann::ordered_json::array();
    bool noticeFails = false;
    // One ordered log for the environment hooks and the sync login prompt. Tests compare it whole,
    // so a new entry from any hook changes their expected lists.
    QStringList calls;
    std::shared_ptr<quill_test::RecordingAccountPresenter> accounts;
    std::shared_ptr<quill_test::RecordingMainPagePresenter> dialogs;

    // Replaces the whole environment, not single hooks, so closeMatrix() can call it again over
    // the one from init(). The flag and the route are captured by value because the hooks are
    // called long after the parameters are gone.
    void installEnvironment(bool preventClose, const QString& route) {
        MainPageLogic::Environment env;
        env.isPreventClose = [preventClose] { return preventClose; };
        env.setPreventClose = [this](bool on) { calls << QStringLiteral("prevent %1").arg(on); };
        env.destroyWindow = [this] { calls << QStringLiteral("destroy"); };
        env.currentRoute = [route] { return route; };
        env.resetNavigation = [this] { calls << QStringLiteral("reset"); };
        // The co_return makes this lambda a coroutine, which its Task return type needs. The body
        // never suspends and reads the captured this from the closure object, not from the
        // coroutine frame; an added co_await would need the closure to outlive it.
        env.registerGlobalHotKey = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("register");
            co_return;
        };
        env.unregisterAllHotKeys = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("unregister");
            co_return;
        };
        MainPageLogic::setEnvironment(std::move(env));
    }

private Q_SLOTS:
    // Runs once, before the first init(). The 10 ms start-up delay is relied on elsewhere:
    // backgroundChecksSilentOffline() waits for more than 10 ms and startUpChecks() lets 50 ms
    // pass, so a longer delay means raising both.
    void initTestCase() {
        TokenStore::setKeyringEnabled(false);
        Account::_getInstance().setSocketActions({[] {}, [] {}});
        MainPageLogic::setStartupDelayMs(10);
    }
    // The order matters: the dialog presenter is created from the open host, and the server must
    // have started before it is made the API base. A failed QVERIFY here keeps the test function
    // from running on a half-built fixture.
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("main_page_hive"));
        QVERIFY(host);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        noticeFails = false;
        noticeIds = nlohmann::ordered_json::array();
        server->route(
            QStringLiteral("post"), noticePath,
            [this](FakeRequest&) {
                if (noticeFails)
                    return FakeReply::fail(500, QStringLiteral("公告服务不可用"));
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                // The title is the same for all entries, so the rows of noticeDot() differ just in
                // ids and their order.
                for (const auto& id : noticeIds)
                    list.push_back({{"id", id}, {"title", "t"}});
                return FakeReply::ok({{"currentPage", 1}, {"list", list}});
            },
            FakeServer::Access::open);
        calls.clear();
        accounts = quill_test::RecordingAccountPresenter::create();
        dialogs = quill_test::RecordingMainPagePresenter::create(host.get());
        // The default is prevention on at the root route, the combination in which closeMatrix()
        // sees the close handler act. Tests that need another one install it themselves.
        installEnvironment(true, QStringLiteral("/"));
        SyncUtil::instance().setLoginPrompt([this] { calls << QStringLiteral("login prompt"); });
    }
    // The account is cleared while host, server and store are still up, and the store is closed
    // last. The dirty flag is reset by hand because closeMatrix() leaves it set after its dirty
    // rows.
    void cleanup() {
        MainPageLogic::setEnvironment({});
        awaitTask(Account::_getInstance().clear());
        SyncUtil::instance().isExistsDirty = false;
        host.reset();
        server.reset();
        ServiceConfig::clearAll();
        HiveUtil::close();
    }

    // The dot depends on the ids joined by commas in server order, compared with the stored text.
    // Ids 9, 12, 3 against "12,9,3" light it although the set is the same, while an empty list
    // leaves it off even though "12" is stored.
    void noticeDot_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dot");
        QTest::newRow("empty list") << QList<qint64>{} << "12" << false;
        QTest::newRow("same") << QList<qint64>{12, 9, 3} << "12,9,3" << false;
        QTest::newRow("other order") << QList<qint64>{9, 12, 3} << "12,9,3" << true;
        QTest::newRow("new notice") << QList<qint64>{13, 12, 9, 3} << "12,9,3" << true;
    }
    void noticeDot() {
        QFETCH(QList<qint64>, ids);
        QFETCH(QString, stored);
        QFETCH(bool, dot);
        for (qint64 id : ids)
            noticeIds.push_back(id);
        // The stored ids stand for what was seen before, so they have to be in place before the
        // refresh compares against them.
        HiveUtil::setString(MainPageLogic::noticeIdsKey, stored);
        MainPageLogic logic;
        awaitTask(logic.updateNoticeRedDot());
        QCOMPARE(logic.noticeRedDot(), dot);
        const auto request = server->lastRequest(noticePath);
        QVERIFY(request);
        // The comparison is on the dumped text, so the order of the keys counts as well as their
        // values.
        QCOMPARE(QString::fromStdString(request->object().dump()),
                 QStringLiteral(R"({"page":1,"pageSize":100,"order":"DESC"})"));
        // A failed refresh tells why and keeps the dot.
        RecordingHud hud;
        noticeFails = true;
        awaitTask(logic.updateNoticeRedDot());
        // The data rows arrive here with the dot on and with it off, so the failure is shown
        // neither to clear a lit dot nor to light a dark one.
        QCOMPARE(logic.noticeRedDot(), dot);
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("公告服务不可用")});
    }

    // The checks the author did not ask for (notice dot, popup, version) stay silent offline: no
    // server configured, or the server not reachable. A version check the author asked for still
    // says why it failed.
    void backgroundChecksSilentOffline_data() {
        QTest::addColumn<bool>("configured");
        QTest::newRow("no server configured") << false;
        QTest::newRow("server not reachable") << true;
    }
    void backgroundChecksSilentOffline() {
        QFETCH(bool, configured);
        // The two cases fail at different points: destroying the server leaves its address
        // configured with nothing listening there, while clearing the configuration leaves no
        // address to call.
        if (configured)
            server.reset();
        else
            ServiceConfig::clearAll();
        // Created before the page, so that toasts raised during construction or by the start-up
        // checks are caught too.
        RecordingHud hud;
        QElapsedTimer sincePage;
        sincePage.start();
        auto* page = new MainPage(accounts, dialogs, StudioPages::mainTabs(dialogs));
        host->setContent(page);
        MainPageLogic logic;
        // The three checks are also awaited directly, besides the ones the page starts by itself.
        // The false passed to the version check marks it as not asked for by the author; the call
        // near the end passes true.
        awaitTask(logic.updateNoticeRedDot());
        awaitTask(MainPagePrompts::checkVersionUpgrade(dialogs, false));
        awaitTask(MainPagePrompts::showActivePopup(dialogs));
        // Leaving the first tab and returning to it triggers another notice refresh, as
        // tabEntries() shows, so that path is covered offline as well.
        QTest::mouseClick(page->menuEntry(1), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(page->menuEntry(0), Qt::LeftButton, {}, QPoint(3, 3));
        // Past the start-up checks: due 10 ms after the page started, done once their requests
        // have come back.
        QTRY_VERIFY(sincePage.elapsed() > 10);
        // Timers that have fallen due must run first and send their requests; waiting for requests
        // at rest before that could succeed with nothing sent yet.
        QCoreApplication::processEvents();
        QVERIFY(quill_test::awaitRequestsAtRest());
        QVERIFY2(hud.toasts.isEmpty(), qPrintable(hud.toasts.join(QLatin1Char('|'))));
        awaitTask(MainPagePrompts::checkVersionUpgrade(dialogs, true));
        QCOMPARE(hud.toasts.size(), 1); // "连接错误", or "无网络连接" where the machine has no network
        QVERIFY(hud.toasts.first() == QStringLiteral("连接错误") ||
                hud.toasts.first() == QStringLiteral("无网络连接"));
    }

    // The rows trace the decision in order. With prevention off or another route on top nothing
    // happens; a clean state destroys the window without asking; a dirty state asks, and the
    // answer picks closing, syncing or, unanswered, staying open.
    void closeMatrix_data() {
        QTest::addColumn<bool>("prevent");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("expected");
        // An answer is prepared although no question is expected. If the handler asked by mistake,
        // it would get "直接关闭" and the log would show "destroy".
        QTest::newRow("prevention off") << false << "/" << true << "直接关闭" << false << QStringList{};
        QTest::newRow("editor on top")
            << true << "/bookEditor" << true << "直接关闭" << false << QStringList{};
        QTest::newRow("dirty close") << true << "/" << true << "直接关闭" << true << QStringList{"destroy"};
        // Syncing while logged out ends at the login prompt, and the window is not destroyed.
        QTest::newRow("dirty sync") << true << "/" << true << "同步云端" << true
                                    << QStringList{"login prompt"};
        QTest::newRow("dirty, unanswered") << true << "/" << true << "" << true << QStringList{};
        QTest::newRow("clean") << true << "/" << false << "" << false << QStringList{"destroy"};
    }
    void closeMatrix() {
        QFETCH(bool, prevent);
        QFETCH(QString, route);
        QFETCH(bool, dirty);
        QFETCH(QString, choice);
        QFETCH(bool, asked);
        QFETCH(QStringList, expected);
        // Overrides the environment from init() before the logic is built, so the handler sees
        // this row's flag and route.
        installEnvironment(prevent, route);
        dialogs->closeAnswer = choice;
        MainPageLogic logic(dialogs);
        SyncUtil::instance().isExistsDirty = dirty;
        awaitTask(logic.onWindowClose());
        QTRY_COMPARE(calls, expected);
        // Checked apart from calls, because a clean close and a confirmed dirty close both log
        // just "destroy".
        QCOMPARE(dialogs->asked, asked ? QStringList{"ask close"} : QStringList{});
    }

    // An expired login logs out and resets the navigation; logged out it is ignored.
    void tokenInvalid() {
        RecordingHud hud;
        MainPageLogic logic;
        logic.onInit();
        // onInit() has effects of its own, such as registering the hot key, which must not mix
        // with what the events cause.
        calls.clear();
        eventBus().fire(TokenInvalidEvent{});
        // Events are delivered later than fire() returns, so the bus has to be drained before the
        // absence of a toast or reset proves anything.
        QVERIFY(quill_test::drainEventBus());
        QVERIFY(!hud.toasts.contains(MainPageLogic::tokenInvalid));
        QVERIFY(!calls.contains(QStringLiteral("reset")));

        logIn();
        // Gives the store a user entry to lose; without it the containsKey() check below would
        // pass even if logout left the store alone.
        HiveUtil::setString(Account::userKey, QStringLiteral("{}"));
        // Several requests expire together: one logout, one toast, one reset.
        eventBus().fire(TokenInvalidEvent{});
        eventBus().fire(TokenInvalidEvent{});
        QTRY_VERIFY(calls.contains(QStringLiteral("reset")));
        // The wait above ends at the first reset. Draining lets the second event be handled too,
        // so that a repeated logout would show up in the counts.
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(calls.count(QStringLiteral("reset")), 1);
        QCOMPARE(hud.toasts.count(MainPageLogic::tokenInvalid), 1);
        QVERIFY(!Account::_getInstance().isLogin());
        QVERIFY(!HiveUtil::containsKey(Account::userKey));
        logic.onClose();
    }

    void hotKeysChangedReregister() {
        MainPageLogic logic;
        logic.onInit();
        // The first registration comes from onInit() and may arrive late. It must be seen before
        // the log is cleared, or it would slip into the list compared after the event.
        QTRY_VERIFY(calls.contains(QStringLiteral("register")));
        calls.clear();
        eventBus().fire(HotKeyChangedEvent{});
        // The order is part of the check: the old keys are released before the new ones are
        // registered.
        QTRY_COMPARE(calls, (QStringList{"unregister", "register"}));
        calls.clear();
        logic.onClose();
        QTRY_COMPARE(calls, QStringList{"unregister"});
    }

    // The lock shows on the first main window of the process only, and the 2-s checks do not wait
    // for it; the daily backup runs only when switched on. The server's announcement and a newer
    // version are shown through the page's presenter.
    void startUpChecks() {
        // The checks of controllers built by earlier tests are not cancelled with them: once due
        // (10 ms after each start), they run out before the server has anything to offer. A fast
        // earlier test ends before its checks are due, and they would take the popup below.
        QTest::qWait(50);
        QVERIFY(quill_test::awaitRequestsAtRest());
        // Added after the wait above, so leftover checks cannot use up the popup or the version
        // meant for this page.
        auto& info = server->addModule<FakeAppInfo>();
        info.popup.data = {{"id", 5}, {"title", "公告"}, {"content", "新功能上线"}};
        info.version.data = {{"id", 1}, {"clientType", 3}, {"version", "99.0.0"}, {"upgradeType", 2}};
        // The lock check is granted once per process, and pages built by earlier tests may have
        // taken it. The reset makes the next page count as the first again.
        MainPageLogic::resetAppLockCheckForTest();
        HiveUtil::setString(AppLock::key,
                            AppLock::encode({0, 1, 2, 5, 8}, QByteArray(16, 's'), 1, QString()));
        HiveUtil::setBool(BakUtil::allBookAutoBakKey, true);
        // Empties the table and adds one book, so the backup has known content whatever was there
        // before.
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book")));
        BookEntity book;
        book.id = QStringLiteral("b");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        // release() hands the raw pointer to the host; the unique_ptr must not delete the page as
        // well.
        auto first = std::make_unique<MainPage>(accounts, dialogs, StudioPages::mainTabs(dialogs));
        host->setContent(first.release());
        QTRY_COMPARE(accounts->appLockChecks.size(), 1);
        QTRY_VERIFY(pathsOf(*server).contains(noticePath));
        // Popup and version are checked without a retry, so this relies on their requests having
        // reached the server no later than the notice request awaited above.
        QVERIFY(pathsOf(*server).contains(QStringLiteral("/app/popup")));
        QVERIFY(pathsOf(*server).contains(QStringLiteral("/app/version")));
        QTRY_VERIFY(!BakUtil::lastBakTime().isEmpty());
        QTRY_COMPARE(dialogs->popups.size(), 1);
        QCOMPARE(dialogs->popups.first().id.value_or(0), 5);
        QTRY_COMPARE(dialogs->upgrades.size(), 1);
        QCOMPARE(dialogs->upgrades.first().version.value_or(QString()), QStringLiteral("99.0.0"));
        // A second main window in the same process must not ask for the lock again: the count
        // stays at 1, and takeAppLockCheck() finds the one grant already used.
        host->setContent(new MainPage(accounts, dialogs, StudioPages::mainTabs(dialogs)));
        QCoreApplication::processEvents();
        QCOMPARE(accounts->appLockChecks.size(), 1);
        QVERIFY(!MainPageLogic::takeAppLockCheck());
    }

    // Entries 0-2 switch the tab and announce it; 3 and 4 leave the tab alone.
    void tabEntries() {
        auto* page = new MainPage(accounts, dialogs, StudioPages::mainTabs(dialogs));
        host->setContent(page);
        QList<int> switched;
        // The handler writes to switched by reference. The subscription is declared after the list
        // and so is destroyed before it.
        auto sub = eventBus().on<MainPageTabSwitchEvent>(
            [&](const MainPageTabSwitchEvent& e) { switched << e.index; });
        QTest::mouseClick(page->menuEntry(1), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_COMPARE(switched, QList<int>{1});
        QCOMPARE(page->tabs()->currentIndex(), 1);
        QTest::mouseClick(page->menuEntry(3), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(page->menuEntry(4), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_COMPARE(host->dialogCount(), 1); // the writers' group dialog
        QCOMPARE(page->tabs()->currentIndex(), 1);
        // Drops the earlier requests, so the notice request looked for below was made after this
        // point.
        server->clearRequests();
        QTest::mouseClick(page->menuEntry(0), Qt::LeftButton, {}, QPoint(3, 3));
        // The exact list also proves that entries 3 and 4 announced no switch, since their clicks
        // came between these two.
        QTRY_COMPARE(switched, (QList<int>{1, 0}));
        QTRY_VERIFY(pathsOf(*server).contains(noticePath));
        QCOMPARE(page->nickname(), QStringLiteral("单机模式·未登录"));
    }

    // The user menu's account row closes the menu and asks the page's presenter for the account
    // dialog. Logout: the session goes, the event is posted, nothing reaches the server, and the
    // avatar then asks the presenter for a login.
    void userMenuLogout() {
        logIn();
        auto* page = new MainPage(accounts, dialogs, StudioPages::mainTabs(dialogs));
        host->setContent(page);
        QCOMPARE(page->nickname(), QStringLiteral("青衫"));
        int logouts = 0;
        auto sub = eventBus().on<LogoutSuccessEvent>([&](const auto&) { ++logouts; });
        // Opens the menu from the avatar and finds a row by its accessible name. It expects no
        // dialog to be open beforehand, as it waits for a count of exactly 1. Failure is a null
        // pointer for the caller to QVERIFY, because that macro's bare return does not compile in
        // a lambda that returns a pointer.
        const auto menuRow = [&](const QString& name) -> MouseHover* {
            QTest::mouseClick(page->avatar(), Qt::LeftButton, {}, QPoint(30, 30));
            if (!QTest::qWaitFor([&] { return host->dialogCount() == 1; }))
                return nullptr;
            for (auto* row : host->topDialogContent()->findChildren<MouseHover*>())
                if (row->accessibleName() == name)
                    return row;
            return nullptr;
        };
        MouseHover* manage = menuRow(QStringLiteral("账号管理"));
        QVERIFY(manage);
        QTest::mouseClick(manage, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_COMPARE(accounts->opened.size(), 1);
        QCOMPARE(accounts->opened.first().kind, AccountDialogRequest::Kind::editAccount);
        QTRY_COMPARE(host->dialogCount(), 0);
        // Cleared so that the count of 1 after the last avatar click refers to the login request
        // alone.
        accounts->opened.clear();

        MouseHover* logout = menuRow(QStringLiteral("退出登录"));
        QVERIFY(logout);
        server->clearRequests();
        QTest::mouseClick(logout, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_COMPARE(logouts, 1);
        // No retry here: the menu must already be closed when the logout event arrives.
        QCOMPARE(host->dialogCount(), 0);
        QVERIFY(!Account::_getInstance().isLogin());
        // Only the window's own start-up checks (with the sync button's look at the server and the
        // room lobby's first load) talk to the server; the logout sends nothing.
        const QStringList startUp = {QStringLiteral("/app/popup"),
                                     QStringLiteral("/app/version"),
                                     noticePath,
                                     QStringLiteral("/app/user/info"),
                                     QStringLiteral("/app/device/check"),
                                     QStringLiteral("/app/sync/state"),
                                     QStringLiteral("/app/room/activeRoom"),
                                     QStringLiteral("/app/room/list")};
        // Start-up requests may still come in after the list was cleared, so it cannot be expected
        // to be empty. Any path outside the allowed ones fails and is named in the message.
        for (const QString& path : pathsOf(*server))
            QVERIFY2(startUp.contains(path), qPrintable(path));
        QTRY_COMPARE(page->nickname(), QStringLiteral("单机模式·未登录"));
        QTest::mouseClick(page->avatar(), Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(accounts->opened.size(), 1);
        QCOMPARE(accounts->opened.first().kind, AccountDialogRequest::Kind::login);
    }

    // A nickname longer than its row is cut inside the room right of "昵称": the label's margin
    // and the gap after it stay bare ground.
    void userMenuCutsALongNickname() {
        logIn();
        const QString nick = QString(30, QChar(0x6C49));
        // Changed before the page is built, so the menu opens with the long name already in place.
        Account::_getInstance().user->nick = nick;
        auto* page = new MainPage(accounts, dialogs, StudioPages::mainTabs(dialogs));
        host->setContent(page);
        QTest::mouseClick(page->avatar(), Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE(host->dialogCount(), 1);
        MouseHover* row = nullptr;
        for (auto* r : host->topDialogContent()->findChildren<MouseHover*>())
            if (r->accessibleName() == QStringLiteral("昵称"))
                row = r;
        QVERIFY(row);
        const QImage shot = row->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        QFont label = row->font();
        label.setPixelSize(13);
        // The label starts 15 px from the row's left edge. If its text is 26 px wide, labelEnd is
        // 41 and the gap check below covers x from 43 up to, but not including, 51.
        const int labelEnd = 15 + QFontMetrics(label).horizontalAdvance(QStringLiteral("昵称"));
        // The top left pixel serves as the ground colour, so a border or rounded corner drawn
        // there would upset every comparison below.
        const QRgb ground = shot.pixel(0, 0);
        // Takes logical pixels and scales them to the grabbed image, with the end excluded. At a
        // ratio of 2, bare(0, 14) scans columns 0 to 27 over the full height; without the scaling
        // it would look at the wrong half of the row.
        const auto bare = [&](int from, int to) {
            for (int x = int(from * ratio); x < int(to * ratio); ++x)
                for (int y = 0; y < shot.height(); ++y)
                    if (shot.pixel(x, y) != ground)
                        return false;
            return true;
        };
        QVERIFY(bare(0, 14));
        // Starts 2 px after the measured end of the label, which leaves room for rounding at the
        // edge of the last glyph.
        QVERIFY(bare(labelEnd + 2, labelEnd + 10));
        QCOMPARE(row->toolTip(), nick); // the whole nickname on hover
    }

    // The side bar's icons and the user menu's rows open their dialogs through the presenter the
    // page was built with; the menu closes first.
    void dialogEntries_data() {
        // An icon of 0 or more is an index for bottomIcon(), and the row name is then unused; -1
        // makes the test look up the row by its accessible name.
        QTest::addColumn<int>("icon"); // -1: a row of the user menu
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("asked");
        QTest::newRow("help") << 1 << ""
                              << "help 0";
        QTest::newRow("notices") << 2 << ""
                                 << "notices";
        QTest::newRow("settings") << 3 << ""
                                  << "settings";
        QTest::newRow("points centre") << -1 << "积分中心"
                                       << "tasks";
        QTest::newRow("profile") << -1 << "编辑资料"
                                 << "editUser";
    }
    void dialogEntries() {
        QFETCH(int, icon);
        QFETCH(QString, row);
        QFETCH(QString, asked);
        logIn();
        auto* page = new MainPage(accounts, dialogs, StudioPages::mainTabs(dialogs));
        host->setContent(page);
        if (icon >= 0) {
            QTest::mouseClick(page->bottomIcon(icon), Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            QTest::mouseClick(page->avatar(), Qt::LeftButton, {}, QPoint(30, 30));
            QTRY_COMPARE(host->dialogCount(), 1);
            MouseHover* target = nullptr;
            for (auto* r : host->topDialogContent()->findChildren<MouseHover*>())
                if (r->accessibleName() == row)
                    target = r;
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
            // The menu has to be gone before the presenter's record is compared, which covers the
            // closing as well as the opening.
            QTRY_COMPARE(host->dialogCount(), 0);
        }
        // Compared as a whole list, so a second dialog opened by the same click would fail too.
        QTRY_COMPARE(dialogs->asked, QStringList{asked});
    }

    void writersGroup() {
        // The key contains characters with a meaning of their own in URLs. It must come back
        // unchanged from the decoded query, which a missing or doubled escape would break.
        const QUrl url = QQGroupDialog::joinUrl(QStringLiteral("AbC123"), QStringLiteral("a/b+c="));
        QCOMPARE(url.host(), QStringLiteral("qm.qq.com"));
        QCOMPARE(url.path(), QStringLiteral("/cgi-bin/qm/qr"));
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        // Parameters are read by position below, so their order is fixed by this test along with
        // their number.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), (QPair<QString, QString>{"k", "AbC123"}));
        QCOMPARE(items.at(1), (QPair<QString, QString>{"jump_from", "webapi"}));
        QCOMPARE(items.at(2), (QPair<QString, QString>{"authKey", "a/b+c="}));
        RecordingHud hud;
        // Nothing to copy without a group number: the clipboard keeps what it had.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QQGroupDialog::copyGroupNumber();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(hud.toasts, QStringList{QQGroupDialog::unavailable});
        hud.toasts.clear();
        // The number is set after the first attempt, and the next copy already uses it, so it is
        // looked up when copying.
        ServiceConfig::setValue(QStringLiteral("QUILL_QQ_GROUP_NUMBER"), QStringLiteral("100200300"));
        QQGroupDialog::copyGroupNumber();
        // Copying twice gives two toasts: a repeated message with the same text is shown again,
        // not swallowed.
        QQGroupDialog::copyGroupNumber();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("100200300"));
        QCOMPARE(hud.toasts, (QStringList{"拷贝成功", "拷贝成功"}));
    }
};

// The moc output included below has to follow the class, because a Q_OBJECT class defined in a
// .cpp file needs its meta-object code compiled in the same unit.
QUILL_TEST_MAIN(TestMainPage)
#include "tst_main_page.moc"
