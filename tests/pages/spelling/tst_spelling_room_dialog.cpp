/*
 * Plays a user's taps and a server's packets against the spelling room overlay and checks what it
 * shows, sends and keeps. One dialog host serves the whole run, while the room fixture is started
 * before and stopped after every test. A test first puts a room into f.logic, either directly as
 * an entity or by joining one on the fake server, and then opens the overlay, which reads that
 * same session. Replies and relayed packets arrive through the event loop, so their results are
 * awaited with the QTRY macros, and a request that must not appear is counted only after
 * f.settle(). Dialogs have to be closed before the fixture stops.
 */
#include "appearance/theme_util.h"
#include "pages/spelling/dialogs/spelling_room_dialog.h"
#include "pages/spelling/logics/spelling_room_form.h"
#include "pages/spelling/logics/spelling_room_logic.h"
#include "services/images/remote_image_loader.h"
#include "support/dialog_host.h"
#include "support/room_fixture.h"
#include "support/test_env.h"
#include "widget/cached_image.h"
#include "widget/mouse_hover.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHttpServer>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

#include <QSignalSpy>
#include <algorithm>
#include <memory>

using quill_test::awaitTask;
using quill_test::RoomFixture;
using json = nlohmann::ordered_json;

namespace {
// Members as (user id, status, join index).
using Members = QList<std::tuple<qint64, QString, qint64>>;

// Makes a room counted in words: mode "1" with target 3000 is what the summaries print as 3000字.
// The members keep the order given here, so a caller can pass them out of join order to test the
// sorting, and user 3 gets the nick "u3" that the expected names use. createdAt stays unset; a
// test that needs it sets it afterwards.
RoomEntity roomOf(const QString& status, qint64 ownerId, qint64 maxUsers, const Members& members) {
    RoomEntity r;
    r.id = 246810;
    r.status = status;
    r.ownerUserId = ownerId;
    r.maxUserCount = maxUsers;
    r.mode = QStringLiteral("1");
    r.target = 3000;
    for (const auto& [userId, memberStatus, joinIndex] : members) {
        RoomUserEntity m;
        m.userId = userId;
        m.userNick = QStringLiteral("u%1").arg(userId);
        m.status = memberStatus;
        m.joinIndex = joinIndex;
        r.roomUserList << m;
    }
    return r;
}

// Skips hidden widgets, so a null result means that the name is not on offer now; actionBar()
// builds its list of shown buttons on that. Cells, buttons and menu rows are all found this way,
// which ties these tests to the accessible names. With two visible matches the first one found is
// returned.
MouseHover* tapTarget(QWidget* root, const QString& name) {
    for (auto* w : root->findChildren<MouseHover*>())
        if (w->accessibleName() == name && w->isVisible())
            return w;
    return nullptr;
}

// The widget must not be null, since its rect is read for the click position. Wait for a target
// with QTRY_VERIFY first when it appears only after a reply or an animation.
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A chat line as the server relays it (1007).
json chatPacket(qint64 fromId, const std::string& nick, const QString& content) {
    // The nick is taken as std::string and the content as QString converted to UTF-8, so a caller
    // can pass a nick of any length as raw bytes. The time is the same in every packet; the order
    // of the lines comes from the order of the pushes.
    return {{"content", content.toStdString()},
            {"fromUser", {{"id", fromId}, {"nick", nick}, {"avatar", ""}}},
            {"type", "1"},
            {"time", "2026-03-01 10:00:00"}};
}

// Whether two colours differ by at most `tolerance` in every channel.
bool near(QColor a, QColor b, int tolerance = 24) {
    // The tolerance is inclusive and holds per channel: at 3, a red of 200 matches 203 but not
    // 204. Alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether a menu row draws its text in the red of destructive rows.
bool drawnRed(QWidget* row) {
    // Renders the row off screen and judges its pixels, as the text colour is painted and not read
    // from a property.
    const QImage image = row->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // One strongly red pixel is enough, because thin text has few pixels at full colour.
            // White (255, 255, 255) fails on green and blue, and grey or black text fails too, as
            // its three channels are about equal.
            if (c.red() > 200 && c.green() < 150 && c.blue() < 150)
                return true;
        }
    return false;
}
} // namespace

