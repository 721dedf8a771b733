#include "base/clock.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_conflict.h"
#include "data/local/tb_group.h"
#include "data/local/tb_sync.h"
#include "data/local/writer_db.h"
#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/group_entity.h"
#include "pages/book/logics/chapter_conflict_resolver.h"
#include "services/sync/sync_util.h"
#include "services/trash/trash_util.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/test_env.h"

#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <optional>

using json = nlohmann::ordered_json;
using quill_test::awaitTask;

namespace {

// What both devices must agree on once synchronised.
QString snapshot() {
    QString out;
    const auto rows = awaitTask(TBBase().rawQuery(
        QStringLiteral("SELECT id, title, content, expunged, dirty FROM book_chapter ORDER BY id")));
    for (const auto& row : rows)
        out += QString::fromStdString(row.dump()) + QLatin1Char('\n');
    const auto books =
        awaitTask(TBBase().rawQuery(QStringLiteral("SELECT id, name, dirty FROM book ORDER BY id")));
    for (const auto& row : books)
        out += QString::fromStdString(row.dump()) + QLatin1Char('\n');
    return out;
}

void createBookWithChapters(const QString& name, std::initializer_list<const char*> chapterIds) {
    BookEntity book;
    book.id = QStringLiteral("b1");
    book.name = name;
    awaitTask(TBBook().createBook(book));
    for (const char* id : chapterIds) {
        ChapterEntity draft = syncChapter(QLatin1String(id), QStringLiteral("初稿") + QLatin1String(id));
        awaitTask(TBChapter().createChapter(draft));
    }
}

// Saves a chapter's text as the editor does.
void writeChapter(const QString& id, const QString& content) {
    // Each save carries a later time than the one before it, on either device: the clock is let
    // tick past the last stamp.
    const qint64 last = Clock::nowMs();
    while (Clock::nowMs() <= last)
        QThread::yieldCurrentThread();
    ChapterEntity edited = syncChapter(id, content);
    awaitTask(TBChapter().updateChapterText(edited));
}

ChapterEntity storedChapter(const QString& id) {
    const ChapterPtr row = awaitTask(TBChapter().findChapter(id));
    return row ? *row : ChapterEntity{};
}

void renameBook(const QString& name) {
    BookEntity book = *awaitTask(TBBook().findBook(QStringLiteral("b1"), false));
    book.name = name;
    awaitTask(TBBook().updateBook(book));
}

} // namespace

// Two installations of one account, each with its own writing file, synchronising through the fake
// server.
class TestSyncDevices : public QObject {
    Q_OBJECT

    FakeSyncFixture fx;
    qint64 deviceFile = 0; // the user id whose file the studio writes; 0: the account's own

    void useDevice(int device) { deviceFile = device == 1 ? 0 : *Account::_getInstance().user->id + 1000; }

    void sync() {
        auto engine = quietSyncEngine();
        SyncEventLog log;
        awaitTask(engine->doSync());
        QCOMPARE(log.statuses().last(), QStringLiteral("finished"));
        QVERIFY2(!log.events.join(QLatin1Char('|')).contains(QLatin1String("error")),
                 qPrintable(log.events.join(QLatin1Char('|'))));
    }

private slots:
    void initTestCase() {
        FakeSyncFixture::initOnce();
        WriterDB::setLoginStateProvider([this] {
            const Account& account = Account::_getInstance();
            WriterLoginState state;
            state.isLogin = account.isLogin();
            if (account.user)
                state.userId = deviceFile != 0 ? std::optional<qint64>(deviceFile) : account.user->id;
            return state;
        });
    }
    void init() {
        useDevice(1);
        QVERIFY(fx.start());
        // The second device's file starts empty too.
        useDevice(2);
        for (const char* table :
             {"book_group", "book", "book_volume", "book_chapter", "book_chapter_conflict",
              "book_chapter_history", "book_statistic", "book_sync"})
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        useDevice(1);
    }
    void cleanup() { fx.stop(); }

