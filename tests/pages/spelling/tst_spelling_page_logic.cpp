/*
 * Exercises a real SpellingPageLogic between a fake server and a recording presenter, then
 * compares the requests it sent, the toasts it raised and the pages it asked for. Before each test
 * row, init() starts the server, adds one account, installs the room endpoints and registers a
 * fresh SpellingLogic that holds the joined room. A typical test logs in, fills `rooms` with the
 * answers it wants, starts a lobby, calls an action or fires an event, and waits for requests to
 * come to rest before it compares. Steps that need user input take two moves, because the
 * presenter keeps the callback and the test calls it later. The ownSeat, cardSummary and columns
 * tests skip the lobby and call static functions of the controller directly.
 */
#include "support/test_env.h"

#include "data/socket/socket.h"
#include "event/events.h"
#include "lobby_server.h"
#include "logic/controller_registry.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "pages/spelling/logics/spelling_page_logic.h"
#include "platform/device_util.h"
#include "support/account_flow_fixture.h"
#include "support/await_rest.h"
#include "support/fake_url_opener.h"
#include "support/recording_room_presenter.h"

using json = nlohmann::ordered_json;

using namespace lobby_test;

namespace {
// Records what the lobby asks its page to open, and keeps the callbacks to answer them.
struct RecordingPresenter : SpellingPagePresenter {
    // Names are added in call order, so a single comparison checks both what was opened and in
    // which sequence.
    QStringList opened;
    // The callbacks are stored and not run, which lets a test look at the state between the
    // question and the answer. Each stays empty until its page has been asked for, and calling an
    // empty std::function throws. A later request replaces the earlier callback, but a kept one
    // can be called more than once, as searchAndMatch() does with `number`.
    std::function<void(const RoomEntity&)> created;
    std::function<void(const QString&)> number;
    std::function<void(const QString&)> password;
    std::function<void(int)> mode;

    void showLogin() override { opened << QStringLiteral("login"); }
    void showCreateRoom(std::function<void(const RoomEntity&)> cb) override {
        opened << QStringLiteral("create");
        created = std::move(cb);
    }
    void showRecords() override { opened << QStringLiteral("records"); }
    void showRoom() override { opened << QStringLiteral("room"); }
    void askRoomNumber(std::function<void(const QString&)> cb) override {
        opened << QStringLiteral("number");
        number = std::move(cb);
    }
    void askRoomPassword(std::function<void(const QString&)> cb) override {
        opened << QStringLiteral("password");
        password = std::move(cb);
    }
    void askRoomMode(std::function<void(int)> cb) override {
        opened << QStringLiteral("mode");
        mode = std::move(cb);
    }
};
} // namespace

// The lobby's controller against a fake server whose room endpoints answer what each test sets:
// what it loads and shows, the signed-out and in-room refusals, the join flow, and the events
// that make it load again.
class TestSpellingPageLogic : public QObject {
    Q_OBJECT

    quill_test::AccountFlowFixture fx;
    // Assigned again in init() for every row, so neither this pointer nor `session` should be
    // carried from one test to the next.
    FakeAccount* account = nullptr;
    SpellingLogic* session = nullptr;
    quill_test::RoomScreenLog sessionScreen;

    // The tests change its fields after init() has installed it on the server, and the following
    // answers reflect the change. That is how a room can vanish, start or close between two
    // requests of one test.
    LobbyServer rooms;

    QList<FakeRequest> sent(const char* path) const { return fx.sent(QString::fromLatin1(path)); }
    // `i` counts the requests to this path from the start of the test, so the default is the first
    // one ever sent and not the latest. Use 1 for the second, as searchAndMatch() does for the
    // second random match.
    QString body(const char* path, int i = 0) const { return fx.bodyOf(sent(path).value(i)); }
    QStringList toasts() const { return fx.hud->toasts; }

