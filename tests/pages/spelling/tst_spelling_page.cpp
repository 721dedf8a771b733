#include "support/test_env.h"

#include "data/socket/socket.h"
#include "event/events.h"
#include "lobby_server.h"
#include "logic/controller_registry.h"
#include "pages/spelling/dialogs/spelling_lobby_presenter.h"
#include "pages/spelling/dialogs/spelling_room_form_view.h"
#include "pages/spelling/logics/spelling_logic.h"
#include "pages/spelling/widgets/spelling_page.h"
#include "pages/spelling/widgets/spelling_room_card.h"
#include "platform/device_util.h"
#include "support/account_flow_fixture.h"
#include "support/await_rest.h"
#include "support/dialog_host.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/recording_main_page_presenter.h"
#include "widget/overlay/overlay_settings.h"

#include <QLineEdit>
#include <QScopeGuard>

using namespace lobby_test;

// The lobby as the main window holds it, on a real overlay against the fake server: what it
// shows signed out, the grid of cards and their widths, the own-room card, and a room created
// from the top bar.
class TestSpellingPage : public QObject {
    Q_OBJECT

    quill_test::AccountFlowFixture fx;
    std::unique_ptr<OverlayHost> host;
    FakeAccount* account = nullptr;
    LobbyServer rooms;
    SpellingPage* page = nullptr;
    std::shared_ptr<quill_test::RecordingMainPagePresenter> dialogs;