// The room overlay over the session: the members panel, the action bar, the requests it sends, the
// chat, and its life on the overlay.
class TestSpellingRoomDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // Shared by all tests: init() starts it and cleanup() stops it, so rooms, toasts and requests
    // are to be set up within each test.
    RoomFixture f;
    // The rooms "修改房间" asked the settings form for.
    QList<qint64> edited;

    // Opens the overlay on the shared host and hands back its content, or null when the top dialog
    // holds something else, which is why callers verify the result. The settings callback only
    // notes the room's id and drops the function it was given, so asking to edit never changes the
    // room here.
    SpellingRoomContent* openOverlay() {
        SpellingRoomDialog::show(*host, [this](const RoomEntity& room, std::function<void(RoomEntity)>) {
            edited << room.id.value_or(0);
        });
        return qobject_cast<SpellingRoomContent*>(host->topDialogContent());
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("tst_spelling_room_dialog"));
        QVERIFY(host);
        RoomFixture::initOnce(QStringLiteral("tst_spelling_room_dialog"), false);
    }
    // A failure to start is reported here, before the test body runs against a session that is not
    // there.
    void init() { QVERIFY(f.start()); }
    void cleanup() {
        // Closes from the top down, for instance an alert a failed test left open and then the
        // overlay below it. Each close is awaited so that the count has dropped before the next
        // round, and all of this comes before f.stop() so that the overlay goes while its session
        // still runs.
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        f.stop();
    }
    void cleanupTestCase() { host.reset(); }

    void membersPanel_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("seats");
        QTest::addColumn<Members>("members");
        QTest::addColumn<QStringList>("names"); // cells in order
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("expanded");
        QTest::addColumn<QString>("summary");

        // The members come in as 3, 1, 2 and must show by join index as u1, u2, u3, with five
        // invitation cells filling the eight seats. User 1 is ready as well, but the owner badge
        // takes the place of the ready one. Two rows of 95 px expand to 190.
        QTest::newRow("waiting, 8 seats, 3 members")
            << "1" << qint64(8) << Members{{3, "2", 3}, {1, "2", 1}, {2, "1", 2}}
            << QStringList{"u1", "u2", "u3", "邀请", "邀请", "邀请", "邀请", "邀请"}
            << QStringList{"房主", "", "已准备", "", "", "", "", ""} << 2 << 190.0 << "3/8人·3000字·最晚";
        // Statuses "6" and "4" take no cell while the room waits, and their seats are free again:
        // one member plus two invitations make three cells, and the summary counts 1/3.
        QTest::newRow("waiting hides who gave up or finished")
            << "1" << qint64(3) << Members{{1, "2", 1}, {2, "6", 2}, {4, "4", 4}}
            << QStringList{"u1", "邀请", "邀请"} << QStringList{"房主", "", ""} << 1 << 95.0
            << "1/3人·3000字·最晚";
        // The cells follow the join indexes 1, 3 and 4, so u5, who abstained, stands first. User 2
        // is still at status "2" in a running room and gets no cell. The summary counts the two
        // who write out of the three shown, not out of the ten seats, and names no latest start.
        QTest::newRow("running: writing, then abstained, by join order")
            << "2" << qint64(10) << Members{{5, "6", 1}, {1, "3", 4}, {2, "2", 2}, {3, "3", 3}}
            << QStringList{"u5", "u3", "u1"} << QStringList{"已弃权", "拼字中", "房主"} << 1 << 95.0
            << "2/3人·3000字";
        // Four rows would need 4 × 95 = 380 px; the panel stops at 332.5, which is three and a
        // half rows. Only the first name and badge are listed, as the test compares just the
        // leading cells and checks the total separately.
        QTest::newRow("sixteen seats expand to the cap")
            << "1" << qint64(16) << Members{{1, "2", 1}} << QStringList{"u1"} << QStringList{"房主"} << 4
            << 332.5 << "1/16人·3000字·最晚";
    }
    void membersPanel() {
        QFETCH(QString, status);
        QFETCH(qint64, seats);
        QFETCH(Members, members);
        QFETCH(QStringList, names);
        QFETCH(QStringList, badges);
        QFETCH(int, rows);
        QFETCH(double, expanded);
        QFETCH(QString, summary);
        // The room goes straight into the session and no overlay is opened: the cells, heights and
        // summary come from SpellingRoomLogic alone, which reads the room from f.logic.
        f.logic->updateRoomInfo(roomOf(status, 1, seats, members));
        SpellingRoomLogic logic(f.logic);
        const auto cells = logic.cells();
        QStringList gotNames, gotBadges;
        for (const auto& c : cells) {
            gotNames << c.name;
            gotBadges << c.badge;
        }
        // mid() cuts the actual list to the length the row gives, and a list that is too short
        // still fails, because mid() then returns fewer entries.
        QCOMPARE(gotNames.mid(0, names.size()), names);
        // A waiting room has one cell per seat: the sixteen-seat row lists one name, and max(1,
        // 16) asks for 16 cells. A running room has cells for its shown members only, so max(3, 0)
        // asks for 3.
        QCOMPARE(gotNames.size(), std::max<int>(names.size(), status == "2" ? 0 : int(seats)));
        QCOMPARE(gotBadges.mid(0, badges.size()), badges);
        QCOMPARE(logic.rowCount(), rows);
        // Collapsed, the panel is one row high however many rows it has. A panel with a single row
        // therefore stays at 95 after the toggle.
        QCOMPARE(logic.panelHeight(), 95.0);
        logic.toggleExpand();
        QCOMPARE(logic.panelHeight(), expanded);
        // Compares the beginning only, since a waiting room's summary goes on with a clock time;
        // latestStartTime() pins that part.
        QVERIFY2(logic.summary(QDateTime::currentDateTime()).text().startsWith(summary),
                 qPrintable(logic.summary(QDateTime::currentDateTime()).text()));
    }

    void latestStartTime() {
        RoomEntity room = roomOf("1", 1, 5, {{1, "2", 1}});
        room.createdAt = QStringLiteral("2026-03-01 09:10:30");
        f.logic->updateRoomInfo(room);
        SpellingRoomLogic logic(f.logic);
        // 25 whole minutes after creation: the latest start is an hour after 09:10:xx.
        const auto s = logic.summary(QDateTime::fromString("2026-03-01 09:35:50", "yyyy-MM-dd HH:mm:ss"));
        // An hour after 09:10:30 is 10:10:30. Counting from the present gives the same minute: 60
        // - 25 leaves 35 minutes, and 09:35:50 plus 35 is 10:10:50. The seconds are not shown.
        QCOMPARE(s.time, QStringLiteral("10:10"));
        QCOMPARE(s.text(), QStringLiteral("1/5人·3000字·最晚10:10开始"));
    }

    // What the action bar offers, by role and state.
    void actionBar_data() {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QStringList>("statuses"); // me first
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("startEnabled");
        // The owner counts as ready, yet one person cannot start a room, so the text names the
        // missing people and the button is there but disabled.
        QTest::newRow("owner alone") << true << QStringList{"2"} << "当前房间人数不足"
                                     << QStringList{"开始拼字"} << false;
        // One member at status "1" blocks the start, and the text says how many are missing.
        QTest::newRow("owner, one unready")
            << true << QStringList{"2", "1"} << "有1人未准备" << QStringList{"开始拼字"} << false;
        QTest::newRow("owner, all ready")
            << true << QStringList{"2", "2"} << "所有人均已准备，等待房主开启拼字" << QStringList{"开始拼字"}
            << true;
        // The one who is not ready is the local user, who is counted like anybody else and is
        // offered only the ready button.
        QTest::newRow("guest unready")
            << false << QStringList{"1", "2"} << "有1人未准备" << QStringList{"准备"} << false;
        // A guest never sees the start button; once ready, they can urge the owner or take the
        // readiness back.
        QTest::newRow("guest ready, all ready")
            << false << QStringList{"2", "2"} << "所有人均已准备，等待房主开启拼字"
            << QStringList{"催促房主", "取消"} << false;
        // In a running room the bar is empty: no text and no buttons.
        QTest::newRow("running") << false << QStringList{"3", "3"} << "" << QStringList{} << false;
    }
    void actionBar() {
        QFETCH(bool, owner);
        QFETCH(QStringList, statuses);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QFETCH(bool, startEnabled);
        // The first member carries the signed-in account's id, which makes the session take that
        // member for the local user; the others get the ids that follow.
        const qint64 me = f.me->id;
        Members members;
        for (int i = 0; i < statuses.size(); ++i)
            members << std::make_tuple(me + i, statuses[i], qint64(i + 1));
        // A first status of "3" makes the room a running one ("2"), any other leaves it waiting
        // ("1"). For the guest rows the owner is me + 1, the second member.
        f.logic->updateRoomInfo(roomOf(statuses[0] == "3" ? "2" : "1", owner ? me : me + 1, 5, members));
        auto* content = openOverlay();
        QVERIFY(content);
        const auto a = content->logic()->actions();
        QCOMPARE(a.statusText, text);
        QCOMPARE(a.startEnabled, startEnabled);
        QStringList shown;
        // Asks in a fixed order, so the rows must list their buttons in this order, for example
        // 催促房主 before 取消, wherever the bar places them.
        for (const QString& name : QStringList{"催促房主", "准备", "取消", "开始拼字"})
            if (tapTarget(content, name))
                shown << name;
        QCOMPARE(shown, buttons);

        // The start button sends only while everybody is ready.
        if (owner) {
            // Drops the requests made so far, so that the counts below come from this tap alone.
            f.http->clearRequests();
            tap(tapTarget(content, "开始拼字"));
            if (startEnabled) {
                QTRY_COMPARE(int(f.http->requestsTo("/app/room/start").size()), 1);
            } else {
                // There is nothing to wait for when no request is expected, so the fixture is
                // given time to settle first; an immediate count would be 0 even if a request were
                // on its way.
                f.settle();
                QCOMPARE(int(f.http->requestsTo("/app/room/start").size()), 0);
            }
        }
    }

    // The requests of the overlay against the fake rooms, and what each changes.
    void readyKickAndExit() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        // The local user joins as a guest of another account's room, which is what brings up the
        // ready, urge and cancel buttons.
        const qint64 roomId = f.roomWithMe(owner);
        auto* content = openOverlay();
        QVERIFY(content);
        QVERIFY(f.logic->isRoomDialogShowing());
        QTRY_VERIFY(tapTarget(content, "准备"));
        tap(tapTarget(content, "准备"));
        QTRY_VERIFY(f.logic->isPreparedSelf());
        // The dumps are compared as text, and ordered_json keeps the keys as inserted, so this
        // pins the key order as well as the values. Parsing the expected text first evens out
        // differences of formatting.
        QCOMPARE(f.http->lastRequest("/app/room/prepare")->object().dump(),
                 json::parse(QStringLiteral(R"({"roomId":%1,"deviceUuid":"%2","isPrepared":true})")
                                 .arg(roomId)
                                 .arg(SpellingLogic::deviceUuid())
                                 .toStdString())
                     .dump());
        QTRY_VERIFY(tapTarget(content, "催促房主"));
        tap(tapTarget(content, "催促房主"));
        QTRY_VERIFY(f.hud->toasts.contains(QStringLiteral("已催促房主开始拼字")));
        tap(tapTarget(content, "取消"));
        QTRY_VERIFY(!f.logic->isPreparedSelf());
        // Taking the readiness back uses the same endpoint as giving it, only with isPrepared
        // false.
        QCOMPARE(f.http->lastRequest("/app/room/prepare")->object()["isPrepared"].get<bool>(), false);

        // A refused exit keeps the room and the overlay.
        f.http->injectFault("/app/room/exit",
                            {FakeFault::Kind::rawBody, 200, R"({"status":500,"message":"稍后再试"})", 1});
        // The injected reply is an HTTP 200 whose body says status 500, so the refusal has to be
        // read from the body, and the message in it becomes the toast. The second exit below goes
        // through, as the fault answers just one request.
        content->confirmExit();
        auto* alert = quill_test::topDialogCard(*host);
        QVERIFY(alert);
        tap(quill_test::dialogButton(alert, "确定"));
        QTRY_VERIFY(f.hud->toasts.contains(QStringLiteral("稍后再试")));
        QCOMPARE(f.logic->joinedRoomId(), roomId);
        // The alert has closed and the overlay is on top again.
        QCOMPARE(host->topDialogContent(), content);

        // A successful one clears the session and closes the overlay.
        QPointer<SpellingRoomContent> watched(content);
        content->confirmExit();
        tap(quill_test::dialogButton(quill_test::topDialogCard(*host), "确定"));
        // The QPointer turns null once the content is deleted. From here on the plain content
        // pointer dangles, so the remaining checks use the fixture only.
        QTRY_VERIFY(!watched);
        QVERIFY(!f.logic->roomInfo());
        QVERIFY(!f.logic->isRoomDialogShowing());
        // The server has let the user go too: only the owner is left in the room.
        QVERIFY(f.rooms->room(roomId)->members.size() == 1);
    }

    void ownerKicksUnreadyMember() {
        FakeAccount& guest = f.member(QStringLiteral("13900000003"), QStringLiteral("客人"));
        qint64 roomId = 0;
        FakeRooms::Room fields;
        fields.name = QStringLiteral("我的房间");
        // create() returns an error text, empty on success, and writes the new room's id through
        // the last argument.
        QVERIFY(f.rooms->create(*f.me, SpellingLogic::deviceUuid(), fields, &roomId).isEmpty());
        awaitTask(f.logic->joinRoom(roomId));
        // The guest joins on the server side only. The local session learns of it through a
        // relayed notice, so the count of unready members is awaited; it becomes 1, which shows
        // that the owner is not counted.
        f.rooms->join(roomId, guest, f.deviceOf(guest));
        QTRY_COMPARE(f.logic->unReadyCount(), 1);
        auto* content = openOverlay();
        QVERIFY(content);
        QTRY_VERIFY(tapTarget(content, "客人"));
        // Tapping the cell of an unready member asks for confirmation first; the request goes out
        // only after the alert's button.
        tap(tapTarget(content, "客人"));
        auto* alert = quill_test::topDialogCard(*host);
        QVERIFY(alert);
        tap(quill_test::dialogButton(alert, "确定"));
        QTRY_VERIFY(f.hud->toasts.contains(QStringLiteral("踢出成功")));
        QCOMPARE(f.http->lastRequest("/app/room/kickOut")->object().dump(),
                 json::parse(QStringLiteral(R"({"roomId":%1,"userId":%2,"deviceUuid":"%3"})")
                                 .arg(roomId)
                                 .arg(guest.id)
                                 .arg(SpellingLogic::deviceUuid())
                                 .toStdString())
                     .dump());
        // The toast and the request are not enough: the member must also disappear from the
        // session's room, which may happen later than the reply.
        QTRY_COMPARE(f.logic->unReadyCount(), 0);
        // The owner's own cell offers nothing to tap.
        const auto cells = content->logic()->cells();
        // The owner joined first and so has the first cell.
        QVERIFY(!cells[0].kickable);
        QCOMPARE(content->logic()->menuItems(), (QStringList{"修改房间", "邀请好友", "退出房间"}));
    }

    // The owner's more menu: each row runs its own action, and only leaving is drawn in red.
    void moreMenu() {
        qint64 roomId = 0;
        FakeRooms::Room fields;
        fields.name = QStringLiteral("我的房间");
        QVERIFY(f.rooms->create(*f.me, SpellingLogic::deviceUuid(), fields, &roomId).isEmpty());
        awaitTask(f.logic->joinRoom(roomId));
        auto* content = openOverlay();
        QVERIFY(content);
        // The list belongs to the test object and outlives a single test, so it is emptied before
        // the exact comparison below.
        edited.clear();

        tap(tapTarget(content, "更多"));
        // The rows are looked up from the host, as the menu opens on the host and not inside the
        // overlay's content.
        QTRY_VERIFY(tapTarget(host.get(), "退出房间"));
        QVERIFY(!drawnRed(tapTarget(host.get(), "修改房间")));
        QVERIFY(!drawnRed(tapTarget(host.get(), "邀请好友")));
        QVERIFY(drawnRed(tapTarget(host.get(), "退出房间")));

        tap(tapTarget(host.get(), "邀请好友"));
        QTRY_VERIFY(f.hud->toasts.contains(QStringLiteral("已拷贝邀请链接")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QString::number(roomId)));
        // Choosing a row closes the menu and leaves the overlay on top, so the menu has to be
        // opened again for the next row.
        QCOMPARE(host->topDialogContent(), content);

        tap(tapTarget(content, "更多"));
        QTRY_VERIFY(tapTarget(host.get(), "修改房间"));
        tap(tapTarget(host.get(), "修改房间"));
        // Comparing the whole list shows that the form was asked for exactly once and for this
        // room.
        QTRY_COMPARE(edited, QList<qint64>{roomId});
        QCOMPARE(host->topDialogContent(), content);
    }

    void chat() {
        // The nick contains tags, so a label that took it for rich text would show it without
        // them.
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("<i>房主</i>"));
        const qint64 roomId = f.roomWithMe(owner);
        auto* content = openOverlay();
        QVERIFY(content);
        // Joining and opening may have sent packets and raised toasts; both records are emptied so
        // that the exact counts below start from nothing.
        f.realtime->clearReceived();
        f.hud->toasts.clear();
        content->send();
        QCOMPARE(f.hud->toasts, QStringList{"请输入要发送的内容"});

        content->input()->setText(QStringLiteral("  你好  "));
        QTest::keyClick(content->input(), Qt::Key_Return);
        // The field is emptied at once on Return, without waiting for the relay to bring the line
        // back.
        QVERIFY(content->input()->text().isEmpty());
        QTRY_COMPARE(f.realtime->receivedWith(1006).size(), 1);
        // The spaces around the text are sent as typed; nothing is trimmed on the way out.
        QCOMPARE(
            f.realtime->receivedWith(1006)[0].data.dump(),
            json::parse(QStringLiteral(R"({"roomId":%1,"content":"  你好  "})").arg(roomId).toStdString())
                .dump());

        // Shown only as relayed; others' names and texts are plain text; lines without a sender are
        // the administrator's, on the left.
        f.rooms->chat(roomId, owner.id, QStringLiteral("<b>hi</b>"));
        // The three lines are the notice of joining, the user's own line as it came back from the
        // server, and the owner's line. Had the own line also been added when it was sent, there
        // would be four.
        QTRY_COMPARE(content->messageViews().size(), 3);
        const auto views = content->messageViews();
        QCOMPARE(views[1].content, QStringLiteral("  你好  "));
        QVERIFY(views[1].own);
        QCOMPARE(views[2].sender, QStringLiteral("<i>房主</i>"));
        QVERIFY(!views[2].own);
        for (auto* label : content->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        RoomMessageEntity line = RoomMessageEntity::createMessage(QStringLiteral("3"), QStringLiteral("2"));
        // Put into the session directly, without a packet, and the overlay still picks it up.
        f.logic->addRoomMessage(line);
        QTRY_COMPARE(content->messageViews().size(), 4);
        QCOMPARE(content->messageViews().last().sender, QStringLiteral("房间管理员"));
        QVERIFY(!content->messageViews().last().own);
        QVERIFY(content->messageViews()[0].notice); // "我加入了房间"
        // The chat is painted: a screen reader reads it as a list whose items are its lines, each
        // with its sender.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(content->chatList());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QStringList spoken;
        // Filters by role, because the list may have children that are not lines.
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface* item = list->child(i); item->role() == QAccessible::ListItem)
                spoken << item->text(QAccessible::Name);
        QCOMPARE(spoken.size(), 4);
        // A notice is read as its bare text; the other lines are read as sender, full-width colon,
        // text, with any tags spoken as they are.
        QCOMPARE(spoken[0], content->messageViews()[0].content);
        QCOMPARE(spoken[2], QStringLiteral("<i>房主</i>：<b>hi</b>"));
        QCOMPARE(spoken[3], QStringLiteral("房间管理员：3"));

        // A long line takes the width the row leaves it before it wraps.
        const QString longLine = QStringLiteral("拼字将在10秒倒计时结束后开始，请各位做好准备！");
        f.logic->addRoomMessage(RoomMessageEntity::createMessage(longLine, QStringLiteral("2")));
        QTRY_COMPARE(content->chatList()->count(), 5);
        // Rows count from 0, so the fifth line is row 4.
        SpellingChatRow* row = content->chatList()->row(4);
        QCOMPARE(row->line().content, longLine);
        // The bubble gets its width when the row is laid out, hence the retry.
        QTRY_VERIFY2(row->bubbleRect().width() >= 250,
                     qPrintable(QString::number(row->bubbleRect().width())));
    }

    // A member who floods the room with lines, some of them huge: the chat keeps its newest lines,
    // each cut to what a bubble shows, and every row on screen belongs to one of them.
    void chatFloodStaysBounded() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        f.roomWithMe(owner);
        auto* content = openOverlay();
        QVERIFY(content);
        const QString huge(100'000, QLatin1Char('x'));
        // Forty more than the session keeps, so the notice of joining and the oldest lines must
        // fall out.
        const int lines = SpellingLogic::maxRoomMessages + 40;
        // Every sixtieth line, starting with the first, is 100,000 characters long; the others are
        // short and numbered so that their place can be checked.
        for (int i = 0; i < lines; ++i)
            f.realtime->push(
                1007, chatPacket(owner.id, "房主", i % 60 == 0 ? huge : QStringLiteral("第%1行").arg(i)));
        f.realtime->push(1007,
                         chatPacket(owner.id, std::string(100'000, 'n'), QStringLiteral("末行") + huge));
        // The packets are handled in the order pushed, so once the last one shows, all before it
        // have been dealt with and the sizes can be compared without waiting.
        QTRY_VERIFY(content->messageViews().last().content.startsWith(QStringLiteral("末行")));
        QCOMPARE(int(f.logic->roomMessageList().size()), SpellingLogic::maxRoomMessages);
        const auto views = content->messageViews();
        QCOMPARE(int(views.size()), SpellingLogic::maxRoomMessages);
        QCOMPARE(views[views.size() - 2].content, QStringLiteral("第%1行").arg(lines - 1));
        for (const auto& view : views) {
            // 501 leaves room for 500 UTF-16 units and the ellipsis, which is one unit; the
            // sender's 33 is 32 and the ellipsis in the same way.
            QVERIFY2(view.content.size() <= 501, qPrintable(QString::number(view.content.size())));
            QVERIFY(view.sender.size() <= 33);
        }
        QVERIFY(views.last().content.endsWith(QStringLiteral("…")));
        // The rows on screen are the lines kept: a huge line is a bubble of a few hundred pixels.
        QTRY_COMPARE(content->chatArea()->findChildren<CachedImage*>().size(),
                     SpellingLogic::maxRoomMessages);
        // An average of 700 px a line is far more than cut lines need, but uncut lines of 100,000
        // characters would break it. The avatars counted above match the cap because the notice of
        // joining, which has none, has been dropped.
        QVERIFY(content->chatArea()->widget()->minimumHeight() < SpellingLogic::maxRoomMessages * 700);
    }

    // A line changes the chat alone: the members' cells are not built again, and the rows already
    // on screen are not laid out again.
    void chatLineLaysOutItsRowOnly() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        auto* content = openOverlay();
        QVERIFY(content);
        for (int i = 0; i < 20; ++i)
            f.rooms->chat(roomId, owner.id, QStringLiteral("你好%1").arg(i));
        // Twenty lines and the notice of joining.
        QTRY_COMPARE(content->messageViews().size(), 21);
        // The rows overflow the chat: its scroll bar shows (which narrows the rows once).
        QTRY_VERIFY(content->chatArea()->verticalScrollBar()->isVisible());
        // Deletes at once whatever is waiting for deleteLater(), so that the cells collected next
        // are the ones in use and not leftovers of an earlier rebuild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<MouseHover>> cells;
        for (auto* cell : content->membersPanel()->findChildren<MouseHover*>())
            cells << cell;
        QVERIFY(!cells.isEmpty());
        SpellingChatList* chat = content->chatList();
        QList<int> layouts;
        // Taken only after the scroll bar is showing: its arrival narrows the rows and lays them
        // out once more, which would otherwise be blamed on the new line.
        for (int i = 0; i < chat->count(); ++i)
            layouts << chat->row(i)->layoutCount();

        f.rooms->chat(roomId, owner.id, QStringLiteral("又一行"));
        QTRY_COMPARE(content->messageViews().size(), 22);
        f.settle();
        // A replaced cell might only be scheduled for deletion; without this its QPointer would
        // still be set and a rebuild would go unseen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& cell : cells)
            QVERIFY(cell);
        for (int i = 0; i < layouts.size(); ++i)
            QCOMPARE(chat->row(i)->layoutCount(), layouts[i]);
        // The new line is the 22nd, hence row 21, and it is laid out exactly once.
        QCOMPARE(chat->row(21)->layoutCount(), 1);
    }

    // Avatars beside the bubbles stand in a 1 px ring in the separator colour.
    void chatAvatarRing() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        auto* content = openOverlay();
        QVERIFY(content);
        f.rooms->chat(roomId, owner.id, QStringLiteral("你好"));
        // There are two lines but one avatar, as the notice of joining has none.
        QTRY_COMPARE(content->chatArea()->findChildren<CachedImage*>().size(), 1);
        CachedImage* avatar = content->chatArea()->findChildren<CachedImage*>().first();
        // The position is valid only once the row is laid out. The circle below fits either way:
        // in a 28 px widget the centre is pixel 13, so it starts at -1, just outside the picture;
        // in a 30 px widget the centre is 14 and it starts at 0.
        QTRY_VERIFY(avatar->isVisible() && avatar->width() >= 28);
        // The 30 px circle around the picture.
        const QRect circle(avatar->mapTo(content, avatar->rect().center()) - QPoint(14, 14), QSize(30, 30));
        const QImage shot = content->grab().toImage();
        const QColor separator = ThemeUtil::containerSeparatorColor();
        for (const QPoint edge :
             {QPoint(circle.left(), circle.center().y()), QPoint(circle.center().x(), circle.top()),
              QPoint(circle.right(), circle.center().y())}) {
            const QColor ring = shot.pixelColor(edge);
            // Matching the separator is not enough if that colour were close to the background, so
            // the pixel must also differ from the container's colour.
            QVERIFY2(near(ring, separator, 3) && !near(ring, ThemeUtil::containerColor(), 3),
                     qPrintable(ring.name()));
        }
    }

    // Collapsed, a panel of more than one row keeps the grid's full width (no scroll bar beside it)
    // and still scrolls with the wheel; a member's long nickname is cut before it is drawn.
    void membersPanelCollapsed() {
        Members members;
        for (qint64 i = 1; i <= 7; ++i)
            members << std::make_tuple(i, QStringLiteral("1"), i);
        RoomEntity room = roomOf("1", 1, 10, members);
        // The third member joined third and so has cell 2, which the checks at the end look at.
        room.roomUserList[2].userNick = QString(100'000, QChar(0x5B57));
        f.logic->updateRoomInfo(room);
        auto* content = openOverlay();
        QVERIFY(content);
        QScrollArea* panel = content->membersPanel();
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->height(), 95);
        // Once the panel knows it scrolls, a bar it shows arrives with the next turn of the loop.
        QTRY_VERIFY(panel->verticalScrollBar()->maximum() > 0);
        // This is that turn of the loop; checking for the bar before it would pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!panel->verticalScrollBar()->isVisible());
        // Equal widths mean that no bar takes space from the grid.
        QCOMPARE(panel->viewport()->width(), panel->width());
        QVERIFY(panel->widget()->height() > panel->height());
        // One notch of the wheel downwards: an angle delta of -120. The event is built by hand and
        // sent to the viewport, which is where the scroll area receives its wheel events.
        QWheelEvent wheel(QPointF(50, 50), panel->viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, -120},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel->viewport(), &wheel);
        QVERIFY(panel->verticalScrollBar()->value() > 0);

        const auto cells = content->logic()->cells();
        QVERIFY(cells[2].name.size() <= 33);
        QVERIFY(cells[2].name.startsWith(QString(10, QChar(0x5B57))));
        // The cut name is also the cell's accessible name, so assistive technology does not get
        // the 100,000 characters either.
        QVERIFY(tapTarget(content, cells[2].name));
    }

    // A room record with a silly seat count (the room form allows at most 100) and members whose
    // avatar the image host serves as a picture too large to show: the panel has no more seats
    // than the form allows, each join or ready change redraws the seats that changed and builds no
    // other, and the refused avatar is fetched once, not again at every update.
    void bigRoomUpdatesOnlyWhatChanged() {
        // 4200 × 4200 is 17.64 million pixels, about 70 MB once decoded to 32 bits each. At one
        // bit per pixel it takes some 2 MB here, and as a single colour it shrinks to a small PNG,
        // so only its dimensions are large.
        QImage bomb(4200, 4200, QImage::Format_Mono);
        bomb.fill(0);
        QByteArray huge;
        QBuffer buffer(&huge);
        buffer.open(QIODevice::WriteOnly);
        bomb.save(&buffer, "PNG");
        QHttpServer images;
        int downloads = 0;
        images.route(QStringLiteral("/avatars/<arg>"), [&](const QString&) {
            ++downloads;
            return QHttpServerResponse("image/png", huge);
        });
        // No port is named, so the system picks a free one; 0 means that listening failed.
        const quint16 port = images.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        // Without an empty cache a picture kept from before could be served and the download count
        // would prove nothing.
        RemoteImageLoader::clearCache();
        RemoteImageLoader::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        // Runs on every way out, including the early return of a failed QVERIFY, so that later
        // tests do not load from a server that is gone.
        const auto restore = qScopeGuard([] {
            RemoteImageLoader::setBaseUrl({});
            RemoteImageLoader::clearCache();
        });
        // Each avatar shown from now on, with whether it has given up.
        QList<QPointer<CachedImage>> avatars;
        // Runs parallel to avatars. The spies are held by pointer because a QObject cannot be
        // copied into a list.
        QList<std::shared_ptr<QSignalSpy>> failed;
        // Adds only the images not seen before. It must be called before the event loop runs
        // again, as a failure signalled before the spy exists is lost and allFailed() would never
        // come true.
        const auto watchNewAvatars = [&](QWidget* root) {
            for (CachedImage* image : root->findChildren<CachedImage*>())
                if (!avatars.contains(image)) {
                    avatars << image;
                    failed << std::make_shared<QSignalSpy>(image, &CachedImage::imageFailed);
                }
        };
        // True for an empty list as well, so the number of avatars is checked separately before
        // each wait.
        const auto allFailed = [&] {
            return std::all_of(failed.begin(), failed.end(), [](const auto& spy) { return spy->size() > 0; });
        };

        Members members;
        for (qint64 i = 1; i <= 5; ++i)
            members << std::make_tuple(i, QStringLiteral("1"), i);
        RoomEntity room = roomOf("1", 1, 100'000, members);
        for (RoomUserEntity& m : room.roomUserList)
            m.userAvatar = QStringLiteral("avatars/huge.png");
        f.logic->updateRoomInfo(room);
        auto* content = openOverlay();
        QVERIFY(content);
        watchNewAvatars(content);
        QCOMPARE(avatars.size(), 5);
        QCOMPARE(content->logic()->cells().size(), qsizetype(SpellingRoomForm::maxUserCountLimit));
        // The five members and 95 invitations make 100 cells. This count is kept for comparison
        // after the updates.
        const int built = content->memberCellsBuilt();
        QCOMPARE(built, SpellingRoomForm::maxUserCountLimit);
        QTRY_VERIFY(allFailed());
        // All five avatars name the same picture, so they share one download.
        QCOMPARE(downloads, 1);

        // The overlay redraws when the room's notice is delivered; right after, before an avatar it
        // made has had a turn of the loop to load, each new one is watched.
        const auto watching = eventBus().on<RoomEvent>([&](const RoomEvent& event) {
            if (event.type == RoomEventType::updateRoomInfo)
                watchNewAvatars(content);
        });
        // A dozen ready changes, then a member joins with the same avatar.
        for (int update = 0; update < 12; ++update) {
            // update % 4 walks through members 1 to 4, leaving the owner at 0 alone; twelve rounds
            // flip each of them three times.
            QString& status = *room.roomUserList[1 + update % 4].status;
            status = status == QStringLiteral("1") ? QStringLiteral("2") : QStringLiteral("1");
            f.logic->updateRoomInfo(room);
        }
        // Copied from the owner's entry to take over the avatar, and then given an id, nick and
        // join index of its own.
        RoomUserEntity joined = room.roomUserList.first();
        joined.userId = 6;
        joined.userNick = QStringLiteral("u6");
        joined.joinIndex = 6;
        room.roomUserList << joined;
        f.logic->updateRoomInfo(room);
        // One more than before: had an update replaced the images of the other seats, the watcher
        // would have added those too.
        QTRY_COMPARE(avatars.size(), 6);
        QTRY_VERIFY(allFailed());
        // The newcomer takes over a cell already built for an invitation.
        QCOMPARE(content->memberCellsBuilt(), built);
        QCOMPARE(content->logic()->cells()[5].name, QStringLiteral("u6"));
        QVERIFY(tapTarget(content, QStringLiteral("u6")));
        QCOMPARE(downloads, 1);
    }

    void invitation() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        FakeRooms::Room fields;
        fields.name = QStringLiteral("时间赛");
        // Mode "2" counts minutes, so the target of 45 reads 45分钟 in the text.
        fields.mode = QStringLiteral("2");
        fields.target = 45;
        const qint64 roomId = f.roomWithMe(owner, fields);
        auto* content = openOverlay();
        content->copyInvitation();
        // %1 stands in the template twice and one arg() call fills both places, so the room number
        // in the text and the one in the link agree.
        const QString expected =
            QStringLiteral(
                "【我】邀请您来【青简写作】拼字，参与【时间赛】，目标【45分钟】，房间号【%1】 %2/s/%1")
                .arg(roomId)
                .arg(f.http->baseUrl());
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QVERIFY(f.hud->toasts.contains(QStringLiteral("已拷贝邀请链接")));
    }

    // The overlay follows the session: it closes when the countdown ends and when the stay ends, and
    // it tells the lobby when it opens and closes.
    void closesWithTheSession() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        f.settle();
        // Reset after settling, so that updates still coming in from the join are not counted as
        // the overlay's.
        f.listUpdates = 0;
        QPointer<SpellingRoomContent> content = openOverlay();
        QVERIFY(content);
        f.settle();
        QCOMPARE(f.listUpdates, 1);
        // Readiness and start are both done on the server, so the overlay hears of them only
        // through relayed packets.
        f.rooms->prepare(roomId, f.me->id, true);
        f.rooms->start(roomId, owner.id);
        QTRY_COMPARE(content->messageViews().size(), 2);
        QCOMPARE(content->messageViews().last().sender, QStringLiteral("房间管理员"));
        f.settle();
        // Getting ready and starting may update the lobby as well, so the close is measured from
        // here.
        const int updates = f.listUpdates;
        // Moves the fixture's clock a little more than ten seconds, past the end of the countdown,
        // without waiting in real time.
        f.clock.advance(10'250);
        QTRY_VERIFY(!content);
        QTRY_COMPARE(f.listUpdates, updates + 1);
        // Only the overlay has gone; the session goes on, and leaving is the one thing its menu
        // still offers.
        QVERIFY(f.logic->isRunning());
        QCOMPARE(SpellingRoomLogic(f.logic).menuItems(), QStringList{"退出房间"});

        content = openOverlay();
        // Opened again in the running room, the overlay now closes because the server ends the
        // stay.
        f.realtime->push(2003, {{"reason", "您已被移出房间"}});
        QTRY_VERIFY(!content);
    }
};

// A Q_OBJECT class defined in a .cpp needs its generated .moc included after it, or the program
// does not link.
QUILL_TEST_MAIN(TestSpellingRoomDialog)
#include "tst_spelling_room_dialog.moc"
