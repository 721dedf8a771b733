/*
 * Checks how work written while logged out is carried into the account's own database by
 * mergeData(). The table classes use the offline database until logIn() and the user's afterwards,
 * so the place of that call in a test decides where a row is stored. Two signs show how a merge
 * ended: LoginSuccessEvent, counted in loginEvents, and whether the offline file is still on disk.
 * The user's file lives on between test functions, so logIn() empties its tables, while init()
 * drops the offline database.
 */
#include "account/account.h"
#include "account/token_store.h"
#include "base/clock.h"
#include "config/service_config.h"
#include "data/http/http.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_group.h"
#include "data/local/tb_statistic.h"
#include "data/local/tb_volume.h"
#include "data/local/writer_db.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_server.h"
#include "support/test_env.h"

using quill_test::awaitTask;

namespace {
GroupEntity group(const QString& id, qint64 sort) {
    GroupEntity g;
    g.id = id;
    g.name = "group " + id;
    g.sort = sort;
    return g;
}

BookEntity book(const QString& id, const QString& groupId, qint64 sort) {
    BookEntity b;
    b.id = id;
    b.name = "book " + id;
    b.groupId = groupId;
    b.sort = sort;
    return b;
}

ChapterEntity chapter(const QString& id, const QString& bookId) {
    ChapterEntity c;
    c.id = id;
    c.bookId = bookId;
    c.title = id;
    c.content = QStringLiteral("第一章 风起");
    // Equals the length of the text above with its space: 3 + 1 + 2 characters.
    c.wordCount = 6;
    return c;
}

// Groups and books at the root of the shelf share one numbering, so one lookup serves both, groups
// first. An unknown id gives -1, which no row in these tests uses as its sort, so a lost row fails
// the comparison.
qint64 sortOf(const QList<GroupPtr>& groups, const QList<BookPtr>& books, const QString& id) {
    for (const auto& g : groups) {
        if (g->id == id)
            return g->sort;
    }
    for (const auto& b : books) {
        if (b->id == id)
            return b->sort;
    }
    return -1;
}
} // namespace

class TestAccountMerge : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    int loginEvents = 0;
    // Kept as a member so that the one subscription made in initTestCase() serves all the test
    // functions.
    EventBus::Subscription subscription;

    Account& account() { return Account::_getInstance(); }

    // Rows to be merged must be written before this call, and rows that the account already has
    // after it, since the call empties the user's tables.
    void logIn() {
        FakeAccount& user = server->accounts().addAccount(QStringLiteral("13900000009"));
        awaitTask(account().saveToken(server->accounts().login(user, QStringLiteral("device"))));
        QCOMPARE(awaitTask(account().updateUserInfo(true)), std::nullopt);
        QVERIFY(account().isLogin());
        // The user's file outlives the test functions; start each from an empty one.
        for (const char* table : {"book", "book_group", "book_chapter", "book_volume", "book_statistic"})
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
    }

    static bool offlineFileExists() { return QFile::exists(WriterDB::offlinePath()); }