    void twoDevicesConverge() {
        useDevice(1);
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("长夜");
        awaitTask(TBBook().createBook(book));
        for (const char* id : {"c1", "c2", "c3"}) {
            ChapterEntity draft = syncChapter(QLatin1String(id), QStringLiteral("初稿") + QLatin1String(id));
            awaitTask(TBChapter().createChapter(draft));
        }
        sync();
        const QString first = snapshot();

        // The second device starts empty and takes everything in a full pull.
        useDevice(2);
        QCOMPARE(awaitTask(TBSync().findLastSyncUsn()), qint64(0));
        sync();
        QCOMPARE(snapshot(), first);

        // Each device changes something of its own before the other hears of it.
        ChapterEntity edited = syncChapter(QStringLiteral("c1"), QStringLiteral("第二台写的"));
        awaitTask(TBChapter().updateChapterText(edited));
        awaitTask(TBChapter().hardDeleteChapter(QStringLiteral("c3"), false));
        sync();

        useDevice(1);
        ChapterEntity added = syncChapter(QStringLiteral("c4"), QStringLiteral("第一台新章"));
        awaitTask(TBChapter().createChapter(added));
        BookEntity renamed = *awaitTask(TBBook().findBook(QStringLiteral("b1"), false));
        renamed.name = QStringLiteral("长夜未央");
        awaitTask(TBBook().updateBook(renamed));
        sync();

        useDevice(2);
        sync();
        const QString second = snapshot();
        useDevice(1);
        sync();
        QCOMPARE(snapshot(), second);

        QVERIFY(second.contains(QStringLiteral("第二台写的")));
        QVERIFY(second.contains(QStringLiteral("第一台新章")));
        QVERIFY(second.contains(QStringLiteral("长夜未央")));
        QVERIFY(!second.contains(QStringLiteral("\"c3\"")));
        QVERIFY(!second.contains(QStringLiteral("\"dirty\":1")));
        // A further run on either side has nothing to fetch.
        QCOMPARE(awaitTask(quietSyncEngine()->checkServerData()), false);
    }

    // Both devices write the same chapter: the second syncs into the conflict and keeps its own
    // text, which the first device then takes, unless its author wrote there again meanwhile: then
    // the first device is in conflict and its author decides.
    void keptVersionReachesTheOtherDevice_data() {
        QTest::addColumn<bool>("writtenAgain");
        QTest::newRow("nothing unsent on the first device") << false;
        QTest::newRow("written again after the other device kept its text") << true;
    }
    void keptVersionReachesTheOtherDevice() {
        QFETCH(bool, writtenAgain);
        const QString id = QStringLiteral("c1");
        useDevice(1);
        createBookWithChapters(QStringLiteral("长夜"), {"c1"});
        sync();
        useDevice(2);
        sync();

        useDevice(1);
        writeChapter(id, QStringLiteral("夜深了，甲写的"));
        sync();
        useDevice(2);
        writeChapter(id, QStringLiteral("夜深了，乙写的"));
        sync();
        QCOMPARE(storedChapter(id).conflict, qint64(1));
        auto versions = awaitTask(ChapterConflictResolver::versionsOf(id));
        QVERIFY(versions);
        QCOMPARE(versions->cloud.content, QStringLiteral("夜深了，甲写的"));
        QVERIFY(awaitTask(ChapterConflictResolver::resolve(versions->local)));
        sync();
        QCOMPARE(fx.state().rows[QStringLiteral("chapter")][id].value("content", std::string()),
                 std::string("夜深了，乙写的"));
        const QString kept = snapshot();

        useDevice(1);
        if (writtenAgain)
            writeChapter(id, QStringLiteral("夜深了，甲又写的"));
        sync();
        const ChapterEntity first = storedChapter(id);
        if (!writtenAgain) {
            QCOMPARE(first.content, QStringLiteral("夜深了，乙写的"));
            QCOMPARE(first.conflict, qint64(0));
            QCOMPARE(snapshot(), kept);
            return;
        }
        QCOMPARE(first.content, QStringLiteral("夜深了，甲又写的"));
        QCOMPARE(first.conflict, qint64(1));
        QCOMPARE(first.dirty, qint64(1));
        const ChapterPtr parked = awaitTask(TBChapterConflict().findChapter(id));
        QVERIFY(parked);
        QCOMPARE(parked->content, QStringLiteral("夜深了，乙写的"));
        // Held back from the push until its author decides.
        QCOMPARE(fx.state().rows[QStringLiteral("chapter")][id].value("content", std::string()),
                 std::string("夜深了，乙写的"));
    }

