/*
 * Exercises the two conflict dialogs: the list that resolves conflicts in bulk and the
 * single-chapter dialog with its diff from cloud to local. addConflict writes a pair of rows, one
 * in the chapter table and one in the conflict table, and the tests check that resolving changes
 * both or neither. Clicks start asynchronous transactions, so a list size, toast or callback is
 * awaited before the rows are read. The host and the sync counter's hook are set once for the
 * class; init resets the counters, the clock and both tables, and cleanup closes what is open.
 */
#include "base/clock.h"
#include "base/log_util.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_conflict.h"
#include "event/event_bus.h"
#include "pages/book/dialogs/conflict_chapter_list_dialog.h"
#include "pages/book/dialogs/diff_text_view.h"
#include "services/sync/sync_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/log_capture.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/themed_label.h"

using quill_test::awaitTask;
using TextDiff::Diff;
using TextDiff::Operation;

namespace {

// The clock stands here at the start of a test, so rows written in setup carry this time until a
// test advances it.
const QDateTime start(QDate(2026, 6, 1), QTime(8, 0));

// A null widget fails the check and ends only this helper; the test that called it continues.
void click(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
}

// The volume id is derived from the book id, so chapters of one book share a volume. usn, conflict
// and deletedAt keep their defaults, so the result is not in conflict until addConflict sets the
// flag.
ChapterEntity chapter(const QString& id, const QString& bookId, qint64 sort, const QString& title,
                      const QString& content) {
    ChapterEntity c;
    c.id = id;
    c.bookId = bookId;
    c.volumeId = QStringLiteral("v-") + bookId;
    c.title = title;
    c.content = content;
    c.wordCount = content.size();
    c.sort = sort;
    return c;
}

// A chapter in conflict: the local row (dirty, flagged, carrying the server's usn) and, unless
// `withCloudCopy` is false, the server's copy in the conflict table.
void addConflict(const QString& id, const QString& bookId, qint64 sort, bool withCloudCopy = true,
                 qint64 deletedAt = 0) {
    // Texts carry a local or cloud prefix and end in the id, and the cloud sort is 100 higher. A
    // test can therefore tell from a stored row which version won: c1 with sort 1 is local, with
    // 101 it is the cloud's.
    ChapterEntity local =
        chapter(id, bookId, sort, QStringLiteral("本地标题") + id, QStringLiteral("本地正文") + id);
    local.usn = 7;
    local.conflict = 1;
    local.deletedAt = deletedAt;
    awaitTask(TBChapter().createChapter(local));
    if (!withCloudCopy)
        return;
    ChapterEntity cloud =
        chapter(id, bookId, sort + 100, QStringLiteral("云端标题") + id, QStringLiteral("云端正文") + id);
    cloud.usn = 7;
    cloud.userId = 42;
    awaitTask(TBChapterConflict().createChapter(cloud, {.isMergeData = false, .isSyncData = true}));
}

// The lookup also finds a trashed chapter, which bulkResolution needs for c2.
ChapterPtr row(const QString& id) {
    return awaitTask(TBChapter().findChapter(id));
}

// Null means that the conflict table has no copy, which is how the tests see that a conflict has
// been cleared.
ChapterPtr cloudRow(const QString& id) {
    return awaitTask(TBChapterConflict().findChapter(id));
}

QStringList labelTexts(QWidget* w) {
    QStringList out;
    for (auto* label : w->findChildren<ThemedLabel*>())
        out << label->text();
    return out;
}

} // namespace

class TestConflictChapterDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    std::unique_ptr<ManualClock> clock;
    int syncs = 0;
    int resolvedCalls = 0;

    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }

    // Null covers a dialog that did not show, a different content type and a row count not reached
    // in two seconds. Expecting 0 rows passes before anything is read, which is why the database
    // is left to settle before the list is handed out.
    ConflictChapterListDialogContent* openList(int expectedRows) {
        if (!ConflictChapterListDialog{}.show(*host))
            return nullptr;
        auto* list = qobject_cast<ConflictChapterListDialogContent*>(host->topDialogContent());
        if (!list || !QTest::qWaitFor([&] { return list->chapterRows().size() == expectedRows; }, 2000))
            return nullptr;
        // The first load has come back (also when it found nothing).
        quill_test::settleDatabase(3);
        return list;
    }

    // The confirmation appears some time after the click that asks for it, so it is awaited. On a
    // wrong title the labels found are printed.
    void confirm(const QString& title) {
        QTRY_VERIFY(topCard());
        QVERIFY2(labelTexts(topCard()).contains(title), qPrintable(labelTexts(topCard()).join('|')));
        QCOMPARE(quill_test::dialogButtonTexts(topCard()), (QStringList{"取消", "确定"}));
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("conflict-dialog-hive"));
        QVERIFY(host);
        // Logged out, a sync request shows the login prompt: it counts the syncs started.
        SyncUtil::instance().setLoginPrompt([this] { ++syncs; });
    }
    void init() {
        clock = std::make_unique<ManualClock>(start);
        // The login hook is installed once and keeps adding to this counter, so it has to start
        // from zero for a test to expect exactly one sync.
        syncs = 0;
        resolvedCalls = 0;
        for (const char* table : {"book_chapter", "book_chapter_conflict"})
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
    }
    // The host is shared by all tests here, so a dialog left open by a failed one would be on top
    // for the next. Each close is awaited before the count is read again.
    void cleanup() {
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        clock.reset();
    }

    // Chapters of several books, one in the trash, by sort; title trimmed, count and time below.
    void listsEveryConflict() {
        // c2 is inserted first but has the higher sort, so a list in insertion order would fail
        // the checks below. It is also the trashed one, which must still be listed.
        addConflict(QStringLiteral("c2"), QStringLiteral("b2"), 2, true, start.toMSecsSinceEpoch());
        addConflict(QStringLiteral("c1"), QStringLiteral("b1"), 1);
        // A chapter without a conflict gets sort 0, so if it slipped into the list it would come
        // first and the row count would be 3.
        ChapterEntity calm =
            chapter(QStringLiteral("c3"), QStringLiteral("b1"), 0, QStringLiteral("无冲突"), {});
        awaitTask(TBChapter().createChapter(calm));
        ChapterEntity spaced = *row(QStringLiteral("c1"));
        spaced.title = QStringLiteral("  第一章  ");
        awaitTask(TBChapter().updateChapter(spaced));

        auto* list = openList(2);
        QVERIFY(list);
        QCOMPARE(list->chapters()[0]->id, QStringLiteral("c1"));
        QCOMPARE(list->chapters()[1]->id, QStringLiteral("c2"));
        const QStringList details = labelTexts(list->chapterRows()[0]);
        // The count is the length of 本地正文c1, four characters plus two. The title is not among
        // these labels, so it is looked for by accessible name instead.
        QCOMPARE(details, (QStringList{QStringLiteral("6字"), QStringLiteral("2026-06-01 08:00")}));
        bool trimmed = false;
        for (auto* w : list->chapterRows()[0]->findChildren<QWidget*>())
            trimmed = trimmed || w->accessibleName() == QStringLiteral("第一章");
        QVERIFY(trimmed);

        // A conflict that appears later shows once the engine says so.
        addConflict(QStringLiteral("c4"), QStringLiteral("b1"), 3);
        // The open list reads the table again only on this event; the insert alone does not change
        // it.
        EventBus::instance().fire(ConflictDataUpdateEvent{});
        QTRY_COMPARE(list->chapterRows().size(), 3);
    }

    void bulkResolution_data() {
        QTest::addColumn<bool>("keepLocal");
        QTest::newRow("keep local") << true;
        QTest::newRow("take cloud") << false;
    }
    // One transaction writes the chosen versions (dirty, conflict 0) and empties the conflict
    // table; then one sync starts and the list reloads empty.
    void bulkResolution() {
        QFETCH(bool, keepLocal);
        // Logging is switched on because the number of lines written per chapter is part of what
        // is checked.
        LogUtil::enabled = true;
        LogUtil::level = 4;
        addConflict(QStringLiteral("c1"), QStringLiteral("b1"), 1);
        addConflict(QStringLiteral("c2"), QStringLiteral("b2"), 2, true, start.toMSecsSinceEpoch());
        auto* list = openList(2);
        QVERIFY(list);
        // Advancing after the rows were created separates the two times: updatedAt must be start
        // plus 60 seconds, so the resolution stamps the row even when the local text is kept.
        clock->advance(60'000);
        LogCapture log;
        RecordingHud hud;
        click(keepLocal ? list->buttons()->keepLocalButton() : list->buttons()->takeCloudButton());
        confirm(keepLocal ? QStringLiteral("全部保留本地版本") : QStringLiteral("全部替换为云端版本"));
        // An empty list is the last visible effect, so the rows, the log and the sync counter are
        // read without further waiting.
        QTRY_COMPARE(list->chapterRows().size(), 0);

        for (const QString& id : {QStringLiteral("c1"), QStringLiteral("c2")}) {
            const ChapterPtr stored = row(id);
            QVERIFY(stored);
            QCOMPARE(stored->conflict, qint64(0));
            QCOMPARE(stored->dirty, qint64(1));
            QCOMPARE(stored->updatedAt, start.toMSecsSinceEpoch() + 60'000);
            QCOMPARE(stored->content,
                     (keepLocal ? QStringLiteral("本地正文") : QStringLiteral("云端正文")) + id);
            QCOMPARE(QString(stored->title),
                     (keepLocal ? QStringLiteral("本地标题") : QStringLiteral("云端标题")) + id);
            // The sort goes with the chosen version: c1 ends at 1 or 101 and c2 at 2 or 102, the
            // higher ones for the cloud.
            QCOMPARE(stored->sort,
                     qint64(id == QStringLiteral("c1") ? (keepLocal ? 1 : 101) : (keepLocal ? 2 : 102)));
            QCOMPARE(QString(stored->bookId),
                     id == QStringLiteral("c1") ? QStringLiteral("b1") : QStringLiteral("b2"));
            // The cloud copy is removed whichever version is kept.
            QVERIFY(!cloudRow(id));
            QCOMPARE(
                log.count(
                    (keepLocal ? QStringLiteral("使用本地章节: ") : QStringLiteral("使用服务端章节: ")) + id),
                1);
        }
        // Two chapters were resolved but one sync is expected, so it is started per run and not
        // per chapter.
        QCOMPARE(syncs, 1);
        QVERIFY(!hud.loading);
        QCOMPARE(hud.loadingTexts, QStringList{QStringLiteral("加载中")});
        QVERIFY(hud.toasts.isEmpty());
    }

    // All or nothing: a chapter without its cloud copy rolls back the chapters resolved before it,
    // the toast names it and no sync starts.
    void missingCloudCopyRollsBack() {
        addConflict(QStringLiteral("c1"), QStringLiteral("b1"), 1);
        // c2 comes after c1 in sort order, so c1 has already been resolved inside the transaction
        // when c2 fails. That makes the rollback of c1 visible.
        addConflict(QStringLiteral("c2"), QStringLiteral("b1"), 2, false);
        auto* list = openList(2);
        QVERIFY(list);
        LogCapture log;
        RecordingHud hud;
        click(list->buttons()->keepLocalButton());
        confirm(QStringLiteral("全部保留本地版本"));
        QTRY_COMPARE(hud.toasts, QStringList{QStringLiteral("冲突章节数据异常: c2")});
        QCOMPARE(row(QStringLiteral("c1"))->conflict, qint64(1));
        QVERIFY(cloudRow(QStringLiteral("c1")));
        QCOMPARE(row(QStringLiteral("c2"))->conflict, qint64(1));
        QCOMPARE(log.count(QStringLiteral("冲突章节数据异常: c2")), 1);
        // c1 was handled before the failure and still has no line, so a resolution may be logged
        // only once the transaction has gone through.
        QCOMPARE(log.count(QStringLiteral("使用本地章节: ")), 0);
        // A sync started by mistake could come late; this short wait gives it time to reach the
        // counter.
        QTest::qWait(20);
        QCOMPARE(syncs, 0);
        QCOMPARE(list->chapterRows().size(), 2);
    }

    // Nothing in the list: the buttons only say so. Conflicts gone since the list was read: the
    // confirmation still comes, then the run reports that nothing is left.
    void nothingToResolve() {
        RecordingHud hud;
        auto* list = openList(0);
        QVERIFY(list);
        click(list->buttons()->keepLocalButton());
        click(list->buttons()->takeCloudButton());
        // Both toasts are expected right after the clicks, with no confirmation in between, so
        // this check comes from the rows already in the list.
        QCOMPARE(hud.toasts, (QStringList{ConflictChapterListDialog::nothingToResolveToast,
                                          ConflictChapterListDialog::nothingToResolveToast}));
        QCOMPARE(host->dialogCount(), 1);
        awaitTask(host->close());

        addConflict(QStringLiteral("c1"), QStringLiteral("b1"), 1);
        list = openList(1);
        QVERIFY(list);
        // The flag is cleared behind the open list, which still shows c1. The run has to read the
        // table again and must not trust the rows on screen.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book_chapter SET conflict = 0")));
        // The two toasts of the first half would otherwise still be in the list that is compared
        // below.
        hud.toasts.clear();
        click(list->buttons()->takeCloudButton());
        confirm(QStringLiteral("全部替换为云端版本"));
        QTRY_COMPARE(hud.toasts, QStringList{ConflictChapterListDialog::noConflictDataToast});
        QCOMPARE(syncs, 0);
        // With no chapter flagged the run stops early, so it must not empty the conflict table
        // either.
        QVERIFY(cloudRow(QStringLiteral("c1")));
    }

    // A row whose cloud copy is missing opens nothing.
    void brokenRowOpensNothing() {
        RecordingHud hud;
        addConflict(QStringLiteral("c1"), QStringLiteral("b1"), 1, false);
        auto* list = openList(1);
        QVERIFY(list);
        click(list->chapterRows()[0]);
        QTRY_COMPARE(hud.toasts, QStringList{QStringLiteral("冲突章节数据异常: c1")});
        // Only the list is open; the chapter dialog needs both versions and is not shown with one.
        QCOMPARE(host->dialogCount(), 1);
    }

    void singleResolution_data() {
        QTest::addColumn<bool>("keepLocal");
        QTest::newRow("keep local") << true;
        QTest::newRow("take cloud") << false;
    }
    // From the list: the chapter's dialog shows cloud -> local, writes the chosen version in one
    // transaction, closes, reloads the list and starts one sync.
    void singleResolution() {
        QFETCH(bool, keepLocal);
        addConflict(QStringLiteral("c1"), QStringLiteral("b1"), 1);
        addConflict(QStringLiteral("c2"), QStringLiteral("b1"), 2);
        auto* list = openList(2);
        QVERIFY(list);
        click(list->chapterRows()[0]);
        // The cloud copy is read from the database before the dialog opens, so its content type is
        // polled for and fetched again once it is there.
        QTRY_VERIFY(qobject_cast<ConflictChapterDialogContent*>(host->topDialogContent()));
        auto* dialog = qobject_cast<ConflictChapterDialogContent*>(host->topDialogContent());
        // Title and content are joined by a newline and compared as one text. Only the prefixes
        // differ, so 云端 is deleted and 本地 inserted twice, with the common ends as equal runs
        // between.
        QCOMPARE(dialog->textView()->shownRuns(),
                 (QList<Diff>{{Operation::Delete, QStringLiteral("云端")},
                              {Operation::Insert, QStringLiteral("本地")},
                              {Operation::Equal, QStringLiteral("标题c1\n")},
                              {Operation::Delete, QStringLiteral("云端")},
                              {Operation::Insert, QStringLiteral("本地")},
                              {Operation::Equal, QStringLiteral("正文c1")}}));

        click(keepLocal ? dialog->buttons()->keepLocalButton() : dialog->buttons()->takeCloudButton());
        confirm(keepLocal ? QStringLiteral("保留本地版本") : QStringLiteral("替换为云端版本"));
        // The list lies under the chapter's dialog and stays alive, so this pointer is still
        // valid; its row for c1 goes with the reload.
        QTRY_COMPARE(list->chapterRows().size(), 1);
        QTRY_COMPARE(host->dialogCount(), 1);
        QCOMPARE(syncs, 1);
        const ChapterPtr stored = row(QStringLiteral("c1"));
        QCOMPARE(stored->conflict, qint64(0));
        QCOMPARE(stored->dirty, qint64(1));
        QCOMPARE(stored->content, keepLocal ? QStringLiteral("本地正文c1") : QStringLiteral("云端正文c1"));
        QVERIFY(!cloudRow(QStringLiteral("c1")));
        // The other conflict of the same book must be left alone, in both tables.
        QCOMPARE(row(QStringLiteral("c2"))->conflict, qint64(1));
        QVERIFY(cloudRow(QStringLiteral("c2")));
    }

    // A transaction that fails leaves everything as it was and the dialog open; a second attempt,
    // once the database takes writes again, succeeds.
    void failedTransactionKeepsDialog() {
        RecordingHud hud;
        addConflict(QStringLiteral("c1"), QStringLiteral("b1"), 1);
        const ChapterPtr local = row(QStringLiteral("c1"));
        const ChapterPtr cloud = cloudRow(QStringLiteral("c1"));
        // The dialog is shown without the list beneath it, so the dialog count ends at 0 here and
        // not at 1. It gets copies of both rows, as they were read before the trigger exists.
        ConflictChapterDialog dialog;
        dialog.localChapter = *local;
        dialog.cloudChapter = *cloud;
        dialog.onResolved = [this] { ++resolvedCalls; };
        QVERIFY(dialog.show(*host));
        auto* content = qobject_cast<ConflictChapterDialogContent*>(host->topDialogContent());
        QVERIFY(content);

        // The trigger refuses the delete from the conflict table, not the write to the chapter. If
        // the two were not in one transaction, c1 would already hold the cloud text when the
        // checks below read it.
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("CREATE TRIGGER refuse_resolve BEFORE DELETE ON book_chapter_conflict BEGIN "
                           "SELECT RAISE(ABORT, 'busy'); END")));
        click(content->buttons()->takeCloudButton());
        confirm(QStringLiteral("替换为云端版本"));
        QTRY_COMPARE(hud.toasts, QStringList{ConflictChapterDialog::transactionFailedToast});
        QCOMPARE(host->dialogCount(), 1);
        QCOMPARE(resolvedCalls, 0);
        QCOMPARE(syncs, 0);
        QCOMPARE(row(QStringLiteral("c1"))->content, QStringLiteral("本地正文c1"));
        QCOMPARE(row(QStringLiteral("c1"))->conflict, qint64(1));
        QVERIFY(cloudRow(QStringLiteral("c1")));

        // The same widgets are used for the second attempt, so the failed one must have left the
        // buttons working and the versions in place.
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER refuse_resolve")));
        click(content->buttons()->takeCloudButton());
        confirm(QStringLiteral("替换为云端版本"));
        // onResolved runs on success only; the first attempt left this counter at 0.
        QTRY_COMPARE(resolvedCalls, 1);
        QTRY_COMPARE(host->dialogCount(), 0);
        QCOMPARE(syncs, 1);
        QCOMPARE(row(QStringLiteral("c1"))->content, QStringLiteral("云端正文c1"));
        QCOMPARE(row(QStringLiteral("c1"))->conflict, qint64(0));
        QVERIFY(!cloudRow(QStringLiteral("c1")));
    }

    void diffRuns_data() {
        QTest::addColumn<QString>("cloudTitle");
        QTest::addColumn<QString>("localTitle");
        QTest::addColumn<QString>("cloudContent");
        QTest::addColumn<QString>("localContent");
        QTest::addColumn<QList<Diff>>("runs");
        QTest::newRow("equal") << "第一章"
                               << "第一章"
                               << "正文"
                               << "正文" << QList<Diff>{{Operation::Equal, "第一章\n正文"}};
        // The newline between title and content belongs to both texts, so it stays in the equal
        // run even when the local title is empty.
        QTest::newRow("empty local title")
            << "第一章 风起"
            << ""
            << "正文"
            << "正文" << QList<Diff>{{Operation::Delete, "第一章 风起"}, {Operation::Equal, "\n正文"}};
        QTest::newRow("append only") << "第一章"
                                     << "第一章"
                                     << "雨停了。"
                                     << "雨停了。天边露出一线光。"
                                     << QList<Diff>{{Operation::Equal, "第一章\n雨停了。"},
                                                    {Operation::Insert, "天边露出一线光。"}};
    }
    // The runs as the dialog paints them: cloud is the old text, local the new one.
    void diffRuns() {
        // The content is built directly, without a host or a database, and its runs can be read as
        // soon as the constructor returns.
        QFETCH(QString, cloudTitle);
        QFETCH(QString, localTitle);
        QFETCH(QString, cloudContent);
        QFETCH(QString, localContent);
        QFETCH(QList<Diff>, runs);
        ChapterEntity local =
            chapter(QStringLiteral("c1"), QStringLiteral("b1"), 1, localTitle, localContent);
        ChapterEntity cloud =
            chapter(QStringLiteral("c1"), QStringLiteral("b1"), 1, cloudTitle, cloudContent);
        ConflictChapterDialogContent content(local, cloud, {});
        QCOMPARE(content.textView()->shownRuns(), runs);
    }
};

QUILL_TEST_MAIN(TestConflictChapterDialogs)
#include "tst_conflict_chapter_dialogs.moc"
