/*
 * Runs the sync dialog, its logic, the sync button and the dirty tip against a fake sync server,
 * using the real local database code. Before each test init() starts the server, installs fixed
 * answers for the storage and clear routes, opens a dialog host and polls once. The tests then
 * write dirty rows, change an answer or fire sync events, and compare the texts shown, the
 * requests received and the order of toasts and loading layers. The sync state sits in the shared
 * SyncUtil instance, so flags raised by one test have to be lowered before the next.
 */
#include "data/local/tb_base.h"
#include "data/local/tb_statistic.h"
#include "entity/statistic_entity.h"
#include "logic/sync_handle_logic.h"
#include "pages/bookshelf/dialogs/bookshelf_presenter.h"
#include "pages/bookshelf/dialogs/data_sync_dialog.h"
#include "pages/bookshelf/logics/data_sync_logic.h"
#include "pages/bookshelf/logics/shelf_presenter.h"
#include "pages/bookshelf/widgets/dirty_tip_widget.h"
#include "support/dialog_host.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/test_env.h"
#include "widget/custom_alert_dialog.h"
#include "widget/settings_list_item_widget.h"
#include "widget/sync_handle_widget.h"
#include "widget/themed_label.h"

using quill_test::awaitTask;

namespace {
// Toasts, the loading layer and the sync events in the order they happened.
class OrderedHud : public HudPresenter {
public:
    // The object installs itself as the presenter for its own lifetime, so a test creates it
    // before the call whose toasts and loading layers it wants to see.
    OrderedHud() { HUDUtil::setPresenter(this); }
    ~OrderedHud() override { HUDUtil::setPresenter(nullptr); }
    void showToast(const QString& msg) override { log << QStringLiteral("toast ") + msg; }
    void showLoading(const QString& msg) override { log << QStringLiteral("loading ") + msg; }
    void dismiss() override {
        // The sync flag is read at the moment of closing. A layer closed too early therefore
        // leaves a different text in the log, and an exact comparison fails.
        log << (SyncUtil::instance().isSyncing ? QStringLiteral("dismiss while syncing")
                                               : QStringLiteral("dismiss"));
    }
    QStringList log;
    // Declared after log, so it is destroyed first and its handler can't write to a list that is
    // already gone.
    EventBus::Subscription sub = eventBus().on<SyncStateUpdateEvent>([this](const SyncStateUpdateEvent& e) {
        if (e.status == SyncStatus::finished)
            log << QStringLiteral("sync finished");
    });
};

// Keeps the order of arrival and any repeats, so a comparison checks both the sequence and the
// number of calls. Requests to paths outside keep are dropped and can't disturb it.
QStringList paths(const FakeServer& server, const QStringList& keep) {
    QStringList out;
    for (const auto& r : server.requests())
        if (keep.contains(r.path))
            out << r.path;
    return out;
}

const QString storagePath = QStringLiteral("/app/sync/storage");
const QString clearPath = QStringLiteral("/app/sync/clearFragment");
} // namespace

class TestDataSyncDialog : public QObject {
    Q_OBJECT

    FakeSyncFixture fx;
    std::unique_ptr<OverlayHost> host;
    // The clear route reads this at each request, so a test can set it after init() has installed
    // the route. init() puts it back to 200.
    int clearStatus = 200;

private Q_SLOTS:
    void initTestCase() { FakeSyncFixture::initOnce(); }
    void init() {
        QVERIFY(fx.start());
        clearStatus = 200;
        // These fixed numbers are what the tests expect on screen: 12 and 100 become "12SP/100SP",
        // and 3 becomes "3SP".
        fx.server->route(QStringLiteral("get"), storagePath, [](FakeRequest&) {
            return FakeReply::ok({{"usedSP", 12}, {"totalSP", 100}, {"expungedSP", 3}});
        });
        fx.server->route(
            QStringLiteral("post"), clearPath,
            [this](FakeRequest&) {
                return clearStatus == 200 ? FakeReply::ok()
                                          : FakeReply::fail(clearStatus, QStringLiteral("碎片清理繁忙"));
            },
            FakeServer::Access::user, false);
        host = quill_test::openDialogHost(QStringLiteral("data_sync_hive"));
        QVERIFY(host);
        // One poll is completed before the test body, so a later change of the sync flags comes
        // from what the test itself did.
        awaitTask(SyncUtil::instance().poll());
    }
    void cleanup() {
        // Requests the views started finish before their server goes.
        QTRY_VERIFY(!SyncUtil::instance().isSyncing);
        QTest::qWait(50);
        // The views go before the server, because they are the ones that send it requests.
        host.reset();
        fx.stop();
        // SyncUtil outlives the test, and a dirty flag left up would make the next test start with
        // the dot and the tip shown.
        SyncUtil::instance().setIsExistsDirty(false);
    }