    // A device that was away must not empty a book another device took out of the trash: its
    // clean-up waits for its first sync of this login, which brings the restore.
    void cleanUpWaitsForTheFirstSync() {
        useDevice(1);
        createBookWithChapters(QStringLiteral("长夜"), {"c1", "c2"});
        awaitTask(TBBook().softDeleteBook(QStringLiteral("b1")));
        const qint64 longAgo = QDateTime::currentMSecsSinceEpoch() - 40 * TrashUtil::dayMs;
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book SET deletedAt = ?"), {longAgo}));
        sync();

        useDevice(2);
        sync();
        awaitTask(TBBook().restoreBook(QStringLiteral("b1")));
        sync();
        const QString restored = snapshot();

        // Device 1 starts again: its first clean-up comes before its first sync.
        useDevice(1);
        using namespace std::chrono_literals;
        TrashUtil trash(1h, 1h);
        awaitTask(trash.checkTrashData());
        sync();
        awaitTask(trash.checkTrashData());
        sync();
        QCOMPARE(snapshot(), restored);
        QVERIFY(restored.contains(QStringLiteral("初稿c1")));
        useDevice(2);
        sync();
        QCOMPARE(snapshot(), restored);
    }

    // The sync mark stays behind this device's own push when another device pushed in between;
    // the next pull then brings back this device's older copy, which must not undo a rename made
    // after the push.
    void laterLocalRenameSurvivesOwnEcho() {
        useDevice(1);
        createBookWithChapters(QStringLiteral("甲"), {"c1"});
        sync();
        useDevice(2);
        sync();
        ChapterEntity added = syncChapter(QStringLiteral("c2"), QStringLiteral("第二台"));
        awaitTask(TBChapter().createChapter(added));
        sync();

        // While device 1 pulls, a third device pushes a group.
        bool pushedBetween = false;
        fx.server->route(
            QStringLiteral("get"), QStringLiteral("/app/sync/pull/statistic"),
            [this, &pushedBetween](FakeRequest&) {
                if (!pushedBetween) {
                    pushedBetween = true;
                    FakeSync::put(*fx.user, QStringLiteral("group"), json{{"id", "g3"}, {"name", "第三台"}});
                }
                return FakeReply::ok(json::array());
            });
        useDevice(1);
        renameBook(QStringLiteral("乙"));
        sync();
        QVERIFY(pushedBetween);
        // The next rename is stamped later than the pull.
        const qint64 pulledAt = Clock::nowMs();
        QTRY_VERIFY(Clock::nowMs() > pulledAt);
        renameBook(QStringLiteral("丙"));
        sync();
        const QString first = snapshot();
        QVERIFY2(first.contains(QStringLiteral("\"name\":\"丙\",\"dirty\":0")), qPrintable(first));
        useDevice(2);
        sync();
        QCOMPARE(snapshot(), first);
    }

    // A logout while a run is in flight waits for the run; nothing of the account's reaches the
    // offline file, which the next login would merge into whoever logs in.
    void logoutDuringARun() {
        useDevice(1);
        FakeSync::put(*fx.user, QStringLiteral("book"), json{{"id", "bx"}, {"name", "服务器上的"}});
        const json page = json::array({fx.state().rows[QStringLiteral("book")][QStringLiteral("bx")]});
        const qint64 serverUsn = fx.state().usn;
        const qint64 userId = *Account::_getInstance().user->id;
        auto engine = quietSyncEngine();

        bool loggedOut = false;
        auto logoutFn = [&loggedOut]() -> QCoro::Task<> {
            co_await Account::_getInstance().clear();
            loggedOut = true;
        };
        std::optional<QCoro::Task<>> logout;
        // The user logs out while the book page is on its way, and takes a moment over it.
        fx.server->route(QStringLiteral("get"), QStringLiteral("/app/sync/pull/book"), [&](FakeRequest&) {
            if (!logout) {
                logout.emplace(logoutFn());
                QDeadlineTimer moment(100);
                while (!loggedOut && !moment.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            return FakeReply::ok(page);
        });
        awaitTask(engine->doSync());
        QVERIFY(logout);
        awaitTask(std::move(*logout));
        QVERIFY(loggedOut);
        QVERIFY(!Account::_getInstance().isLogin());

        const QString inOffline = snapshot();
        const qint64 offlineMark = awaitTask(TBSync().findLastSyncUsn());
        awaitTask(WriterDB::instance().dropOfflineDB());
        QVERIFY2(inOffline.isEmpty(), qPrintable(inOffline));
        QCOMPARE(offlineMark, qint64(0));

        const Database own = awaitTask(WriterDB::openFile(WriterDB::pathForUser(userId)));
        const TBBook books(own);
        QVERIFY(awaitTask(books.findBook(QStringLiteral("bx"), false)));
        const TBSync mark(own);
        QCOMPARE(awaitTask(mark.findLastSyncUsn()), serverUsn);
        awaitTask(own.close());
    }
};

QUILL_TEST_MAIN(TestSyncDevices)
#include "tst_sync_devices.moc"
