/*
 * Tests the data side of three editor dialogs against a database: keeping a chapter's text as a
 * history version before a restore, pairing the local and cloud copies of a chapter in conflict,
 * and editing a book's quick phrases. The operations are coroutine tasks, so `awaitTask` waits for
 * each result before the test goes on. One store serves the whole class, so each test first
 * deletes the rows of the tables it checks. The phrase tests also read the stored column with
 * plain SQL, to see what was written and not only what the controller shows.
 */
#include "base/clock.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_conflict.h"
#include "data/local/tb_chapter_history.h"
#include "pages/book/logics/book_quick_input_logic.h"
#include "pages/book/logics/chapter_conflict_resolver.h"
#include "pages/book/logics/chapter_history_versions.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/held_worker.h"
#include "support/history_versions.h"
#include "support/test_env.h"

#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {

// A fixed time keeps version order independent of the real clock. Three seeded versions fall at
// 9:00, 9:01 and 9:02.
const QDateTime start(QDate(2026, 5, 1), QTime(9, 0));

// Versions "版本0" (oldest) ... "版本<count-1>" (newest), one minute apart from `start`.
void seedVersions(const QString& chapterId, int count) {
    quill_test::seedHistoryVersions(chapterId, count, start.toMSecsSinceEpoch());
}

// Keeps the order of `list`, newest first, so `last()` is the oldest version.
QStringList versionContents(const QString& chapterId) {
    QStringList out;
    for (const HistoryEntity& v : awaitTask(ChapterHistoryVersions::list(chapterId)))
        out << v.content;
    return out;
}

// Goes around the controller to the column itself. A missing row and a null column both give a
// null string.
QString storedPhrases(const QString& bookId) {
    const auto rows =
        awaitTask(TBBase().rawQuery(QStringLiteral("SELECT quickInput FROM book WHERE id = ?"), {bookId}));
    return rows.empty() || rows.front()["quickInput"].is_null()
               ? QString()
               : QString::fromStdString(rows.front()["quickInput"].get<std::string>());
}

// The word count is the length in UTF-16 units, which for these texts equals the number of
// characters.
ChapterEntity chapter(const QString& id, const QString& title, const QString& content) {
    ChapterEntity c;
    c.id = id;
    c.bookId = QStringLiteral("b1");
    c.title = title;
    c.content = content;
    c.wordCount = content.size();
    return c;
}

} // namespace

