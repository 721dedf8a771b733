#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_sync.h"
#include "data/local/writer_db.h"
#include "entity/book_entity.h"
#include "entity/chapter_entity.h"
#include "entity/group_entity.h"
#include "services/sync/sync_util.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/test_env.h"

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
    void init() { QVERIFY(fx.start()); }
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
};

QUILL_TEST_MAIN(TestSyncDevices)
#include "tst_sync_devices.moc"