    // A controller that has loaded once.
    std::unique_ptr<SpellingPageLogic> startedLobby(RecordingPresenter& presenter) {
        // The lobby receives a plain pointer to the presenter, so the caller must declare the
        // presenter before the lobby; locals are destroyed in reverse order, and the lobby then
        // goes first. Waiting here means the first load is already counted, which is why later
        // checks expect two list requests after one reload.
        auto lobby = std::make_unique<SpellingPageLogic>(&presenter);
        lobby->start();
        awaitSettled();
        return lobby;
    }
    // Lets the flows in flight come to rest: the events posted so far are delivered and every
    // request sent is answered and handled.
    void awaitSettled() { QVERIFY(quill_test::awaitRequestsAtRest()); }

private Q_SLOTS:
    void initTestCase() { quill_test::AccountFlowFixture::initOnce(QStringLiteral("spelling_lobby_hive")); }
    void init() {
        // Qt runs init() and cleanup() around each data row, not just each test function, so rows
        // can't see each other's rooms or joined state. The server has to be up first, because the
        // account and the endpoints are both added to it.
        QVERIFY(fx.start());
        account = &fx.server->accounts().addAccount(QStringLiteral("13812345678"), QStringLiteral("secret1"),
                                                    QStringLiteral("青简"));
        // A fixed id makes the join bodies predictable and gives the seat tests something to
        // match: a member seated on "device" is here, one on "other" is elsewhere.
        DeviceUtil::instance().deviceUuid = QStringLiteral("device");
        // The lobby asks the socket to connect; nothing listens here.
        Socket::_getInstance().setUrl(QUrl(QStringLiteral("ws://127.0.0.1:1/chat")));
        // Drops what the previous row listed, seated or made available before the endpoints are
        // installed on the new server.
        rooms = LobbyServer();
        rooms.install(*fx.server);
        // Registered before a lobby is built, and kept in `session` so that tests can set up a
        // joined room beforehand and see afterwards what the lobby did to it.
        session = ControllerRegistry::instance().put(new SpellingLogic, {}, true);
        sessionScreen = {};
        session->setPresenter(std::make_shared<quill_test::RecordingRoomPresenter>(sessionScreen));
    }
    void cleanup() {
        ControllerRegistry::instance().reset();
        fx.stop();
    }