class TestEditorDialogLogics : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened); }

    // Before a restore the chapter's text is kept as a version, unless the newest version holds
    // the same; the versions are then trimmed to the pane's bound, dropping the oldest, and other
    // chapters' versions stay.
    void keepLocalBeforeRestore_data() {
        // `seeded` versions exist beforehand, `title` and `content` are the chapter about to be
        // replaced, `kept` is what `keepLocal` returns, and `count` and `oldest` describe the list
        // afterwards.
        QTest::addColumn<int>("seeded");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("oldest");
        QTest::newRow("no versions yet") << 0 << "第一章"
                                         << "正文" << true << 1 << "正文";
        // Three seeded versions end with "版本2", so title and text both match the newest and
        // nothing is added.
        QTest::newRow("same as the newest") << 3 << "第一章"
                                            << "版本2" << false << 3 << "版本0";
        // "版本1" is already in the list but not as the newest. Only the newest is compared, so a
        // fourth version appears.
        QTest::newRow("same as an older one only") << 3 << "第一章"
                                                   << "版本1" << true << 4 << "版本0";
        // The same text under another title counts as different.
        QTest::newRow("only the title differs") << 3 << "第二章"
                                                << "版本2" << true << 4 << "版本0";
        // One version comes in and "版本0" goes out, so the count stays at the bound and "版本1"
        // becomes the oldest.
        QTest::newRow("at the bound, the oldest goes")
            << EditorBodyTabLogic::maxHistoryCount << "第一章"
            << "新的正文" << true << EditorBodyTabLogic::maxHistoryCount << "版本1";
    }
    void keepLocalBeforeRestore() {
        QFETCH(int, seeded);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(bool, kept);
        QFETCH(int, count);
        QFETCH(QString, oldest);
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter_history")));
        seedVersions(QStringLiteral("c1"), seeded);
        seedVersions(QStringLiteral("other"), 2);
        // Not handed to anything, yet the `createdAt` check below shows that `keepLocal` takes its
        // time from it. One day after `start` is later than the seeded versions, so the kept one
        // sorts first.
        ManualClock clock(start.addDays(1));

        QCOMPARE(awaitTask(ChapterHistoryVersions::keepLocal(chapter(QStringLiteral("c1"), title, content))),
                 kept);
        const QStringList contents = versionContents(QStringLiteral("c1"));
        QCOMPARE(contents.size(), count);
        QCOMPARE(contents.last(), oldest);
        if (kept) {
            const HistoryEntity newest =
                awaitTask(ChapterHistoryVersions::list(QStringLiteral("c1"))).first();
            QCOMPARE(QString(newest.title), title);
            QCOMPARE(QString(newest.content), content);
            QCOMPARE(newest.createdAt, start.addDays(1).toMSecsSinceEpoch());
        }
        QCOMPARE(versionContents(QStringLiteral("other")).size(), 2);
    }

    // The list of chapters in conflict comes without texts; each pairs the local row with the
    // cloud copy, with both texts. A chapter whose cloud copy is missing, or that is not in
    // conflict at all, has no pair.
    void conflictPairsLocalAndCloud() {
        for (const char* table : {"book_chapter", "book_chapter_conflict"})
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        // Both chapters are flagged as in conflict, but only c1 gets a cloud copy below; c2 stands
        // for the missing one.
        for (const QString& id : {QStringLiteral("c1"), QStringLiteral("c2")}) {
            ChapterEntity local =
                chapter(id, QStringLiteral("本地标题") + id, QStringLiteral("本地正文") + id);
            local.conflict = 1;
            local.usn = 7;
            awaitTask(TBChapter().createChapter(local));
        }
        ChapterEntity cloud =
            chapter(QStringLiteral("c1"), QStringLiteral("云端标题"), QStringLiteral("云端正文"));
        cloud.usn = 7;
        awaitTask(TBChapterConflict().createChapter(cloud, {.isMergeData = false, .isSyncData = true}));
        ChapterEntity calm = chapter(QStringLiteral("c3"), QStringLiteral("无冲突"), QStringLiteral("正文"));
        awaitTask(TBChapter().createChapter(calm));

        const QList<ChapterPtr> listed = awaitTask(ChapterConflictResolver::conflictChapters());
        QStringList ids;
        for (const ChapterPtr& c : listed) {
            ids << c->id;
            QVERIFY(QString(c->content).isEmpty());
        }
        // Sorted because the test does not fix the order of the list.
        ids.sort();
        QCOMPARE(ids, (QStringList{"c1", "c2"}));

        const auto pair = awaitTask(ChapterConflictResolver::versionsOf(QStringLiteral("c1")));
        QVERIFY(pair);
        QCOMPARE(QString(pair->local.title), QStringLiteral("本地标题c1"));
        QCOMPARE(QString(pair->local.content), QStringLiteral("本地正文c1"));
        QCOMPARE(QString(pair->cloud.title), QStringLiteral("云端标题"));
        QCOMPARE(QString(pair->cloud.content), QStringLiteral("云端正文"));
        QVERIFY(!awaitTask(ChapterConflictResolver::versionsOf(QStringLiteral("c2"))));
        QVERIFY(!awaitTask(ChapterConflictResolver::versionsOf(QStringLiteral("c3"))));
    }

    // Every change stores the whole list, which reads back as it was shown; equal phrases keep
    // keys of their own. An unknown key stores nothing.
    void quickInputRoundTrip() {
        awaitTask(TBBase().rawQuery(QStringLiteral("DELETE FROM book")));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        // The phrases live in one column, joined by semicolons. The repeated "三" is there to test
        // keys of equal phrases.
        book.quickInput = QStringLiteral("一;二;三;三");
        awaitTask(TBBook().createBook(book));
        int stores = 0;
        BookQuickInputLogic logic(book.id, [&stores] { ++stores; });
        // `read` fetches and `take` puts the result in place. Reloading after a change makes the
        // next `phrases()[i]` refer to the stored order.
        const auto reload = [&logic] { logic.take(awaitTask(logic.read())); };

        reload();
        QCOMPARE(logic.texts(), (QStringList{"一", "二", "三", "三"}));
        const QStringList keys = logic.keys();
        // Four distinct keys for four phrases, two of them equal: a key belongs to the entry, not
        // to its text.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 4);

        QVERIFY(awaitTask(logic.add(QStringLiteral(" 四 "))));
        reload();
        QVERIFY(awaitTask(logic.modify(logic.phrases()[1].key, QStringLiteral("贰"))));
        reload();
        QVERIFY(awaitTask(logic.remove(logic.phrases()[2].key)));
        reload();
        // From 一, 二, 三, 三: the addition goes last with its spaces kept, 二 becomes 贰, and removing
        // index 2 takes the first 三.
        QCOMPARE(storedPhrases(book.id), QStringLiteral("一;贰;三; 四 "));

        // `move` changes only the shown order and `storeOrder` writes it. 一 lands where 三 stood,
        // giving 贰, 三, 一 and the spaced 四. Moving a phrase onto itself or using an unknown key
        // reports false.
        QVERIFY(logic.move(logic.phrases()[0].key, logic.phrases()[2].key));
        QVERIFY(!logic.move(logic.phrases()[0].key, logic.phrases()[0].key));
        QVERIFY(!logic.move(QStringLiteral("gone"), logic.phrases()[0].key));
        QVERIFY(awaitTask(logic.storeOrder()));
        const QStringList shown = logic.texts();
        reload();
        QCOMPARE(logic.texts(), shown);
        QCOMPARE(shown, (QStringList{"贰", "三", "一", " 四 "}));
        // Add, modify, remove and `storeOrder` made one store each; the moves made none.
        QCOMPARE(stores, 4);

        QVERIFY(!awaitTask(logic.remove(QStringLiteral("gone"))));
        QVERIFY(!awaitTask(logic.modify(QStringLiteral("gone"), QStringLiteral("x"))));
        QCOMPARE(stores, 4);

        // Removing the last phrase stores an empty list, which reads back as none.
        for (int i = 0; i < 4; ++i)
            QVERIFY(awaitTask(logic.remove(logic.phrases()[0].key)));
        // The four removals ran without a reload, so each already saw the shortened list in
        // memory.
        reload();
        QVERIFY(logic.phrases().isEmpty());
    }

    // A store still running when the controller goes finishes, and its callback still runs.
    void quickInputStoreOutlivesController() {
        awaitTask(TBBase().rawQuery(QStringLiteral("DELETE FROM book")));
        BookEntity book;
        book.id = QStringLiteral("b2");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        int stores = 0;
        // A plain pointer because the test deletes the controller itself, in the middle of a
        // store.
        auto* logic = new BookQuickInputLogic(book.id, [&stores] { ++stores; });
        // Declared outside the block so that the task outlives both the controller and the held
        // worker.
        std::optional<QCoro::Task<bool>> store;
        {
            HeldWorker held; // the store is still on its way when the controller goes
            store.emplace(logic->add(QStringLiteral("你好")));
            delete logic;
        }
        // With the controller gone the task reports false even though the phrase was stored and
        // the callback ran. Here false does not mean that nothing was written.
        QVERIFY(!awaitTask(std::move(*store)));
        QCOMPARE(stores, 1);
        QCOMPARE(storedPhrases(book.id), QStringLiteral("你好"));
    }
};

QUILL_TEST_MAIN(TestEditorDialogLogics)
#include "tst_editor_dialog_logics.moc"