private slots:
    void initTestCase() {
        TokenStore::setKeyringEnabled(false);
        HiveUtil::init();
        account().setSocketActions({[] {}, [] {}});
        subscription = eventBus().on<LoginSuccessEvent>([this](const LoginSuccessEvent&) { ++loginEvents; });
    }

    void init() {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        // Logging out first and dropping the offline database second starts the function without a
        // session and without offline rows from the one before.
        awaitTask(account().clear());
        awaitTask(WriterDB::instance().dropOfflineDB());
        loginEvents = 0;
    }

    void cleanup() {
        awaitTask(account().clear());
        server.reset();
        ServiceConfig::clearAll();
    }

    void mergeRenumbersTheShelfAndKeepsRows() {
        // Written while logged out.
        for (auto g : {group("g1", 1)})
            awaitTask(TBGroup().createGroup(g));
        // Two of these stand at the root beside g1, with sorts 2 and 3. The book inside g1 has a
        // sort of its own that counts only within the group.
        for (auto b : {book("inGroup", "g1", 1), book("b1", "", 2), book("b3", "", 3)})
            awaitTask(TBBook().createBook(b));
        VolumeEntity volume;
        volume.id = QStringLiteral("v1");
        volume.bookId = QStringLiteral("b1");
        volume.title = QStringLiteral("第一卷");
        awaitTask(TBVolume().createVolume(volume));
        ChapterEntity c1 = chapter("c1", "b1");
        awaitTask(TBChapter().createChapter(c1));
        StatisticEntity statistic;
        statistic.id = QStringLiteral("s1");
        statistic.inputWordCount = 120;
        awaitTask(TBStatistic().createStatistic(statistic));
        // Read before the login, while the offline database is in use, to have the original time
        // and text for comparison after the merge.
        const ChapterPtr offlineChapter = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        QVERIFY(offlineChapter);
        // Mark it clean so the merge has to set dirty itself.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book_chapter SET dirty = 0")));

        logIn();
        // The user's shelf: highest root sort 7; a book inside a group does not count.
        for (auto g : {group("u1", 7)})
            awaitTask(TBGroup().createGroup(g));
        // Had this 99 counted, the merged root items would start at 100 instead of 8.
        for (auto b : {book("uInGroup", "u1", 99)})
            awaitTask(TBBook().createBook(b));

        awaitTask(account().mergeData());
        QTRY_COMPARE(loginEvents, 1);
        QVERIFY(!offlineFileExists());

        const QList<GroupPtr> groups = awaitTask(TBGroup().findGroupList());
        const QList<BookPtr> books = awaitTask(TBBook().findBookList());
        // Numbering goes on after the account's 7: g1 gets 8, b1 gets 9 and b3 gets 10, in their
        // old order. The book inside g1 also has 9, which is no clash with b1, as the two are
        // ordered in different places.
        QCOMPARE(sortOf(groups, books, "g1"), 8);
        QCOMPARE(sortOf(groups, books, "inGroup"), 9);
        QCOMPARE(sortOf(groups, books, "b1"), 9);
        QCOMPARE(sortOf(groups, books, "b3"), 10);
        QCOMPARE(sortOf(groups, books, "u1"), 7);

        const ChapterPtr merged = awaitTask(TBChapter().findChapter(QStringLiteral("c1")));
        QVERIFY(merged);
        // The time is still that of the offline writing, not of the merge.
        QCOMPARE(merged->updatedAt, offlineChapter->updatedAt);
        QCOMPARE(merged->dirty, 1);
        QCOMPARE(merged->content, offlineChapter->content);
        QCOMPARE(awaitTask(TBVolume().findVolumeList()).size(), 1);
        QCOMPARE(awaitTask(TBStatistic().findStatisticList()).size(), 1);
    }

    void emptyOfflineStorePostsAndDeletesNothing() {
        StatisticEntity statistic;
        statistic.id = QStringLiteral("lonely");
        awaitTask(TBStatistic().createStatistic(statistic));
        logIn();
        awaitTask(account().mergeData());
        // The event is posted although there was nothing to carry over, so code waiting for the
        // login to finish is still told.
        QTRY_COMPARE(loginEvents, 1);
        QVERIFY(offlineFileExists());
        // A statistic without any book or group does not set off a merge: it is not copied, and
        // the offline file that holds it stays.
        QCOMPARE(awaitTask(TBStatistic().findStatisticList()).size(), 0);
    }

    void failedTransactionKeepsTheOfflineFile() {
        for (auto b : {book("b1", "", 1)})
            awaitTask(TBBook().createBook(b));
        ChapterEntity c1 = chapter("c1", "b1");
        awaitTask(TBChapter().createChapter(c1));
        logIn();
        // The chapter table of the user's file is away: the merge's insert fails half-way.
        awaitTask(TBBase().rawUpdate(QStringLiteral("ALTER TABLE book_chapter RENAME TO chapters_away")));
        awaitTask(account().mergeData());
        // The table gets its name back before the first check. A failing check leaves the function
        // at once, and the next logIn() would then find no book_chapter to empty in the user's
        // file, which lives on.
        awaitTask(TBBase().rawUpdate(QStringLiteral("ALTER TABLE chapters_away RENAME TO book_chapter")));
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(loginEvents, 0);
        QVERIFY(offlineFileExists());
        // The book could be inserted, the chapter could not. Finding no book shows that one
        // transaction spans both tables.
        QCOMPARE(awaitTask(TBBook().findBookList()).size(), 0); // rolled back
    }

    // A merge that committed but stopped before the offline file was dropped runs again at the
    // next login: rows already carried over keep the account's copy, the rest still arrives.
    void repeatedMergeSucceeds() {
        for (auto b : {book("b1", "", 1), book("b2", "", 2)})
            awaitTask(TBBook().createBook(b));
        ChapterEntity c1 = chapter("c1", "b1");
        awaitTask(TBChapter().createChapter(c1));
        logIn();
        // Written straight into the user's database under ids that exist offline too, as an
        // earlier merge would have left them. The chapter's text differs from the offline one, so
        // the check below can tell which copy survived.
        for (auto b : {book("b1", "", 5)})
            awaitTask(TBBook().createBook(b));
        ChapterEntity carried = chapter("c1", "b1");
        carried.content = QStringLiteral("登录后接着写的");
        awaitTask(TBChapter().createChapter(carried));

        awaitTask(account().mergeData());
        QTRY_COMPARE(loginEvents, 1);
        QVERIFY(!offlineFileExists());
        // b1 exists on both sides and b2 only offline, so a count of 2 means that neither was
        // doubled or lost.
        QCOMPARE(awaitTask(TBBook().findBookList()).size(), 2);
        QCOMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->content,
                 QStringLiteral("登录后接着写的"));
    }

    // Without an account there is nothing to merge into: no event is posted, and the offline file
    // with the book in it must stay.
    void nothingWhileLoggedOut() {
        for (auto b : {book("b1", "", 1)})
            awaitTask(TBBook().createBook(b));
        awaitTask(account().mergeData());
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(loginEvents, 0);
        QVERIFY(offlineFileExists());
    }
};

QUILL_TEST_MAIN(TestAccountMerge)
#include "tst_account_merge.moc"
