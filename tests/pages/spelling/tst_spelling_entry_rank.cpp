#include "app/main_page_dialog_presenter.h"
#include "appearance/theme_util.h"
#include "base/clock.h"
#include "pages/spelling/dialogs/spelling_global_entry.h"
#include "pages/spelling/dialogs/spelling_lobby_presenter.h"
#include "pages/spelling/dialogs/spelling_rank_dialog.h"
#include "pages/spelling/logics/spelling_entry_geometry.h"
#include "pages/spelling/logics/spelling_rank_logic.h"
#include "support/await_rest.h"
#include "support/dialog_host.h"
#include "support/room_fixture.h"
#include "support/test_env.h"
#include "widget/content_dialog_frame.h"

#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTimer>

using quill_test::awaitTask;
using quill_test::RoomFixture;

namespace {
RoomUserEntity member(qint64 id, const QString& status, std::optional<qint64> words) {
    RoomUserEntity m;
    m.userId = id;
    m.userNick = QStringLiteral("u%1").arg(id);
    m.status = status;
    m.wordCount = words;
    return m;
}

// Drags the bubble from its place so that its left edge ends at `x` pixels.
void dragTo(SpellingEntryGeometry& g, double x, double y) {
    const QPointF from = g.topLeft() + QPointF(20, 20);
    g.panStart(from);
    g.panUpdate(from + QPointF(x, y) - g.topLeft());
}

// The blue of the bubble's dot anywhere in `area` of the picture.
bool showsBlue(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 180 && c.red() < 120 && c.green() > 100 && c.green() < 200)
                return true;
        }
    return false;
}

QGraphicsOpacityEffect* fadeOn(QWidget* widget) {
    return qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
}

// The bubble is part way through a fade: neither hidden nor fully drawn.
bool midFade(QWidget* bubble) {
    QGraphicsOpacityEffect* fade = bubble ? fadeOn(bubble) : nullptr;
    return fade && fade->opacity() > 0 && fade->opacity() < 1;
}

int glideToEnd(SpellingEntryGeometry& g) {
    if (!g.beginGlide())
        return 0;
    int ticks = 1;
    while (g.glideTick())
        ++ticks;
    return ticks;
}
} // namespace