    // Signed out: the notice, every action but the rules asks to log in, and an earlier room is
    // forgotten.
    void signedOut_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opened");
        for (const char* b : {"创建房间", "搜索房间", "自由匹配", "拼字记录", "刷新"})
            QTest::newRow(b) << b << "login";
        // The rules open through the URL opener and not through the presenter, so nothing is
        // expected in `opened`; the address is checked separately at the end of signedOut().
        QTest::newRow("拼字规则") << "拼字规则"
                                  << "";
    }
    void signedOut() {
        QFETCH(QString, button);
        QFETCH(QString, opened);
        ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("www.example.com"));
        FakeUrlOpener urls;
        // Planted before the lobby starts, so that the two checks on `session` below prove that
        // starting signed out clears a room and don't just find an empty session.
        session->updateRoomInfo(entity(roomReply(5, "1")));
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        QCOMPARE(lobby->content(), SpellingPageLogic::Content::signedOut);
        QVERIFY(!session->roomInfo());
        QVERIFY(!session->notOverRoom());

        // A row's button must match a key here exactly: value() gives an empty std::function for
        // an unknown key, and calling that throws. The lambdas capture by reference, which is fine
        // because the chosen one runs while the lobby is still in scope.
        const QHash<QString, std::function<void()>> actions{
            {"创建房间", [&] { lobby->createRoom(); }},
            {"搜索房间", [&] { lobby->searchRoom(); }},
            {"自由匹配", [&] { lobby->randomMatch(); }},
            {"拼字记录", [&] { lobby->showRecords(); }},
            {"拼字规则", [&] { lobby->openRules(); }},
            {"刷新", [&] { quill_test::awaitTask(lobby->refreshButton()); }},
        };
        actions.value(button)();
        awaitSettled();
        QCOMPARE(presenter.opened.join(QLatin1Char(',')), opened);
        // Covers the lobby's start as well as the button, since nothing clears the request log in
        // between: signed out, neither may reach the server.
        QVERIFY(fx.server->requests().isEmpty());
        if (button == QStringLiteral("拼字规则"))
            QCOMPARE(urls.opened,
                     (QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/ys/guizhe.html"))}));
    }

    void logoutWhileShowingRooms() {
        fx.logIn(*account);
        rooms.listed.push_back(roomReply(101, "1"));
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        QCOMPARE(lobby->content(), SpellingPageLogic::Content::rooms);
        session->updateRoomInfo(entity(roomReply(101, "1")));
        // The account is cleared and awaited before the event is fired, so whoever handles the
        // logout already finds no one signed in.
        quill_test::awaitTask(Account::_getInstance().clear());
        eventBus().fire(LogoutSuccessEvent{});
        // Polled, because the event is not necessarily handled by the time fire() returns.
        QTRY_COMPARE(lobby->content(), SpellingPageLogic::Content::signedOut);
        QTRY_VERIFY(!session->roomInfo());
        QVERIFY(lobby->rooms().isEmpty());
    }

    // Signed in: the first page of rooms in the server's order, nothing to show, or only the card
    // of the user's unfinished room (then no list is asked for).
    void loads() {
        fx.logIn(*account);
        rooms.listed.push_back(roomReply(102, "2"));
        rooms.listed.push_back(roomReply(101, "1"));
        // An entry that is not a usable room must be dropped without losing the others: three are
        // listed and two are shown. Room 102 stays ahead of 101, which shows that the client
        // doesn't sort the list again.
        rooms.listed.push_back({{"room", "broken"}});
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        QCOMPARE(body("/app/room/list"),
                 QStringLiteral(R"({"page":1,"pageSize":20,"descField":"created_at","ascField":"status"})"));
        QCOMPARE(lobby->content(), SpellingPageLogic::Content::rooms);
        QCOMPARE(lobby->rooms().size(), 2);
        QCOMPARE(lobby->rooms()[0].id.value_or(0), qint64(102));

        rooms.listed = json::array();
        quill_test::awaitTask(lobby->refresh());
        QCOMPARE(lobby->content(), SpellingPageLogic::Content::empty);

        // Seated on another device: the card, no silent join, no list.
        rooms.active = roomReply(103, "1", json::array({member(account->id, "1", 1, "other", "书房电脑")}));
        // Counted before the refresh, so that an equal count afterwards proves the unfinished room
        // took the place of the list request.
        const auto lists = sent("/app/room/list").size();
        quill_test::awaitTask(lobby->refresh());
        QCOMPARE(lobby->content(), SpellingPageLogic::Content::ownRoom);
        QCOMPARE(lobby->ownRoom()->id.value_or(0), qint64(103));
        QCOMPARE(sent("/app/room/list").size(), lists);
        QVERIFY(sent("/app/room/join").isEmpty());
    }

    // A tap on a waiting card reads the room afresh; what the server says now decides.
    void joinFlow_data() {
        QTest::addColumn<QString>("now");      // the room's status now, "" when gone
        QTest::addColumn<QString>("password"); // of the fresh room
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("joinBody"); // "" when no join is sent
        QTest::newRow("gone") << ""
                              << ""
                              << "房间不存在" << true << "";
        QTest::newRow("running") << "2"
                                 << ""
                                 << "正在拼字中" << true << "";
        QTest::newRow("closed") << "3"
                                << ""
                                << "已结束拼字" << true << "";
        QTest::newRow("password") << "1"
                                  << "******"
                                  << "" << false
                                  << R"({"roomId":101,"password":"024680","deviceUuid":"device"})";
        QTest::newRow("open") << "1"
                              << ""
                              << "" << false << R"({"roomId":101,"password":"","deviceUuid":"device"})";
    }
    void joinFlow() {
        QFETCH(QString, now);
        QFETCH(QString, password);
        QFETCH(QString, toast);
        QFETCH(bool, reloads);
        QFETCH(QString, joinBody);
        fx.logIn(*account);
        rooms.listed.push_back(roomReply(101, "1"));
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        // The lobby already shows room 101 as waiting. Setting byId only now makes the fresh
        // answer differ from the card; for the "gone" row nothing is set, and the lookup finds no
        // room.
        if (!now.isEmpty())
            rooms.byId[101] =
                roomReply(101, now.toLatin1().constData(), json::array(), password.toLatin1().constData());
        const auto lists = sent("/app/room/list").size();
        // Leaves just the toasts caused by the tap to be compared.
        fx.hud->toasts.clear();

        quill_test::awaitTask(lobby->tryJoinRoom(lobby->rooms().first()));
        awaitSettled();
        QCOMPARE(body("/app/room/info"), QStringLiteral(R"({"roomId":101})"));
        // With no toast the index is -1, and value() returns an empty string for an index out of
        // range. The rows that expect "" therefore pass without a special case.
        QCOMPARE(toasts().value(toasts().size() - 1), toast);
        QCOMPARE(sent("/app/room/list").size(), lists + (reloads ? 1 : 0));
        // A room with a password must stop at the question, with no join sent until the callback
        // runs. The join then carries the typed "024680", leading zero included, and not the
        // "******" found in the room's data.
        if (!password.isEmpty()) {
            QCOMPARE(presenter.opened, QStringList{"password"});
            QVERIFY(sent("/app/room/join").isEmpty());
            presenter.password(QStringLiteral("024680"));
            awaitSettled();
        }
        if (joinBody.isEmpty())
            QVERIFY(sent("/app/room/join").isEmpty());
        else // the join goes out after the password step, which a loaded machine may not have run yet
            QTRY_COMPARE(body("/app/room/join"), joinBody);
        // A successful join has two effects: room 101 becomes the session's joined room, and the
        // session's own presenter, not the lobby's, opens the room dialog once.
        if (!joinBody.isEmpty()) {
            QTRY_COMPARE(session->roomInfo() ? session->roomInfo()->id.value_or(0) : 0, qint64(101));
            QCOMPARE(sessionScreen.roomDialogs, 1);
        }
    }

    // While a room is held (joined here, or unfinished anywhere) nothing starts another.
    void inRoomRefusals_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("joinedHere");
        // Four buttons in two situations make eight rows. The records and rules buttons are not
        // part of this test.
        for (const char* b : {"创建房间", "搜索房间", "自由匹配", "刷新"}) {
            QTest::newRow((QByteArray(b) + " joined").constData()) << b << true;
            QTest::newRow((QByteArray(b) + " unfinished").constData()) << b << false;
        }
    }
    void inRoomRefusals() {
        QFETCH(QString, button);
        QFETCH(bool, joinedHere);
        fx.logIn(*account);
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        // The room is set after the lobby has loaded without one, so the refusal has to come from
        // the state at the time of the press. The two cases fill different places: joined here
        // sets the session's room directly, while an unfinished room lives on the server until
        // getNotOverRoom() fetches it.
        if (joinedHere)
            session->updateRoomInfo(entity(roomReply(101, "1")));
        else
            rooms.active = roomReply(101, "1", json::array({member(account->id, "1", 1, "other")}));
        if (!joinedHere)
            quill_test::awaitTask(session->getNotOverRoom());
        const auto lists = sent("/app/room/list").size();
        fx.hud->toasts.clear();
        // The refresh row goes through refreshButton(), which refuses while a room is held.
        // Calling refresh() directly does load in that state, as loads() shows with its own-room
        // card.
        if (button == QStringLiteral("创建房间"))
            lobby->createRoom();
        else if (button == QStringLiteral("搜索房间"))
            lobby->searchRoom();
        else if (button == QStringLiteral("自由匹配"))
            lobby->randomMatch();
        else
            quill_test::awaitTask(lobby->refreshButton());
        awaitSettled();
        // Exactly one toast, the same for each button, with no page opened and no new list
        // request.
        QCOMPARE(toasts(), QStringList{SpellingPageLogic::inRoomToast});
        QVERIFY(presenter.opened.isEmpty());
        QCOMPARE(sent("/app/room/list").size(), lists);
    }

    void refreshButtonReloads() {
        fx.logIn(*account);
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        fx.hud->toasts.clear();
        quill_test::awaitTask(lobby->refreshButton());
        awaitSettled();
        QCOMPARE(toasts(), QStringList{"刷新房间列表"});
        // One list request from the start and one from the button.
        QCOMPARE(sent("/app/room/list").size(), 2);
    }

    // Search by number and random match both end in the same join.
    void searchAndMatch() {
        fx.logIn(*account);
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        fx.hud->toasts.clear();
        lobby->searchRoom();
        QCOMPARE(presenter.opened, QStringList{"number"});
        // The typed text is sent as a number, so "000777" becomes 777 in the request body. Room
        // 777 doesn't exist yet, which gives two toasts and no join.
        presenter.number(QStringLiteral("000777"));
        awaitSettled();
        QCOMPARE(body("/app/room/info"), QStringLiteral(R"({"roomId":777})"));
        QCOMPARE(toasts(), (QStringList{"查无此房", "房间不存在"}));
        QVERIFY(sent("/app/room/join").isEmpty());

        rooms.byId[777] = roomReply(777, "1");
        // Answers the kept callback a second time, now that the room exists, without calling
        // searchRoom() again.
        presenter.number(QStringLiteral("777"));
        awaitSettled();
        QCOMPARE(body("/app/room/join"),
                 QStringLiteral(R"({"roomId":777,"password":"","deviceUuid":"device"})"));
        // The search has just joined room 777. Without leaving it, randomMatch() would be refused
        // as in inRoomRefusals() and would never ask for a mode.
        session->clearJoinedRoomAll();

        fx.hud->toasts.clear();
        lobby->randomMatch();
        // The presenter answers with a zero-based choice, and the request carries that choice plus
        // one as a string: 1 is sent as "2", and 0 further down as "1".
        presenter.mode(1);
        awaitSettled();
        QCOMPARE(body("/app/room/random"), QStringLiteral(R"({"mode":"2"})"));
        QCOMPARE(toasts(), QStringList{"暂无可匹配的房间"});
        rooms.random = roomReply(777, "1");
        lobby->randomMatch();
        presenter.mode(0);
        awaitSettled();
        QCOMPARE(body("/app/room/random", 1), QStringLiteral(R"({"mode":"1"})"));
        // One join from the search and one from the second match; the first match found no room
        // and added none.
        QCOMPARE(sent("/app/room/join").size(), 2);
    }

    // The created room becomes the joined one; the lobby reloads and opens the room.
    void createdRoom() {
        fx.logIn(*account);
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        lobby->createRoom();
        QCOMPARE(presenter.opened, QStringList{"create"});
        presenter.created(entity(roomReply(555, "1")));
        // Checked before any waiting: the session must hold room 555 and the room page must be
        // asked for by the time the callback returns. The list reload may come later, so it is
        // compared after awaitSettled().
        QCOMPARE(session->roomInfo()->id.value_or(0), qint64(555));
        QCOMPARE(presenter.opened, (QStringList{"create", "room"}));
        awaitSettled();
        QCOMPARE(sent("/app/room/list").size(), 2);
    }

    void reloadsOn_data() {
        QTest::addColumn<int>("event"); // 0-2 tab switch to that index, 3 list update, 4 login
        QTest::addColumn<bool>("reloads");
        // Of the three tab indexes tried, 2 is the one that reloads; switching to 0 or 1 must not
        // cost a request.
        QTest::newRow("tab 0") << 0 << false;
        QTest::newRow("tab 1") << 1 << false;
        QTest::newRow("tab 2") << 2 << true;
        QTest::newRow("room list changed") << 3 << true;
        QTest::newRow("login") << 4 << true;
    }
    void reloadsOn() {
        QFETCH(int, event);
        QFETCH(bool, reloads);
        fx.logIn(*account);
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        QCOMPARE(sent("/app/room/list").size(), 1);
        if (event <= 2)
            eventBus().fire(MainPageTabSwitchEvent{event});
        else if (event == 3)
            eventBus().fire(RoomListNeedUpdateEvent{});
        else
            eventBus().fire(LoginSuccessEvent{});
        // Needed for the rows without a reload too: an unwanted request has to be given time to
        // show up before the count can prove that there was none.
        awaitSettled();
        QCOMPARE(sent("/app/room/list").size(), reloads ? 2 : 1);
    }

    // The own-room card's button asks the server again and joins from this device.
    void enterOwnRoom() {
        fx.logIn(*account);
        rooms.active =
            roomReply(103, "1", json::array({member(account->id, "1", 1, "other", "书房电脑")}), "135790");
        // A copy, so that looking the room up by its number agrees with the active room. It stays
        // in place when `active` is reset further down.
        rooms.byId[103] = *rooms.active;
        RecordingPresenter presenter;
        auto lobby = startedLobby(presenter);
        // Under load the active room may answer after the requests looked settled.
        QTRY_VERIFY(lobby->ownRoom());
        const auto seat =
            SpellingPageLogic::ownSeat(*lobby->ownRoom(), account->id, QStringLiteral("device"));
        QVERIFY(seat);
        QCOMPARE(seat->online, QStringLiteral("书房电脑"));
        QCOMPARE(seat->button, QStringLiteral("切换至当前设备"));
        // The password "135790" in the join comes from the room's own data; the test never answers
        // a password question.
        quill_test::awaitTask(lobby->enterOwnRoom());
        awaitSettled();
        QCOMPARE(body("/app/room/join"),
                 QStringLiteral(R"({"roomId":103,"password":"135790","deviceUuid":"device"})"));
        QCOMPARE(sessionScreen.roomDialogs, 1);

        // Finished meanwhile: the lobby shows the list again instead.
        session->clearJoinedRoomAll();
        // Room 103 can still be found by its number, so it is the missing active room that must
        // stop a second join. The join count stays at 1 and one list request is added, which comes
        // back empty.
        rooms.active.reset();
        const auto lists = sent("/app/room/list").size();
        quill_test::awaitTask(lobby->enterOwnRoom());
        awaitSettled();
        QCOMPARE(sent("/app/room/join").size(), 1);
        QCOMPARE(sent("/app/room/list").size(), lists + 1);
        QCOMPARE(lobby->content(), SpellingPageLogic::Content::empty);
    }

    void ownSeat_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("online");
        QTest::addColumn<QString>("button");
        QTest::newRow("this device") << "device"
                                     << "本机"
                                     << "进入房间";
        QTest::newRow("another device") << "other"
                                        << "书房电脑"
                                        << "切换至当前设备";
        // An empty device means that the user isn't added to the room, and ownSeat() must return
        // no value at all, not one with blank texts.
        QTest::newRow("no seat") << ""
                                 << ""
                                 << "";
    }
    void ownSeat() {
        QFETCH(QString, device);
        QFETCH(QString, online);
        QFETCH(QString, button);
        // User 9 sits on this very device in each row. The seat must be found by user id, or user
        // 42 would be shown as present here even when absent or on another device.
        json members = json::array({member(9, "2", 1, "device")});
        if (!device.isEmpty())
            members.push_back(member(42, "1", 2, device.toLatin1().constData(), "书房电脑"));
        // Both rows with a seat give it the name "书房电脑", yet on this device "本机" is expected: the
        // name matters only for a seat elsewhere.
        const auto seat =
            SpellingPageLogic::ownSeat(entity(roomReply(1, "1", members)), 42, QStringLiteral("device"));
        QCOMPARE(seat.has_value(), !device.isEmpty());
        if (seat) {
            QCOMPARE(seat->online, online);
            QCOMPARE(seat->button, button);
        }
    }

    void cardSummary_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("members"); // status of each member, in the server's order
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QList<qint64>>("counted"); // user ids, in join order
        // While a room waits, members of status "1" and "2" count and "3" is left out, so users 1,
        // 2 and 4 make three. The 10 doesn't come from the member list, which has four entries.
        QTest::newRow("waiting") << "1" << QStringList{"2", "1", "3", "1"} << "3位用户正在等待 (3/10)"
                                 << QList<qint64>{1, 2, 4};
        // In a running room the members of status "3" are counted, here users 1 and 3. The total
        // takes in the "6" but not the "1", hence 2/3 from four members.
        QTest::newRow("running") << "2" << QStringList{"3", "6", "3", "1"} << "2位用户正在拼字 (2/3)"
                                 << QList<qint64>{1, 3};
        // In a closed room the "4" counts as finished, while each "6" raises only the total: 1/3.
        QTest::newRow("closed") << "3" << QStringList{"4", "6", "6"} << "1位用户已完成 (1/3)"
                                << QList<qint64>{1};
        // A status outside the known ones gives an empty text and no members, even though the room
        // has one.
        QTest::newRow("unknown status") << "9" << QStringList{"1"} << "" << QList<qint64>{};
    }
    void cardSummary() {
        QFETCH(QString, status);
        QFETCH(QStringList, members);
        QFETCH(QString, summary);
        QFETCH(QList<qint64>, counted);
        json list = json::array();
        // Join order runs against the server's order: user ids 1.. are given falling joinIndex.
        for (int i = 0; i < members.size(); ++i)
            list.push_back(member(i + 1, members[i].toLatin1().constData(), 100 - i * 10));
        // The rows list ids in ascending order, but the falling joinIndex makes the highest id the
        // earliest to join. In the "waiting" row users 1, 2 and 4 get 100, 90 and 70, so the card
        // must show 4, 2, 1.
        std::reverse(counted.begin(), counted.end());
        const auto card =
            SpellingPageLogic::cardSummary(entity(roomReply(1, status.toLatin1().constData(), list)));
        QCOMPARE(card.text, summary);
        QList<qint64> ids;
        for (const auto& m : card.members)
            ids << m.userId.value_or(0);
        QCOMPARE(ids, counted);
    }

    void columns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // A width of 0 still gives one column, so the count doesn't drop to zero before the page
        // has a size.
        QTest::newRow("narrow") << 0 << 1;
        // The remaining rows sit on both sides of each step: 430 is the last width with one column
        // and 431 the first with two, and 845 and 846 do the same for two and three.
        QTest::newRow("430") << 430 << 1;
        QTest::newRow("431") << 431 << 2;
        QTest::newRow("845") << 845 << 2;
        QTest::newRow("846") << 846 << 3;
    }
    void columns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(SpellingPageLogic::columnCount(width), columns);
    }
};

// The test class has Q_OBJECT inside a .cpp, so the moc output is included below, after the full
// class definition that it refers to.
QUILL_TEST_MAIN(TestSpellingPageLogic)
#include "tst_spelling_page_logic.moc"
