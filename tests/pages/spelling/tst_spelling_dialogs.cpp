#include "support/test_env.h"

#include "base/clock.h"
#include "pages/spelling/dialogs/spelling_create_room_dialog.h"
#include "pages/spelling/dialogs/spelling_record_dialog.h"
#include "pages/spelling/dialogs/spelling_room_form_view.h"
#include "pages/spelling/dialogs/spelling_update_room_dialog.h"
#include "platform/device_util.h"
#include "support/account_flow_fixture.h"
#include "support/await_rest.h"
#include "support/dialog_host.h"
#include "widget/pixel_font.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLineEdit>

using json = nlohmann::ordered_json;
using Field = SpellingRoomForm::Field;

namespace {
json roomReply(qint64 id, const QString& name) {
    return {{"room", {{"id", id}, {"name", name.toStdString()}, {"mode", "1"}, {"status", "1"}}},
            {"roomUserList", json::array()}};
}
} // namespace

// The room forms and the records on a real overlay against the fake server: what the fields let
// in, which check speaks first, what is sent, and that the caller hears of the room only after
// the form has gone.
class TestSpellingDialogs : public QObject {
    Q_OBJECT

    quill_test::AccountFlowFixture fx;
    std::unique_ptr<OverlayHost> host;
    FakeAccount* account = nullptr;
    // What the room endpoints answer next.
    FakeReply next = FakeReply::ok();
    // The toasts shown since the last expectToast().
    QStringList toasts;

    // Waits for `text` among the toasts shown, then starts a new record.
    bool expectToast(const QString& text) {
        if (!QTest::qWaitFor([&] { return toasts.contains(text); }))
            return false;
        toasts.clear();
        return true;
    }

