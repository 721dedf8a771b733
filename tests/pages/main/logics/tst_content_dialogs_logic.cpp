/*
 * Runs the controllers behind the content dialogs with a fake server whose content and account
 * records each test fills directly. A test changes those records, awaits a controller's task and
 * then compares three things: the body the server received, the controller's list or the stored
 * profile, and the toasts. Most failures are injected on one path, to show that a refused call
 * leaves the earlier state in place. The account and content pointers are set in init, after the
 * fixture has started, and are used by the tests of that round. Pure helpers, such as date lines
 * and device order, are checked without a request.
 */
#include "account/account.h"
#include "entity/notice_entity.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/main/logics/device_list_logic.h"
#include "pages/main/logics/edit_account_logic.h"
#include "pages/main/logics/edit_user_logic.h"
#include "pages/main/logics/faq_list_logic.h"
#include "pages/main/logics/main_page_logic.h"
#include "pages/main/logics/notice_list_logic.h"
#include "pages/main/logics/task_list_logic.h"
#include "pages/main/logics/third_login_flow.h"
#include "platform/device_util.h"
#include "settings/hive_util.h"
#include "support/account_flow_fixture.h"
#include "support/fake_server/fake_content.h"
#include "support/fake_server/fake_qny.h"
#include "support/fake_server/fake_storage.h"
#include "support/fake_url_opener.h"
#include "support/test_env.h"

#include <QTest>

using json = nlohmann::ordered_json;
using quill_test::awaitTask;

// The controllers of the account, device, profile, notices, help and tasks dialogs against the
// fake server: what each request carries, what the lists become and what a failure leaves.
class TestContentDialogsLogic : public QObject {
    Q_OBJECT

    quill_test::AccountFlowFixture fx;
    // Set again by each init, because the module is added to the server that the fixture has just
    // started there.
    FakeContent* content = nullptr;
    FakeAccount* account = nullptr;

    // The fault has no use count set here, so a test that needs the path to work again has to call
    // clearFaults, as the notices test does.
    static FakeFault serverError() {
        FakeFault fault;
        fault.httpStatus = 500;
        return fault;
    }

    // When no request reached the path the result is a null value, which dumps as "null". A
    // comparison then fails with readable text instead of reading a missing request.
    json lastBody(const QString& path) const {
        const auto r = fx.server->lastRequest(path);
        return r ? r->object() : json();
    }

private Q_SLOTS:
    void initTestCase() { quill_test::AccountFlowFixture::initOnce(QStringLiteral("content_dialogs_hive")); }
    void init() {
        QVERIFY(fx.start());
        content = &fx.server->addModule<FakeContent>();
        account = &fx.server->accounts().addAccount(QStringLiteral("13812345678"), QStringLiteral("secret1"));
        DeviceUtil::instance().deviceUuid = QStringLiteral("this-device");
    }
    void cleanup() { fx.stop(); }

    // The ids of the loaded list are stored in the server's order; an empty list stores "" and a
    // failure leaves the stored ids alone.
    void noticesStoreTheSeenIds() {
        // The ids run downwards, so the stored "12,9,3" shows that they are joined as received;
        // ascending sorting would give "3,9,12".
        for (qint64 id : {12, 9, 3})
            content->notices.push_back({{"id", id}, {"title", "t"}});
        NoticeListLogic logic;
        awaitTask(logic.load());
        QCOMPARE(logic.notices().size(), 3);
        QCOMPARE(HiveUtil::getString(MainPageLogic::noticeIdsKey), QStringLiteral("12,9,3"));
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/app/notice/list")).dump()),
                 QStringLiteral(R"({"page":1,"pageSize":100,"order":"DESC"})"));

        // Both the list in memory and the stored ids must outlast the failed reload, and the user
        // gets a toast.
        fx.server->injectFault(QStringLiteral("/app/notice/list"), serverError());
        awaitTask(logic.load());
        QCOMPARE(logic.notices().size(), 3);
        QCOMPARE(HiveUtil::getString(MainPageLogic::noticeIdsKey), QStringLiteral("12,9,3"));
        QVERIFY(!fx.hud->toasts.isEmpty());