// The floating room entry (where it docks, how it follows a drag, what a tap does) and the ranking
// (order, texts, bars, refresh).
class TestSpellingEntryRank : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    RoomFixture f;
    // The session's presenter as the studio composes it, on the main window's dialogs.
    std::shared_ptr<SpellingLobbyPresenter> presenter;

    SpellingGlobalEntry& entry() { return presenter->globalEntry(); }

    // Closes every dialog but the floating entry, which only its tag closes.
    void closeDialogs() {
        const int kept = entry().isShow() ? 1 : 0;
        for (int i = 0; i < 10 && host->dialogCount() > kept; ++i)
            awaitTask(host->close());
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("tst_spelling_entry_rank"));
        QVERIFY(host);
        RoomFixture::initOnce(QStringLiteral("tst_spelling_entry_rank"), false);
    }
    void init() {
        QVERIFY(f.start());
        presenter = std::make_shared<SpellingLobbyPresenter>(MainPageDialogPresenter::create(*host));
        f.logic->setPresenter(presenter);
        SpellingRankLogic::setRefreshPeriod(0);
    }
    void cleanup() {
        // The room window, as it closes, shows the entry again while a room is joined: the room
        // is left first, so that no bubble outlives the case's presenter.
        f.logic->clearJoinedRoomAll();
        closeDialogs();
        entry().dismiss();
        QTRY_VERIFY(host->findChildren<SpellingEntryBubble*>().isEmpty());
        f.stop();
        presenter.reset();
    }
    void cleanupTestCase() { host.reset(); }

    void glide_data() {
        QTest::addColumn<double>("x"); // left edge after the drag, in pixels of a 1000-wide area
        QTest::addColumn<double>("end");
        QTest::newRow("exactly half way") << 500.0 << 0.95;
        QTest::newRow("just left of half") << 490.0 << 0.0;
        QTest::newRow("near the right") << 940.0 << 0.95;
        QTest::newRow("at the left edge") << 0.0 << 0.0;
    }
    void glide() {
        QFETCH(double, x);
        QFETCH(double, end);
        SpellingEntryGeometry g;
        g.setArea({1000, 600});
        dragTo(g, x, 300);
        QCOMPARE(g.positionRatio().x(), x / 1000);
        const int ticks = glideToEnd(g);
        QVERIFY2(ticks <= 25, qPrintable(QString::number(ticks)));
        QCOMPARE(g.positionRatio().x(), end);
        QCOMPARE(g.positionRatio().y(), 0.5);
        QCOMPARE(g.restRatio(), g.positionRatio());
        QCOMPARE(end == 0 ? g.isDockedLeft() : g.isDockedRight(), true);
    }

    void resizeKeepsTheDockedSide() {
        SpellingEntryGeometry g;
        g.setArea({1000, 600});
        dragTo(g, 700, 100);
        glideToEnd(g);
        QCOMPARE(g.positionRatio().x(), 0.95);
        g.setArea({800, 600});
        QCOMPARE(glideToEnd(g), 1);
        QCOMPARE(g.positionRatio().x(), 750.0 / 800);
        QVERIFY(g.isDockedRight());

        SpellingEntryGeometry left;
        left.setArea({1000, 600});
        left.setArea({500, 600});
        QCOMPARE(glideToEnd(left), 0);
        QVERIFY(left.isDockedLeft());
    }

    void dragIsClamped() {
        SpellingEntryGeometry g;
        g.setArea({1000, 600});
        g.panStart({25, 415});
        g.panUpdate({5000, 9000});
        QCOMPARE(g.topLeft(), QPointF(950, 550));
        g.panUpdate({-300, -300});
        QCOMPARE(g.topLeft(), QPointF(0, 0));
    }

    // The bubble on the overlay: shown while a room is joined, its text follows the room, only the
    // bubble takes the pointer, and a tap leads where the room's state says.
    void entryFollowsTheRoom() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        QVERIFY(!entry().isShow());
        const qint64 roomId = f.roomWithMe(owner);
        QVERIFY(entry().isShow());
        auto* bubble = entry().bubble();
        QVERIFY(bubble);
        QCOMPARE(bubble->text(), QStringLiteral("等待"));
        // Joining opened the overlay: a tap on the bubble does nothing then.
        QTRY_VERIFY(f.logic->isRoomDialogShowing());
        f.http->clearRequests();
        bubble->tap();
        f.settle();
        QVERIFY(f.http->requestsTo("/app/room/join").isEmpty());

        // With the overlay closed only the bubble takes the pointer; the page gets the rest.
        closeDialogs();
        QTRY_VERIFY(!f.logic->isRoomDialogShowing());
        QVERIFY(entry().isShow());
        const QPoint inside = bubble->mapTo(host.get(), bubble->rect().center());
        QVERIFY(host->childAt(inside) == bubble);
        QWidget* page = host->childAt(QPoint(600, 100));
        QVERIFY(page == host->content() || host->content()->isAncestorOf(page));

        // A tap then joins again and opens the overlay.
        bubble->tap();
        QTRY_COMPARE(int(f.http->requestsTo("/app/room/join").size()), 1);
        QTRY_VERIFY(f.logic->isRoomDialogShowing());

        // Running: "排行", and a tap opens the ranking instead.
        closeDialogs();
        f.rooms->prepare(roomId, f.me->id, true);
        f.rooms->start(roomId, owner.id);
        QTRY_COMPARE(bubble->text(), QStringLiteral("排行"));
        f.http->clearRequests();
        bubble->tap();
        QTRY_VERIFY(qobject_cast<ContentDialogFrame*>(host->topDialogContent()));
        QVERIFY(f.http->requestsTo("/app/room/join").isEmpty());
        QVERIFY(host->topDialogContent()->findChild<SpellingRankContent*>());

        // Leaving takes the bubble away.
        f.logic->clearJoinedRoomAll();
        QVERIFY(!entry().isShow());
        QTRY_VERIFY(!entry().bubble());
    }

    void ranking_data() {
        QTest::addColumn<QList<RoomUserEntity>>("members");
        QTest::addColumn<QStringList>("order"); // place:nick
        QTest::newRow("writing by words, then abstained")
            << QList<RoomUserEntity>{member(1, "3", 300), member(2, "6", 900), member(3, "4", 500)}
            << QStringList{"1:u3", "2:u1", "弃:u2"};
        QTest::newRow("joined and ready members are not ranked")
            << QList<RoomUserEntity>{member(1, "1", 50), member(2, "2", 60), member(3, "3", 0)}
            << QStringList{"1:u3"};
        QTest::newRow("members without a count last")
            << QList<RoomUserEntity>{member(1, "3", std::nullopt), member(2, "3", 0),
                                     member(3, "6", std::nullopt), member(4, "6", 1)}
            << QStringList{"1:u2", "2:u1", "弃:u4", "弃:u3"};
    }
    void ranking() {
        QFETCH(QList<RoomUserEntity>, members);
        QFETCH(QStringList, order);
        RoomEntity room;
        room.roomUserList = members;
        const auto rows = SpellingRankLogic::ranked(room);
        QStringList got;
        for (int i = 0; i < rows.size(); ++i)
            got << SpellingRankLogic::place(rows[i], i) + ":" + rows[i].userNick.value_or("");
        QCOMPARE(got, order);
    }

    // The dialog against the fake rooms: texts, bars, the typing dot, a failed read, and the timer
    // that lives exactly as long as the dialog.
    void rankDialog() {
        ManualClock clock(QDateTime::fromString("2026-05-01 20:00:00", "yyyy-MM-dd HH:mm:ss"));
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        FakeRooms::Room fields;
        fields.name = QStringLiteral("竞速");
        fields.target = 200;
        const qint64 roomId = f.roomWithMe(owner, fields);
        closeDialogs();

        SpellingRankDialog dialog;
        dialog.roomId = roomId;
        dialog.show(*host);
        auto* content = host->topDialogContent()->findChild<SpellingRankContent*>();
        QVERIFY(content);
        // Before the start: no one ranked, and only the target before the dot.
        QTRY_COMPARE(content->bottomText(), QStringLiteral("目标200字·"));
        QVERIFY(content->rowViews().isEmpty());

        f.rooms->prepare(roomId, f.me->id, true);
        f.rooms->start(roomId, owner.id);
        f.rooms->write(roomId, owner.id, 150);
        clock.advance(7 * 60'000 + 30'000);
        f.rooms->write(roomId, f.me->id, 500);
        awaitTask(content->logic()->refresh());
        QCOMPARE(content->bottomText(), QStringLiteral("目标200字·已用时7分钟"));
        auto rows = content->rowViews();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].nick, QStringLiteral("我"));
        QVERIFY(rows[0].self);
        QCOMPARE(rows[0].progress, 1.0);
        QVERIFY(rows[0].typing);
        QCOMPARE(rows[0].words, QStringLiteral("500字"));
        QCOMPARE(rows[1].progress, 0.75);
        QVERIFY(!rows[1].typing);
        QVERIFY(!rows[1].self);

        // A failed read empties the rows and keeps the texts.
        f.http->injectFault("/app/room/info",
                            {FakeFault::Kind::rawBody, 200, R"({"status":500,"message":"读取失败"})", 1});
        awaitTask(content->logic()->refresh());
        QVERIFY(content->rowViews().isEmpty());
        QCOMPARE(content->bottomText(), QStringLiteral("目标200字·已用时7分钟"));
        QVERIFY(f.hud->toasts.contains(QStringLiteral("读取失败")));
    }

    void timeContestBarsAreEmpty() {
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        FakeRooms::Room fields;
        fields.name = QStringLiteral("时间赛");
        fields.mode = QStringLiteral("2");
        fields.target = 30;
        const qint64 roomId = f.roomWithMe(owner, fields);
        f.rooms->prepare(roomId, f.me->id, true);
        f.rooms->start(roomId, owner.id);
        f.rooms->write(roomId, owner.id, 80);
        SpellingRankLogic logic(f.logic, roomId);
        awaitTask(logic.refresh());
        QCOMPARE(logic.targetText(), QStringLiteral("目标30分钟"));
        QCOMPARE(logic.rows().size(), 2);
        for (const auto& m : logic.rows())
            QCOMPARE(logic.progress(m), 0.0);
    }

    // The bubble fades in and out where it stands: nothing of it appears at the window's top-left
    // corner while it comes or goes (as when a room is joined, left or ends).
    void entryFadesInPlace() {
        OverlaySettings::current().animationMs = 600;
        auto instant = qScopeGuard([] { OverlaySettings::current().animationMs = 0; });
        const QRect corner(0, 0, 60, 60);
        RoomEntity room;
        room.id = 4321;
        room.status = QStringLiteral("1");
        f.logic->updateRoomInfo(room);
        QTRY_VERIFY(entry().bubble());
        QPointer<SpellingEntryBubble> bubble = entry().bubble();
        QVERIFY(bubble->mapTo(host.get(), QPoint(0, 0)).y() > 100);
        QTRY_VERIFY(midFade(bubble));
        QVERIFY(!showsBlue(host->grab().toImage(), corner));
        // A finished fade leaves no effect behind.
        QTRY_VERIFY(!fadeOn(bubble));
        QVERIFY(showsBlue(host->grab().toImage(), bubble->geometry()));

        f.logic->clearJoinedRoomAll();
        QTRY_VERIFY(!bubble || midFade(bubble));
        QVERIFY(bubble);
        QVERIFY(!showsBlue(host->grab().toImage(), corner));
        QTRY_VERIFY(host->findChildren<SpellingEntryBubble*>().isEmpty());
    }

    // The bubble's card stands on a soft shadow (spread 1, blur 2), not in an outline: just outside
    // the card it darkens the page, less and less further out.
    void entryShadow() {
        RoomEntity room;
        room.id = 4321;
        room.status = QStringLiteral("1");
        f.logic->updateRoomInfo(room);
        QTRY_VERIFY(entry().bubble());
        SpellingEntryBubble* bubble = entry().bubble();
        SpellingEntryGeometry& g = entry().geometry();
        // Afloat in the middle, away from the edges.
        dragTo(g, 300, 200);
        bubble->relayout();
        const QPointF card = g.topLeft();
        const QImage shot = host->grab().toImage();
        const int y = int(card.y()) + 25;
        const int x = int(card.x());
        const auto light = [&](int at) { return shot.pixelColor(at, y).lightness(); };
        const int page = light(x - 12);
        QVERIFY2(light(x - 1) < page && light(x - 2) < page, qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                                            .arg(light(x - 1))
                                                                            .arg(light(x - 2))
                                                                            .arg(light(x - 3))
                                                                            .arg(page)));
        QVERIFY(light(x - 1) <= light(x - 2) && light(x - 2) <= light(x - 3) && light(x - 3) <= page);
        QCOMPARE(shot.pixelColor(x + 3, y), ThemeUtil::containerColor());
        glideToEnd(g);
        bubble->relayout();
    }

    void refreshStopsWithTheDialog() {
        SpellingRankLogic::setRefreshPeriod(30);
        FakeAccount& owner = f.member(QStringLiteral("13900000002"), QStringLiteral("房主"));
        const qint64 roomId = f.roomWithMe(owner);
        closeDialogs();
        f.http->clearRequests();
        SpellingRankDialog dialog;
        dialog.roomId = roomId;
        dialog.show(*host);
        QTRY_VERIFY(f.http->requestsTo("/app/room/info").size() >= 3);
        awaitTask(host->close());
        QTRY_VERIFY(host->findChildren<SpellingRankContent*>().isEmpty());
        // A refresh sent just before the close may still be on its way; once it has been answered,
        // nothing more comes for five refresh periods.
        QVERIFY(quill_test::awaitRequestsAtRest());
        f.http->clearRequests();
        QTimer periods;
        QSignalSpy elapsed(&periods, &QTimer::timeout);
        periods.start(30);
        QTRY_VERIFY(elapsed.size() >= 5);
        QVERIFY(quill_test::awaitRequestsAtRest());
        QVERIFY(f.http->requestsTo("/app/room/info").isEmpty());
    }
};

QUILL_TEST_MAIN(TestSpellingEntryRank)
#include "tst_spelling_entry_rank.moc"