    // The fake server's own figures (as the runnable one answers them): rows held and removals
    // kept; clearing the fragments drops the removals.
    void fakeServerFiguresAndClearing() {
        fx.sync->install(*fx.server); // its own routes instead of this test's
        FakeSync::put(*fx.user, QStringLiteral("book"), {{"id", "b1"}, {"name", "书"}});
        FakeSync::put(*fx.user, QStringLiteral("book"), {{"id", "b2"}, {"name", "书"}});
        // Two rows put and one removed leave one row held and one removal kept, hence "1SP" in
        // both figures below.
        FakeSync::remove(*fx.user, QStringLiteral("book"), QStringLiteral("b2"));
        DataSyncLogic logic;
        awaitTask(logic.getStorage());
        QCOMPARE(logic.usageText(), QStringLiteral("1SP/10000SP"));
        QCOMPARE(logic.fragmentText(), QStringLiteral("1SP"));
        QVERIFY(awaitTask(logic.clearFragment()));
        // The test doesn't call getStorage() again: clearFragment() reads the new figures itself.
        QTRY_COMPARE(logic.fragmentText(), QStringLiteral("0SP"));
    }

    void storageFigures_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("answered") << false;
        QTest::newRow("failed") << true;
    }
    void storageFigures() {
        QFETCH(bool, fail);
        if (fail) {
            FakeFault fault;
            fault.kind = FakeFault::Kind::httpStatus;
            fault.httpStatus = 500;
            fx.server->injectFault(storagePath, fault);
        }
        DataSyncLogic logic;
        // Dashes stand for figures not yet known. A failed request leaves them in place, so the
        // same texts are expected again after the 500 answer.
        QCOMPARE(logic.usageText(), QStringLiteral("-SP/-SP"));
        QCOMPARE(logic.fragmentText(), QStringLiteral("-SP"));
        awaitTask(logic.getStorage());
        QCOMPARE(logic.usageText(), fail ? QStringLiteral("-SP/-SP") : QStringLiteral("12SP/100SP"));
        QCOMPARE(logic.fragmentText(), fail ? QStringLiteral("-SP") : QStringLiteral("3SP"));
    }

    void oneDirtyStatistic() {
        StatisticEntity s;
        s.inputWordCount = 10;
        awaitTask(TBStatistic().createStatistic(s));
        DataSyncLogic logic;
        // This call also fills dirtyRows(), as pairs of a label and a count. The count is of rows,
        // not words: one statistic with 10 words gives "1条".
        awaitTask(logic.getLastSyncUsn());
        QCOMPARE(logic.dirtyRows().size(), 1);
        QCOMPARE(logic.dirtyRows().first().first, QStringLiteral("码字信息"));
        QCOMPARE(logic.dirtyRows().first().second, QStringLiteral("1条"));
    }

    // While anything is dirty the clean-up only explains why it waits; nothing is sent.
    void cleanupRefusedWhileDirty() {
        StatisticEntity s;
        awaitTask(TBStatistic().createStatistic(s));
        // Writing the row doesn't by itself settle the flag for this test; the awaited poll does,
        // and the dialog is opened only after that.
        awaitTask(SyncUtil::instance().poll());
        QVERIFY(SyncUtil::instance().isExistsDirty);
        DataSyncDialog{}.show(*host);
        SettingsListItemWidget* fragmentRow = nullptr;
        // The card holds several settings rows, and the text on the button is what tells the
        // clean-up row apart.
        for (auto* row : quill_test::topDialogCard(*host)->findChildren<SettingsListItemWidget*>())
            if (row->buttonText() == QStringLiteral("清理碎片"))
                fragmentRow = row;
        QVERIFY(fragmentRow);
        // Waiting for the figure makes sure the dialog has finished its storage request before the
        // click.
        QTRY_COMPARE(fragmentRow->valueLabel()->text(), QStringLiteral("3SP"));
        QTest::mouseClick(fragmentRow->button(), Qt::LeftButton, {}, QPoint(2, 2));
        // The alert now lies on top of the sync dialog, so the same lookup returns a different
        // card. Its single button shows that it informs and offers no way to go on.
        DialogCard* alert = quill_test::topDialogCard(*host);
        QVERIFY(alert);
        QCOMPARE(quill_test::dialogButtonTexts(alert), QStringList{QStringLiteral("我知道了")});
        // An absence can't be waited for, so a request sent by mistake gets a short time to arrive
        // before the check.
        QTest::qWait(30);
        QVERIFY(fx.server->requestsTo(clearPath).isEmpty());
    }

    // Success: the fragments go, the storage is read again and a sync runs to its end before the
    // loading layer closes.
    void cleanupSucceeds() {
        OrderedHud hud;
        DataSyncLogic logic;
        // Requests made during init() are dropped, so the recorded sequence begins with the clear
        // call.
        fx.server->clearRequests();
        QVERIFY(awaitTask(logic.clearFragment()));
        const QString statePath = QStringLiteral("/app/sync/state");
        QCOMPARE(paths(*fx.server, {clearPath, storagePath, statePath}),
                 (QStringList{clearPath, storagePath, statePath}));
        // A new logic starts at "-SP", so "3SP" proves that the storage was read again after the
        // clearing.
        QCOMPARE(logic.fragmentText(), QStringLiteral("3SP"));
        // Plain "dismiss" means that no sync was running when the layer closed. The finished event
        // isn't in the list yet because it is delivered later, which is why the next check waits.
        QCOMPARE(hud.log, (QStringList{QStringLiteral("loading 清理中"), QStringLiteral("dismiss")}));
        QTRY_VERIFY(hud.log.contains(QStringLiteral("sync finished")));
    }

    void cleanupFails() {
        OrderedHud hud;
        clearStatus = 503;
        DataSyncLogic logic;
        QVERIFY(!awaitTask(logic.clearFragment()));
        // The server's own message becomes the toast. The exact list also shows that dismiss()
        // isn't called on this path.
        QCOMPARE(hud.log,
                 (QStringList{QStringLiteral("loading 清理中"), QStringLiteral("toast 碎片清理繁忙")}));
        QVERIFY(fx.server->requestsTo(storagePath).isEmpty());
    }

    // The button hands every event to its owner, turns from start to end, reports an error, shows
    // its dot for local changes and leads to the conflict list when chapters are in conflict.
    void syncButton() {
        QList<int> seen;
        // The alert is the base's; the conflict list is counted.
        struct CountingPresenter : SyncHandlePresenter {
            using SyncHandlePresenter::SyncHandlePresenter;
            // The counter lives in the presenter, and the local shared pointer keeps it valid for
            // the reference taken below.
            int conflictLists = 0;
            void openConflictList() override { ++conflictLists; }
        };
        auto presenter = std::make_shared<CountingPresenter>(host.get());
        const int& conflictLists = presenter->conflictLists;
        auto* button = new SyncHandleWidget(
            std::make_shared<SyncHandleLogic>(), 1,
            [&](const SyncStateUpdateEvent& e) { seen << int(e.status); }, presenter);
        host->setContent(button);
        QCOMPARE(button->label(), SyncHandleWidget::syncLabel);
        QVERIFY(!button->showsDot());
        StatisticEntity s;
        awaitTask(TBStatistic().createStatistic(s));
        // The poll finds the new dirty row and the dot follows, with no status event involved: the
        // list compared further down holds just the two events fired by hand.
        awaitTask(SyncUtil::instance().poll());
        QVERIFY(button->showsDot());

        SyncStateUpdateEvent started;
        started.status = SyncStatus::started;
        eventBus().fire(started);
        QTRY_VERIFY(button->isSpinning());
        SyncStateUpdateEvent error;
        error.status = SyncStatus::error;
        error.message = QStringLiteral("设备已下线");
        eventBus().fire(error);
        QTRY_VERIFY(!button->isSpinning());
        QCOMPARE(seen, (QList<int>{int(SyncStatus::started), int(SyncStatus::error)}));
        DialogCard* alert = quill_test::topDialogCard(*host);
        QVERIFY(alert);
        QCOMPARE(quill_test::dialogButtonTexts(alert), (QStringList{"取消", "确定"}));

        QCOMPARE(conflictLists, 0);
        // Setting the flag is enough to change the label at once. A click in this state opens the
        // conflict list instead of starting a sync.
        SyncUtil::instance().setIsExistsConflict(true);
        QCOMPARE(button->label(), SyncHandleWidget::conflictLabel);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(conflictLists, 1);
        // Lowered here because cleanup() resets the dirty flag but not this one.
        SyncUtil::instance().setIsExistsConflict(false);
    }

    // The tip follows the dirty flag through its event and opens the dialog through the shelf's
    // presenter.
    void dirtyTip() {
        auto* tip = new DirtyTipWidget(std::make_shared<BookshelfPresenter>(host.get()));
        host->setContent(tip);
        QVERIFY(!tip->isShown());
        StatisticEntity s;
        awaitTask(TBStatistic().createStatistic(s));
        awaitTask(SyncUtil::instance().poll());
        QTRY_VERIFY(tip->isShown());
        QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_COMPARE(host->dialogCount(), 1);
        const auto rows = quill_test::topDialogCard(*host)->findChildren<SettingsListItemWidget*>();
        QVERIFY(!rows.isEmpty());
        // Seeing the storage request proves that the click opened the working sync dialog, not
        // just some card.
        QTRY_VERIFY(!fx.server->requestsTo(storagePath).isEmpty());
        // The poll works out the flag from the rows present, so deleting them with plain SQL is
        // enough to make the tip disappear.
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_statistic")));
        awaitTask(SyncUtil::instance().poll());
        QTRY_VERIFY(!tip->isShown());
    }
};

QUILL_TEST_MAIN(TestDataSyncDialog)
#include "tst_data_sync_dialog.moc"