    SpellingPage* openPage(int width) {
        host->resize(width, 600);
        page = new SpellingPage(std::make_shared<SpellingLobbyPresenter>(dialogs));
        host->setContent(page);
        return page;
    }
    void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

private Q_SLOTS:
    void initTestCase() { quill_test::AccountFlowFixture::initOnce(QStringLiteral("spelling_page_hive")); }
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("spelling_page_host"));
        QVERIFY(host);
        QVERIFY(fx.start());
        fx.hud.reset();
        HUDUtil::setPresenter(host.get());
        account = &fx.server->accounts().addAccount(QStringLiteral("13812345678"), QStringLiteral("secret1"),
                                                    QStringLiteral("青简"));
        DeviceUtil::instance().deviceUuid = QStringLiteral("device");
        // The lobby asks the socket to connect; nothing listens here.
        Socket::_getInstance().setUrl(QUrl(QStringLiteral("ws://127.0.0.1:1/chat")));
        rooms = LobbyServer();
        rooms.install(*fx.server);
        ControllerRegistry::instance().put(new SpellingLogic, {}, true);
        dialogs = quill_test::RecordingMainPagePresenter::create(host.get());
    }
    void cleanup() {
        HUDUtil::setPresenter(nullptr);
        host.reset();
        ControllerRegistry::instance().reset();
        fx.stop();
    }

    void signedOut() {
        openPage(800);
        QCOMPARE(page->placeholderText(), QStringLiteral("单机模式不能参加拼字"));
        const QStringList labels{"创建房间", "搜索房间", "自由匹配", "拼字记录", "拼字规则", "刷新"};
        QCOMPARE(page->topButtonLabels(), labels);
        for (const QString& label : labels) {
            QCOMPARE(page->topButton(label)->accessibleName(), label);
            QCOMPARE(page->topButton(label)->size(), QSize(98, 44));
            tap(page->topButton(label));
        }
        QTRY_COMPARE(dialogs->asked.count(QStringLiteral("login")), 5);
        QVERIFY(quill_test::awaitRequestsAtRest());
        QCOMPARE(dialogs->asked.count(QStringLiteral("login")), 5);
        QCOMPARE(host->dialogCount(), 0);
        QVERIFY(fx.server->requests().isEmpty());
    }

    // 845 px of content hold two columns, 846 three; only a waiting room's card takes a tap.
    void roomGrid_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("845") << 845 << 2 << 400;
        QTest::newRow("846") << 846 << 3 << 262;
    }
    void roomGrid() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        fx.logIn(*account);
        rooms.listed.push_back(roomReply(
            100101, "1",
            json::array({member(1, "1", 3), member(2, "2", 1), member(3, "1", 2), member(4, "6", 4)})));
        rooms.listed.push_back(
            roomReply(100102, "2", json::array({member(1, "3", 1), member(2, "6", 2), member(3, "3", 3)})));
        rooms.listed.push_back(roomReply(100103, "3", json::array({member(1, "4", 1)})));
        openPage(width);
        QTRY_COMPARE(page->grid()->cards().size(), 3);
        QCOMPARE(page->placeholderText(), QString());
        QCOMPARE(page->grid()->width(), width);
        QCOMPARE(page->grid()->columns(), columns);
        const auto cards = page->grid()->cards();
        QCOMPARE(cards[0]->geometry(), QRect(15, 15, cardWidth, 130));
        QCOMPARE(cards[1]->geometry(), QRect(15 + cardWidth + 15, 15, cardWidth, 130));
        QCOMPARE(cards[0]->summary(), QStringLiteral("3位用户正在等待 (3/10)"));
        QCOMPARE(cards[1]->summary(), QStringLiteral("2位用户正在拼字 (2/3)"));
        QCOMPARE(cards[2]->summary(), QStringLiteral("1位用户已完成 (1/1)"));
        // The head is filled down to the strip, and its bottom line never draws one text over
        // another; the status always shows, the target gives way first.
        const QList<QRgb> grounds{0xFF0099FF, 0xFF9AA3AE, 0xFF9AA3AE};
        const QStringList statuses{"等待开赛", "已开赛", "已关闭"};
        for (int i = 0; i < 3; ++i) {
            auto* head = cards[i]->findChild<SpellingRoomHead*>();
            QVERIFY(head);
            QCOMPARE(head->width(), cardWidth);
            const QImage image = head->grab().toImage();
            const qreal dpr = image.devicePixelRatio();
            for (int x : {20, cardWidth / 2, cardWidth - 20})
                QCOMPARE(image.pixel(int(x * dpr), int((SpellingRoomHead::headHeight - 4) * dpr)),
                         grounds[i]);
            const auto line = head->infoLine();
            QCOMPARE(line.number, QStringLiteral("房间号:%1").arg(100101 + i));
            QCOMPARE(line.status, statuses[i]);
            QVERIFY(line.numberBox.right() < line.targetBox.left());
            QVERIFY(line.targetBox.right() < line.statusBox.left());
            QVERIFY(line.statusBox.right() <= cardWidth - 15);
            const QFontMetrics fm(SpellingRoomHead::infoFont(head->font()));
            QVERIFY(fm.horizontalAdvance(line.target) <= line.targetBox.width());
            if (cardWidth == 400)
                QCOMPARE(line.target, QStringLiteral("1000字"));
        }

        tap(cards[1]);
        tap(cards[2]);
        QVERIFY(quill_test::awaitRequestsAtRest());
        QVERIFY(fx.sent(QStringLiteral("/app/room/info")).isEmpty());
        tap(cards[0]);
        QTRY_COMPARE(fx.sent(QStringLiteral("/app/room/info")).size(), 1);
        // Gone meanwhile: told, and the grid is read again.
        QTRY_COMPARE(host->visibleToast(), LobbyServer::missing);
        QTRY_COMPARE(fx.sent(QStringLiteral("/app/room/list")).size(), 2);
    }

    void emptyList() {
        fx.logIn(*account);
        openPage(800);
        QTRY_COMPARE(page->placeholderText(), QStringLiteral("暂无拼字房"));
    }

    // With the server out of reach the lobby says so in place of the rooms, and tells it once: a
    // visit of the tab reloads quietly; "刷新" is the author's own question and is answered.
    void serverOutOfReach() {
        fx.logIn(*account);
        for (const char* path : {"/app/room/list", "/app/room/activeRoom"})
            fx.server->injectFault(QString::fromLatin1(path), FakeFault{FakeFault::Kind::drop, 0, {}, -1});
        QStringList toasts;
        connect(host.get(), &OverlayHost::toastShown, this, [&toasts](const QString& msg) { toasts << msg; });
        const QString down = QStringLiteral("连接错误");
        openPage(800);
        QTRY_COMPARE(page->placeholderText(), down);
        QVERIFY(quill_test::awaitRequestsAtRest());
        QCOMPARE(toasts, QStringList{down});
        for (int visit = 0; visit < 3; ++visit) {
            eventBus().fire(MainPageTabSwitchEvent{2});
            QTRY_COMPARE(fx.sent(QStringLiteral("/app/room/list")).size(), visit + 2);
            QVERIFY(quill_test::awaitRequestsAtRest());
        }
        QCOMPARE(page->placeholderText(), down);
        QCOMPARE(toasts, QStringList{down});
        tap(page->topButton(QStringLiteral("刷新")));
        QTRY_COMPARE(toasts, (QStringList{down, QStringLiteral("刷新房间列表"), down}));

        // Back in reach: the list is read, and the next failure is news again.
        fx.server->clearFaults();
        eventBus().fire(MainPageTabSwitchEvent{2});
        QTRY_COMPARE(page->placeholderText(), QStringLiteral("暂无拼字房"));
        fx.server->injectFault(QStringLiteral("/app/room/list"),
                               FakeFault{FakeFault::Kind::httpStatus, 503, {}, -1});
        eventBus().fire(MainPageTabSwitchEvent{2});
        QTRY_COMPARE(toasts.size(), 4);
        QVERIFY(page->placeholderText() != QStringLiteral("暂无拼字房"));
        QCOMPARE(page->placeholderText(), toasts.last());
    }

    void ownRoomCard_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("online");
        QTest::addColumn<QString>("button");
        QTest::newRow("this device") << "device"
                                     << "在线: 本机"
                                     << "进入房间";
        QTest::newRow("another device") << "other"
                                        << "在线: 书房电脑"
                                        << "切换至当前设备";
    }
    void ownRoomCard() {
        QFETCH(QString, device);
        QFETCH(QString, online);
        QFETCH(QString, button);
        fx.logIn(*account);
        rooms.active = roomReply(
            103, "1", json::array({member(account->id, "1", 1, device.toLatin1().constData(), "书房电脑")}));
        rooms.byId[103] = *rooms.active;
        openPage(800);
        QTRY_VERIFY(page->ownRoomCard());
        QCOMPARE(page->ownRoomCard()->onlineText(), online);
        QCOMPARE(page->ownRoomCard()->buttonText(), button);
        QCOMPARE(page->ownRoomCard()->width(), SpellingOwnRoomCard::maxWidth);
        QVERIFY(fx.sent(QStringLiteral("/app/room/list")).isEmpty());
        // A seat on this device is taken back quietly first.
        QVERIFY(quill_test::awaitRequestsAtRest());
        const auto joins = fx.sent(QStringLiteral("/app/room/join")).size();
        tap(page->ownRoomCard()->button());
        QTRY_COMPARE(fx.sent(QStringLiteral("/app/room/join")).size(), joins + 1);
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/room/join")).last()),
                 QStringLiteral(R"({"roomId":103,"password":"","deviceUuid":"device"})"));
    }

    // A peer announces room-list changes by the thousand: the lobby loads once per burst (one load
    // in flight, one queued behind it), and the card of the user's room is the same card
    // throughout, showing the server's latest report.
    void listNoticeFlood() {
        FakeSocketServer realtime;
        QVERIFY(realtime.listen());
        Socket::_getInstance().setUrl(realtime.url());
        auto closeSocket = qScopeGuard([] { Socket::_getInstance().closeSocket(); });
        int notices = 0;
        auto counted =
            eventBus().on<RoomListNeedUpdateEvent>([&notices](const RoomListNeedUpdateEvent&) { ++notices; });
        fx.logIn(*account);
        rooms.active = roomReply(103, "1", json::array({member(account->id, "1", 1, "other", "书房电脑")}));
        openPage(800);
        QTRY_VERIFY(page->ownRoomCard());
        QTRY_VERIFY(Socket::_getInstance().isLoginSuccess());
        QTRY_VERIFY(!page->logic()->isRefreshing());
        QPointer<SpellingOwnRoomCard> card = page->ownRoomCard();
        QCOMPARE(card->onlineText(), QStringLiteral("在线: 书房电脑"));
        rooms.active = roomReply(103, "1", json::array({member(account->id, "1", 1, "other", "客厅电脑")}));
        const int asked = rooms.activeAsked;
        // The load the first notice starts waits for its answer until the whole burst is in,
        // however long the socket takes to hand it over.
        const QString activePath = QStringLiteral("/app/room/activeRoom");
        const qsizetype sent = fx.server->requestsTo(activePath).size();
        FakeFault stall;
        stall.kind = FakeFault::Kind::stall;
        stall.times = 1;
        fx.server->injectFault(activePath, stall);

        constexpr int burst = 1000;
        for (int i = 0; i < burst; ++i)
            realtime.push(2006);
        QTRY_COMPARE_WITH_TIMEOUT(notices, burst, 20'000);
        QVERIFY(page->logic()->isRefreshing());
        QTRY_COMPARE(fx.server->requestsTo(activePath).size(), sent + 1);
        QCOMPARE(rooms.activeAsked, asked);
        fx.server->answerStalled();
        QTRY_VERIFY(!page->logic()->isRefreshing());
        // The load in flight and the one queued behind it.
        QCOMPARE(rooms.activeAsked - asked, 2);
        QVERIFY(card);
        QCOMPARE(page->ownRoomCard(), card.data());
        QCOMPARE(card->onlineText(), QStringLiteral("在线: 客厅电脑"));
        QCOMPARE(page->findChildren<SpellingOwnRoomCard*>().size(), 1);
    }

    // From the top bar to the room: the form, the server's room, the overlay, and the lobby
    // turning to the card of the new room.
    void createRoom() {
        fx.logIn(*account);
        openPage(800);
        QTRY_COMPARE(page->placeholderText(), QStringLiteral("暂无拼字房"));
        tap(page->topButton(QStringLiteral("创建房间")));
        QTRY_VERIFY(host->topDialogContent() && host->topDialogContent()->findChild<SpellingRoomFormView*>());
        auto* form = host->topDialogContent()->findChild<SpellingRoomFormView*>();
        QTest::keyClicks(form->field(SpellingRoomForm::Field::target), QStringLiteral("2000"));
        QTest::keyClicks(form->field(SpellingRoomForm::Field::maxUserCount), QStringLiteral("5"));
        rooms.created = roomReply(555, "1", json::array({member(account->id, "1", 1)}));
        rooms.active = rooms.created;
        rooms.byId[555] = *rooms.created;
        QStringList toasts;
        connect(host.get(), &OverlayHost::toastShown, this, [&toasts](const QString& msg) { toasts << msg; });
        // The server tells every lobby of the new room before its owner's form has closed: the
        // lobby reloads meanwhile and learns of the owner's unfinished room, which is the one
        // arriving here, not one to rejoin quietly.
        OverlaySettings::current().animationMs = 200;
        auto fast = qScopeGuard([] { OverlaySettings::current().animationMs = 0; });
        tap(form->submitButton());
        QTRY_COMPARE(fx.sent(QStringLiteral("/app/room/create")).size(), 1);
        eventBus().fire(RoomListNeedUpdateEvent{});
        QTRY_COMPARE(dialogs->asked.count(QStringLiteral("room")), 1);
        QTRY_COMPARE(host->dialogCount(), 0);
        QCOMPARE(SpellingLogic::find()->roomInfo()->id.value_or(0), qint64(555));
        QTRY_COMPARE(fx.sent(QStringLiteral("/app/room/activeRoom")).size(), 3);
        QVERIFY(quill_test::awaitRequestsAtRest());
        QVERIFY(fx.sent(QStringLiteral("/app/room/join")).isEmpty());
        QVERIFY2(!toasts.contains(QStringLiteral("房间重连成功")), qPrintable(toasts.join(',')));
        QTRY_VERIFY(page->ownRoomCard());
        QCOMPARE(page->ownRoomCard()->buttonText(), QStringLiteral("进入房间"));
        // Now in a room: creating another is refused.
        tap(page->topButton(QStringLiteral("创建房间")));
        QTRY_COMPARE(host->visibleToast(), SpellingPageLogic::inRoomToast);
        QCOMPARE(host->dialogCount(), 0);
    }
};

QUILL_TEST_MAIN(TestSpellingPage)
#include "tst_spelling_page.moc"