        // The fault would also hit the next load. Only a successful empty reply may empty the list
        // and the stored ids.
        fx.server->clearFaults();
        content->notices = json::array();
        awaitTask(logic.load());
        QVERIFY(logic.notices().isEmpty());
        QCOMPARE(HiveUtil::getString(MainPageLogic::noticeIdsKey), QString());
    }

    // A reply that comes after the dialog has gone still records the ids.
    void noticeIdsStoredAfterTheDialogClosed() {
        content->notices.push_back({{"id", 7}});
        auto* logic = new NoticeListLogic;
        auto task = logic->load();
        // The controller goes away before the event loop has delivered the reply. The task is held
        // apart from it, so it can still be awaited, and what runs after the reply must not need
        // the object.
        delete logic;
        awaitTask(std::move(task));
        QCOMPARE(HiveUtil::getString(MainPageLogic::noticeIdsKey), QStringLiteral("7"));
    }

    void noticeClick_data() {
        QTest::addColumn<QString>("endAt");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("toast");
        using O = NoticeListLogic::ClickOutcome;
        const QString web = QStringLiteral("https://example.com/a");
        // The test passes 12:00 as the present time, so an end at 11:59 is over. The end is looked
        // at before the link: the link is good and a browser is there, yet nothing opens.
        QTest::newRow("ended a minute ago")
            << "2024-03-09 11:59:00" << web << true << int(O::ended) << NoticeListLogic::endedToast;
        // The same date with a T between day and time is read too; 12:01 is still ahead of 12:00.
        QTest::newRow("ends later") << "2024-03-09T12:01:00" << web << true << int(O::opened) << QString();
        QTest::newRow("no end") << "" << web << true << int(O::opened) << QString();
        QTest::newRow("no link") << ""
                                 << "" << true << int(O::nothing) << QString();
        // A browser is available in this row and the next, so the scheme of the link alone leads
        // to the refusal.
        QTest::newRow("file link") << ""
                                   << "file:///etc/passwd" << true << int(O::cannotOpen)
                                   << NoticeListLogic::cannotOpenToast;
        QTest::newRow("custom scheme")
            << ""
            << "quill://x" << true << int(O::cannotOpen) << NoticeListLogic::cannotOpenToast;
        QTest::newRow("no browser") << "" << web << false << int(O::cannotOpen)
                                    << NoticeListLogic::cannotOpenToast;
    }
    void noticeClick() {
        QFETCH(QString, endAt);
        QFETCH(QString, url);
        QFETCH(bool, browser);
        QFETCH(int, outcome);
        QFETCH(QString, toast);
        FakeUrlOpener opener;
        opener.available = browser;
        NoticeEntity notice;
        notice.endAt = endAt;
        notice.url = url;
        // A fixed time is handed in, so the rows give the same result on whatever day they run.
        const QDateTime now(QDate(2024, 3, 9), QTime(12, 0));
        QCOMPARE(int(NoticeListLogic::onClick(notice, now)), outcome);
        // The opener must be reached for the opened outcome and for no other. This catches a link
        // that is reported as refused but passed on all the same.
        QCOMPARE(opener.opened.size(), outcome == int(NoticeListLogic::ClickOutcome::opened) ? 1 : 0);
        QCOMPARE(fx.hud->toasts.value(0), toast);
    }

    void noticeDateLine_data() {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("line");
        QTest::newRow("blank") << "2024-03-09 08:05:00"
                               << "2024年03月09日 08:05";
        QTest::newRow("T") << "2024-03-09T08:05:00"
                           << "2024年03月09日 08:05";
        // The offset is ignored and the written time is shown. Converted to UTC it would read
        // 15:59, and converted to local time it would depend on the machine.
        QTest::newRow("zone kept as written") << "2024-03-09T23:59:00+08:00"
                                              << "2024年03月09日 23:59";
        QTest::newRow("unreadable") << "yesterday"
                                    << "";
    }
    void noticeDateLine() {
        QFETCH(QString, createdAt);
        QFETCH(QString, line);
        QCOMPARE(NoticeListLogic::dateLine(createdAt), line);
    }

    // Opening asks kind 1, a tab kind index + 1; a reply for a tab no longer selected is dropped;
    // an entry without an answer shows "答: ".
    void helpCategories() {
        // Only kinds 1 and 4 have entries, and the one of kind 1 has no content. The gaps at 2 and
        // 3 are used below for the dropped reply and the empty tab.
        content->faqs.insert(1, json::array({{{"title", "q1"}}}));
        content->faqs.insert(4, json::array({{{"title", "q4"}, {"content", "a4"}}}));
        FaqListLogic logic;
        awaitTask(logic.select(0));
        QCOMPARE(
            QString::fromStdString(lastBody(QStringLiteral("/app/faq/list")).dump()),
            QStringLiteral(R"({"page":1,"pageSize":100,"order":"ASC","orderByField":"sort","faqType":1})"));
        QCOMPARE(FaqListLogic::answer(logic.entries().at(0)), QStringLiteral("答: "));
        QCOMPARE(FaqListLogic::question(logic.entries().at(0)), QStringLiteral("问: q1"));

        // Both requests are under way before either is awaited. Index 1 asks for kind 2, which is
        // empty, and index 3 for kind 4, which has one entry. Had the reply for index 1 been taken
        // last, the list would be empty.
        auto slow = logic.select(1);
        auto fast = logic.select(3);
        awaitTask(std::move(fast));
        awaitTask(std::move(slow));
        QCOMPARE(logic.selectedIndex(), 3);
        QCOMPARE(logic.entries().size(), 1);
        QCOMPARE(logic.entries().at(0).title, std::optional<QString>(QStringLiteral("q4")));

        // Index 2 asks for kind 3. Its empty reply must clear the entry of the tab before, not
        // leave it standing.
        awaitTask(logic.select(2)); // a kind without entries
        QVERIFY(logic.entries().isEmpty());
    }

    void taskSections() {
        const auto task = [](const char* name, const char* type, int current, int count) {
            return json{{"taskName", name},
                        {"taskType", type},
                        {"awardGold", 20},
                        {"currentCount", current},
                        {"count", count}};
        };
        // Type "1" goes to the daily section and "2" to the one-time section, in the server's
        // order: a and d, then c and e. Task b has type "3" and appears in neither.
        content->tasks = json::array({task("a", "1", 1, 1), task("b", "3", 0, 1), task("c", "2", 0, 1),
                                      task("d", "1", 2, 1), task("e", "2", 1, 1)});
        fx.logIn(*account);
        TaskListLogic logic;
        awaitTask(logic.load());
        QCOMPARE(logic.daily().size(), 2);
        QCOMPARE(logic.oneTime().size(), 2);
        QCOMPARE(logic.daily().at(0).taskName, std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(logic.oneTime().at(0).taskName, std::optional<QString>(QStringLiteral("c")));
        QVERIFY(TaskListLogic::isDone(logic.daily().at(0)));    // 1/1
        // Done means that the two counts are equal, not that the target was reached or passed: 2
        // of 1 is not done.
        QVERIFY(!TaskListLogic::isDone(logic.daily().at(1)));   // 2/1
        QVERIFY(!TaskListLogic::isDone(logic.oneTime().at(0))); // 0/1
        QCOMPARE(TaskListLogic::awardLine(logic.daily().at(0)), QStringLiteral("可获得20积分"));

        // The second load replaces both sections. With appending, the daily section would still
        // hold a and d, and the other one would have three entries.
        content->tasks = json::array({task("only", "2", 0, 1)});
        awaitTask(logic.load());
        QVERIFY(logic.daily().isEmpty());
        QCOMPARE(logic.oneTime().size(), 1);
    }

    void deviceOrder_data() {
        QTest::addColumn<QStringList>("uuids");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("absent") << QStringList{"a", "b"} << QStringList{"a", "b"};
        QTest::newRow("once") << QStringList{"a", "me", "b"} << QStringList{"me", "a", "b"};
        // Just the first match moves to the front and the second keeps its place: a, me, b, me
        // becomes me, a, b, me. No entry is dropped, so the length stays 4.
        QTest::newRow("twice") << QStringList{"a", "me", "b", "me"} << QStringList{"me", "a", "b", "me"};
    }
    void deviceOrder() {
        QFETCH(QStringList, uuids);
        QFETCH(QStringList, ordered);
        QList<DeviceEntity> list;
        for (const auto& u : uuids) {
            DeviceEntity d;
            d.uuid = u;
            list << d;
        }
        QStringList out;
        for (const auto& d : DeviceListLogic::ordered(list, QStringLiteral("me")))
            out << *d.uuid;
        QCOMPARE(out, ordered);
    }

    // Rename sends the trimmed name even when unchanged, then reloads; delete reloads; a refusal
    // toasts and keeps the list.
    void deviceRenameAndDelete() {
        fx.logIn(*account);
        FakeAccount::Device other;
        other.id = 99;
        other.uuid = QStringLiteral("other");
        other.name = QStringLiteral("Old PC");
        // Added to the server's record before the first load, so that the list holds a device
        // besides the one in use.
        account->devices.append(other);
        DeviceListLogic logic;
        awaitTask(logic.load());
        const int count = int(logic.devices().size());
        QVERIFY(count >= 2);
        // A copy of the entry, because rename and remove reload the list it was found in.
        DeviceEntity listed;
        for (const auto& d : logic.devices())
            if (d.uuid == QStringLiteral("other"))
                listed = d;
        QVERIFY(awaitTask(logic.rename(listed, QStringLiteral("  Old PC "))));
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/app/device/update")).dump()),
                 QStringLiteral(R"({"deviceName":"Old PC","deviceUuid":"other"})"));
        // One request comes from the load at the start and one from the reload after the rename.
        QCOMPARE(fx.server->requestsTo(QStringLiteral("/app/device/list")).size(), 2);

        QVERIFY(awaitTask(logic.remove(listed)));
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/app/device/delete")).dump()),
                 QStringLiteral(R"({"deviceName":"Old PC","deviceUuid":"other"})"));
        QCOMPARE(logic.devices().size(), count - 1);

        fx.server->injectFault(QStringLiteral("/app/device/delete"), serverError());
        const auto before = logic.devices().size();
        // The refused delete returns false. The size was taken just before it, so the comparison
        // shows that the entry was not removed ahead of the server's answer.
        QVERIFY(!awaitTask(logic.remove(logic.devices().first())));
        QCOMPARE(logic.devices().size(), before);
        QVERIFY(!fx.hud->toasts.isEmpty());
    }

    // Unlinking sends the kind alone and the rows follow the refreshed record; the question names
    // the kind.
    void unbindThroughTheServer() {
        // Set on the server before the login, so the record fetched then already shows QQ as
        // linked.
        account->profile["openQQ"] = true;
        fx.logIn(*account);
        EditAccountLogic logic(fx.presenter);
        QVERIFY(EditAccountLogic::isQqBound());
        QString asked;
        // Takes the place of the question dialog: it keeps the text for the check below and agrees
        // at once.
        logic.askUnbind = [&](QString authType, std::function<void()> confirm) {
            asked = EditAccountLogic::unbindQuestion(authType);
            confirm();
        };
        QSignalSpy changed(&logic, &EditAccountLogic::changed);
        logic.onClickBind(true);
        QCOMPARE(asked, QStringLiteral("是否解除QQ绑定，解除后可重新绑定"));
        // The signal is the sign to read the state: by then the record has been fetched again, and
        // the static check below sees the account as unlinked.
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/app/user/unbindThird")).dump()),
                 QStringLiteral(R"({"authType":"1"})"));
        QVERIFY(!EditAccountLogic::isQqBound());
    }

    // Before the runtime check answered, a tap is a missing runtime; a web login without a union
    // id toasts and sends nothing; a good one links the account.
    void bindThroughTheWebLogin() {
        fx.logIn(*account);
        EditAccountLogic logic(fx.presenter);
        QString union_;
        // Both runners hold union_ by reference and hand out its value at the moment of the tap.
        // It is empty for the first web login and "union-2" for the later one, without setting the
        // runners again.
        ThirdLoginFlow::setRunners([&](ThirdAuthCallback cb) { cb(true, QStringLiteral("open-1"), union_); },
                                   [&](ThirdAuthCallback cb) { cb(true, QStringLiteral("open-2"), union_); });
        logic.onClickBind(false);
        logic.onClickBind(true);
        QCOMPARE(fx.presenter->webviewAlerts,
                 (QStringList{ThirdLoginFlow::webviewMissingText, ThirdLoginFlow::webviewStillMissingText}));

        logic.setWebviewAvailable(true);
        // The runner reports success and gives an open id, but the union id is empty, and that
        // alone makes it a failed login.
        logic.onClickBind(true);
        QCOMPARE(fx.hud->toasts.value(0), ThirdLoginFlow::qqFailedToast);
        QVERIFY(fx.server->requestsTo(QStringLiteral("/app/user/bindThird")).isEmpty());

        union_ = QStringLiteral("union-2");
        QSignalSpy changed(&logic, &EditAccountLogic::changed);
        logic.onClickBind(false);
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/app/user/bindThird")).dump()),
                 QStringLiteral(R"({"authType":"2","openId":"open-2","unionId":"union-2"})"));
        QVERIFY(EditAccountLogic::isWechatBound());
        // The runners are kept outside this test and refer to its local union_, so they are taken
        // out before that variable ends.
        ThirdLoginFlow::setRunners({}, {});
    }

    // Each change sends exactly its own field, refreshes the record and posts the event, also when
    // the value did not change.
    void profileFieldBodies_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("body");
        QTest::newRow("nick") << 0 << R"({"nick":"x"})";
        // The gender goes out as a code in a string, not as the dialog's index: index 1 becomes
        // "2".
        QTest::newRow("gender") << 1 << R"({"gender":"2"})";
        // The expected value comes from the same function as the value sent, since midnight falls
        // on a different millisecond in each time zone. It is written without quotes, as a number.
        QTest::newRow("birthday")
            << 2
            << QStringLiteral(R"({"birthday":%1})").arg(EditUserLogic::localMidnightMs(QDate(2000, 2, 29)));
        QTest::newRow("region") << 3 << R"({"provinceCity":"浙江省-杭州市"})";
    }
    void profileFieldBodies() {
        QFETCH(int, field);
        QFETCH(QString, body);
        fx.logIn(*account);
        int events = 0;
        auto sub = eventBus().on<UserInfoUpdatedEvent>([&](const UserInfoUpdatedEvent&) { ++events; });
        EditUserLogic logic;
        EditUserLogic::Update update;
        if (field == 0)
            update.nick = QStringLiteral("x");
        else if (field == 1)
            update.gender = EditUserLogic::genderCode(1);
        else if (field == 2)
            update.birthday = EditUserLogic::localMidnightMs(QDate(2000, 2, 29));
        else
            update.provinceCity = QStringLiteral("浙江省-杭州市");
        QVERIFY(awaitTask(logic.updateUserInfo(update)));
        // The same update again. A shortcut for unchanged values would leave one body in the list
        // below and one event, where two of each are expected.
        QVERIFY(awaitTask(logic.updateUserInfo(update)));
        const auto sent = fx.server->requestsTo(QStringLiteral("/app/user/info"));
        QStringList posts;
        // The path serves both the change and the refresh that reads the record back. Filtering by
        // method leaves the two changes; the last request to the path could be a refresh.
        for (const auto& r : sent)
            if (r.method == QLatin1String("post"))
                posts << QString::fromStdString(r.object().dump());
        QCOMPARE(posts, (QStringList{body, body}));
        QTRY_COMPARE(events, 2);
        QVERIFY(!fx.hud->loading);
    }

    void profileDisplay() {
        fx.logIn(*account);
        QCOMPARE(EditUserLogic::genderText(), QStringLiteral("女")); // none stored
        QCOMPARE(EditUserLogic::genderIndex(), 0);                   // the dialog starts on 男
        // Without a birthday the text is the day of time 0 in the local zone: 1970-01-01 in UTC
        // and east of it, 1969-12-31 in zones behind it.
        QCOMPARE(EditUserLogic::birthdayText(), QDateTime::fromMSecsSinceEpoch(0).toString("yyyy-MM-dd"));
        // This changes the server's side. The static helpers read the local record, so the new
        // value shows after the update that follows.
        account->profile["gender"] = "1";
        awaitTask(Account::_getInstance().updateUserInfo());
        QCOMPARE(EditUserLogic::genderText(), QStringLiteral("男"));
        const qint64 ms = EditUserLogic::localMidnightMs(QDate(1995, 6, 1));
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(ms).time(), QTime(0, 0));
    }

    // The cropped picture goes up with the server's token; the stored key becomes the avatar. An
    // upload without a key toasts and keeps the old avatar.
    void avatarUpload() {
        FakeStorage store;
        // The pictures go to a store of their own, apart from the main server. It has to run and
        // be set as upload host before the first upload.
        QVERIFY(store.start() != 0);
        store.useAsUploadHost();
        auto& qny = fx.server->addModule<FakeQny>();
        qny.attach(&store);
        account->profile["avatar"] = "old-key";
        fx.logIn(*account);
        EditUserLogic logic;
        QVERIFY(awaitTask(logic.uploadAvatar(QByteArray("\x89PNG fake"))));
        // One upload uses one key, and that key must agree in three places: the one issued, the
        // one in the profile and the one the bytes are stored under.
        QCOMPARE(qny.issuedKeys.size(), 1);
        QCOMPARE(EditUserLogic::avatarPath(), qny.issuedKeys.first());
        QCOMPARE(store.objects.value(qny.issuedKeys.first()), QByteArray("\x89PNG fake"));

        const QString before = EditUserLogic::avatarPath();
        // The store refuses the next upload, so the failure comes after the main server has done
        // its part. The toasts are cleared first, which makes the comparison below cover this
        // upload alone.
        store.failNext(401, QStringLiteral("bad token"));
        fx.hud->toasts.clear();
        QVERIFY(!awaitTask(logic.uploadAvatar(QByteArray("png"))));
        QCOMPARE(fx.hud->toasts, QStringList{EditUserLogic::uploadFailedToast});
        QCOMPARE(EditUserLogic::avatarPath(), before); // the toast also takes the loading layer away
    }
};

QUILL_TEST_MAIN(TestContentDialogsLogic)
#include "tst_content_dialogs_logic.moc"