    SpellingRoomFormView* form() const {
        return host->topDialogContent()->findChild<SpellingRoomFormView*>();
    }
    void type(Field field, const QString& text) {
        QLineEdit* edit = form()->field(field);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, char(c.unicode()));
                continue;
            }
            // Chinese arrives from the input method as committed text, not as key presses.
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
    void send() { QTest::mouseClick(form()->submitButton(), Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase() { quill_test::AccountFlowFixture::initOnce(QStringLiteral("spelling_dialogs_hive")); }
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("spelling_dialogs_host"));
        QVERIFY(host);
        QVERIFY(fx.start());
        fx.hud.reset();
        HUDUtil::setPresenter(host.get());
        OverlaySettings::current().toastDisplayMs = 30;
        OverlaySettings::current().toastGapMs = 10;
        toasts.clear();
        connect(host.get(), &OverlayHost::toastShown, this, [this](const QString& msg) { toasts << msg; });
        account = &fx.server->accounts().addAccount(QStringLiteral("13812345678"), QStringLiteral("secret1"),
                                                    QStringLiteral("青简"));
        DeviceUtil::instance().deviceUuid = QStringLiteral("device");
        fx.logIn(*account);
        for (const char* path : {"/app/room/create", "/app/room/update", "/app/room/history"})
            fx.server->route(QStringLiteral("post"), QString::fromLatin1(path),
                             [this](FakeRequest&) { return next; });
        next = FakeReply::ok();
    }
    void cleanup() {
        HUDUtil::setPresenter(nullptr);
        host.reset();
        fx.stop();
    }

    // Typed through the keyboard: spaces and letters never reach the fields, the checks come in
    // order, a refusal of the server keeps everything as typed, and the room arrives after the
    // dialog has closed.
    void createRoom() {
        QList<std::pair<QString, int>> created; // room name, dialogs open at the callback
        SpellingCreateRoomDialog dialog;
        dialog.callback = [&](const RoomEntity& room) {
            created << std::pair(room.name.value_or(QString()), host->dialogCount());
        };
        dialog.show(*host);
        QTRY_VERIFY(form());
        QCOMPARE(form()->field(Field::name)->text(), QStringLiteral("青简的房间"));
        QVERIFY(SpellingRoomForm::remarkPhrases().contains(form()->field(Field::remark)->text()));
        QCOMPARE(form()->field(Field::target)->placeholderText(), QStringLiteral("1000-20000字"));
        QCOMPARE(form()->field(Field::autoStart)->placeholderText(), QStringLiteral("5-60分钟后(可选)"));

        type(Field::target, QStringLiteral("5 0a0"));
        QCOMPARE(form()->field(Field::target)->text(), QStringLiteral("500"));
        QTest::mouseClick(form()->modeChip(2), Qt::LeftButton);
        QCOMPARE(form()->field(Field::target)->placeholderText(), QStringLiteral("30-1440分钟"));
        send();
        QVERIFY(expectToast(QStringLiteral("请输入最大人数")));
        type(Field::maxUserCount, QStringLiteral("1234"));
        QCOMPARE(form()->field(Field::maxUserCount)->text(), QStringLiteral("123"));
        // 500 minutes is a duration target, so the room size is the first fault now.
        send();
        QVERIFY(expectToast(QStringLiteral("最大人数2-100人")));
        // The typed target stays when the mode changes back; the word-count range applies and is
        // checked before the room size.
        QTest::mouseClick(form()->modeChip(1), Qt::LeftButton);
        send();
        QVERIFY(expectToast(QStringLiteral("拼字目标1000-20000字")));
        type(Field::target, QStringLiteral("3000"));
        type(Field::maxUserCount, QStringLiteral("8"));
        type(Field::name, QStringLiteral("夜 读"));
        type(Field::remark, QString());
        type(Field::password, QStringLiteral("12 3456"));
        QVERIFY(fx.sent(QStringLiteral("/app/room/create")).isEmpty());

        next = FakeReply::fail(500, QStringLiteral("创建失败"));
        send();
        QVERIFY(expectToast(QStringLiteral("创建失败")));
        QCOMPARE(host->dialogCount(), 1);
        QCOMPARE(form()->field(Field::name)->text(), QStringLiteral("夜读"));
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/room/create")).first()),
                 QStringLiteral(R"({"name":"夜读","remark":"","maxUserCount":8,"mode":1,"target":3000,)"
                                R"("deviceUuid":"device","password":"123456"})"));
        QVERIFY(created.isEmpty());

        next = FakeReply::ok(roomReply(123456, QStringLiteral("夜读")));
        send();
        QTRY_COMPARE(created.size(), 1);
        QCOMPARE(created.first(), std::pair(QStringLiteral("夜读"), 0));
        QCOMPARE(fx.sent(QStringLiteral("/app/room/create")).size(), 2);
    }

    // A second click while the request runs sends nothing more.
    void createSendsOnce() {
        SpellingCreateRoomDialog dialog;
        int calls = 0;
        dialog.callback = [&](const RoomEntity&) { ++calls; };
        dialog.show(*host);
        QTRY_VERIFY(form());
        type(Field::target, QStringLiteral("1000"));
        type(Field::maxUserCount, QStringLiteral("2"));
        next = FakeReply::ok(roomReply(1, QStringLiteral("r")));
        send();
        send();
        QTRY_COMPARE(calls, 1);
        QCOMPARE(fx.sent(QStringLiteral("/app/room/create")).size(), 1);
    }

    // A room made 20 minutes ago may start by itself at most 40 minutes from now.
    void updateRoom() {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        RoomEntity room;
        room.id = 654321;
        room.mode = QStringLiteral("2");
        room.target = 90;
        room.name = QStringLiteral("夜读");
        room.remark = QStringLiteral("妙笔生花");
        room.autoStart = 0;
        room.createdAt = QStringLiteral("2026-03-01 11:40:00");
        QList<RoomEntity> updated;
        SpellingUpdateRoomDialog dialog{room, [&](const RoomEntity& r) { updated << r; }};
        dialog.show(*host);
        QTRY_VERIFY(form());
        QVERIFY(!form()->field(Field::maxUserCount));
        QVERIFY(!form()->modeChip(1));
        QCOMPARE(form()->field(Field::autoStart)->placeholderText(), QStringLiteral("5-40分钟后(可选)"));
        QCOMPARE(form()->field(Field::target)->text(), QStringLiteral("90"));
        QCOMPARE(form()->field(Field::autoStart)->text(), QString());

        type(Field::autoStart, QStringLiteral("41"));
        send();
        QVERIFY(expectToast(QStringLiteral("自动开始5-40分钟")));
        type(Field::autoStart, QStringLiteral("40"));
        next = FakeReply::ok(roomReply(654321, QStringLiteral("夜读")));
        send();
        QTRY_COMPARE(updated.size(), 1);
        QCOMPARE(host->dialogCount(), 0);
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/room/update")).first()),
                 QStringLiteral(R"({"roomId":654321,"name":"夜读","remark":"妙笔生花","target":90,)"
                                R"("deviceUuid":"device","autoStart":40})"));
    }

    void records() {
        json list = json::array();
        list.push_back({{"roomMode", "1"},
                        {"status", "1"},
                        {"createdAt", "2026-03-01 10:00:00"},
                        {"progress", "3200/3000字"},
                        {"participate", "5人参与"}});
        list.push_back({{"roomMode", "2"}, {"status", "2"}, {"createdAt", "2026-02-28 21:30:00"}});
        list.push_back({{"roomMode", "9"}, {"status", "0"}, {"progress", "<b>x</b>"}});
        next = FakeReply::ok({{"currentPage", 1}, {"totalPage", 3}, {"list", list}});
        SpellingRecordDialog().show(*host);
        QTRY_COMPARE(host->topDialogContent()->findChild<SpellingRecordList*>()->rowTexts().size(), 3);
        QCOMPARE(host->topDialogContent()->findChild<SpellingRecordList*>()->rowTexts(),
                 (QStringList{"字数模式 - 完成|2026-03-01 10:00:00|3200/3000字|5人参与",
                              "时长模式 - 弃权|2026-02-28 21:30:00||", "时长模式 - 弃权||<b>x</b>|"}));
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/room/history")).first()),
                 QStringLiteral(R"({"page":1,"userId":%1,"pageSize":10,"descField":"created_at"})")
                     .arg(account->id));
        // The mask does not close it; the cross does.
        QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(host->dialogCount(), 1);
        QTest::mouseClick(host->topDialogContent()->findChild<DialogCloseCross*>(), Qt::LeftButton);
        QTRY_COMPARE(host->dialogCount(), 0);
    }

    // Long texts from the server keep to their places: none is drawn over the mode, the result,
    // the time or another text, and each stays within the row.
    void recordsLongTexts() {
        const std::string huge(100'000, 'q');
        json list = json::array();
        list.push_back({{"roomMode", "1"},
                        {"status", "1"},
                        {"createdAt", "2026-03-01 10:00:00"},
                        {"progress", std::string(300, 'p')},
                        {"participate", "5人参与"}});
        list.push_back({{"roomMode", "2"},
                        {"status", "2"},
                        {"createdAt", huge},
                        {"progress", "3/5"},
                        {"participate", huge}});
        next = FakeReply::ok({{"list", list}});
        SpellingRecordDialog().show(*host);
        auto* records = host->topDialogContent()->findChild<SpellingRecordList*>();
        QTRY_COMPARE(records->rowTexts().size(), 2);
        QTRY_VERIFY(records->isVisible() && records->width() > 300);
        // Every text within the row once the rows have their width.
        const auto withinRows = [records] {
            for (int row = 0; row < 2; ++row)
                for (const QRect& box : records->rowTextBoxes(row))
                    if (box.left() < 0 || box.right() >= records->width())
                        return false;
            return true;
        };
        QTRY_VERIFY(withinRows());
        for (int row = 0; row < 2; ++row) {
            const QList<QRect> boxes = records->rowTextBoxes(row);
            QCOMPARE(boxes.size(), 4);
            for (int i = 0; i < 4; ++i)
                for (int j = i + 1; j < 4; ++j)
                    QVERIFY2(!boxes[i].intersects(boxes[j]),
                             qPrintable(QStringLiteral("row %1: %2 and %3").arg(row).arg(i).arg(j)));
            // The mode and the result are the program's own words: they keep their whole width.
            QVERIFY(boxes[0].width() > 60);
        }
        // Two long texts share their line.
        const QList<QRect> second = records->rowTextBoxes(1);
        QVERIFY(second[1].width() > 60 && second[3].width() > 60);
    }

    // Texts with room to spare are drawn whole, whatever fraction of a pixel their glyphs end on
    // (measured in whole pixels rounded down, the box came out a fraction short and cut them).
    void recordsFittingTextsDrawnWhole() {
        const QFont small = pixelFont(QApplication::font(), 12);
        QStringList progress;
        for (int written = 1000; written < 1100 && progress.size() < 3; ++written) {
            const QString text = QStringLiteral("%1字 / 目标100").arg(written);
            if (QFontMetricsF(small).horizontalAdvance(text) > QFontMetrics(small).horizontalAdvance(text))
                progress << text;
        }
        if (progress.isEmpty())
            QSKIP("this font's advances are whole pixels here");
        json list = json::array();
        for (const QString& text : progress)
            list.push_back({{"roomMode", "1"},
                            {"status", "1"},
                            {"createdAt", "2026-03-01 10:00:00"},
                            {"progress", text.toStdString()},
                            {"participate", "5人参与"}});
        next = FakeReply::ok({{"list", list}});
        SpellingRecordDialog().show(*host);
        auto* records = host->topDialogContent()->findChild<SpellingRecordList*>();
        QTRY_COMPARE(records->rowTexts().size(), progress.size());
        QTRY_VERIFY(records->isVisible() && records->width() > 300);
        for (int row = 0; row < progress.size(); ++row)
            QCOMPARE(records->rowDrawnTexts(row),
                     (QStringList{"2026-03-01 10:00:00", progress[row], "5人参与"}));
    }

    // Closed before the server answers: the late reply finds nothing to draw into.
    void recordsClosedBeforeReply() {
        next = FakeReply::ok({{"list", json::array({{{"roomMode", "1"}, {"status", "1"}}})}});
        SpellingRecordDialog().show(*host);
        QCOMPARE(host->dialogCount(), 1);
        auto closing = host->close();
        QTRY_COMPARE(host->dialogCount(), 0);
        QTRY_COMPARE(fx.sent(QStringLiteral("/app/room/history")).size(), 1);
        QVERIFY(quill_test::awaitRequestsAtRest());
        QCOMPARE(host->dialogCount(), 0);
    }

    void recordsFailure() {
        next = FakeReply::fail(500, QStringLiteral("服务繁忙"));
        SpellingRecordDialog().show(*host);
        QVERIFY(expectToast(QStringLiteral("服务繁忙")));
        QVERIFY(host->topDialogContent()->findChild<SpellingRecordList*>()->rowTexts().isEmpty());
    }
};

QUILL_TEST_MAIN(TestSpellingDialogs)
#include "tst_spelling_dialogs.moc"
