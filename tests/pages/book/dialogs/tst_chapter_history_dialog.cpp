/*
 * Exercises the chapter history dialog against seeded versions: the list, the diff with the live
 * chapter, restoring, clearing and the explanation. One host serves the whole class, so cleanup
 * closes the dialogs left open and init empties the history table before the next test. A test
 * enters through open, which waits for the expected rows, then calls chooseFromMenu and, where the
 * action asks first, confirm. A finished restore shows as an entry in restored, which the dialog's
 * callback fills.
 */
#include "base/clock.h"
#include "base/text_diff.h"
#include "base/time_util.h"
#include "data/local/tb_chapter_history.h"
#include "pages/book/dialogs/chapter_history_dialog.h"
#include "pages/book/dialogs/diff_text_view.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/history_versions.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/custom_switch.h"
#include "widget/themed_label.h"

using quill_test::awaitTask;

namespace {

// Seeded versions count from here: version n has the content 版本n and is n minutes later, as the
// times and texts checked in listAndDiff show.
const QDateTime start(QDate(2026, 5, 1), QTime(9, 0));

// QVERIFY leaves only this helper on a null widget, so the failure is recorded and the test
// carries on.
void click(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
}

// The id is fixed to c1, the chapter most versions are seeded under; versions seeded under "other"
// must stay out of its list. The result is shared, so a test can edit the chapter while the dialog
// is open.
ChapterPtr makeChapter(const QString& title, const QString& content) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = QStringLiteral("c1");
    c->bookId = QStringLiteral("b1");
    c->title = title;
    c->content = content;
    c->wordCount = content.size();
    return c;
}

void seedVersions(const QString& chapterId, int count) {
    quill_test::seedHistoryVersions(chapterId, count, start.toMSecsSinceEpoch());
}

// The newest version comes first, so first() is the latest stored and last() the next one to be
// trimmed.
QList<HistoryEntity> stored(const QString& chapterId) {
    return awaitTask(TBChapterHistory().findHistoryListByChapterId(chapterId));
}

QStringList labelTexts(QWidget* w) {
    QStringList out;
    for (auto* label : w->findChildren<ThemedLabel*>())
        out << label->text();
    return out;
}

} // namespace

class TestChapterHistoryDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    std::unique_ptr<ManualClock> clock;
    QList<HistoryEntity> restored;

    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }

    // The dialog object goes out of scope here while its content stays open, and the callback then
    // runs through the captured this, which outlives it. Null means that the dialog did not show,
    // has another content type or did not reach the row count within two seconds. With 0 expected
    // the wait ends at once, so it does not prove that loading has finished.
    ChapterHistoryDialogContent* open(const ChapterPtr& chapter, int expectedVersions) {
        ChapterHistoryDialog dialog;
        dialog.chapter = chapter;
        dialog.restoreCallback = [this](const HistoryEntity& version) { restored << version; };
        if (!dialog.show(*host))
            return nullptr;
        auto* content = qobject_cast<ChapterHistoryDialogContent*>(host->topDialogContent());
        if (!content ||
            !QTest::qWaitFor([&] { return content->versionRows().size() == expectedVersions; }, 2000))
            return nullptr;
        return content;
    }

    // The popover row with that text, while the menu is open.
    MouseHover* menuRow(const QString& text) const { return quill_test::menuRow(*host, text); }
    // The popover opens and closes with a delay, so both ends are awaited. Returning only when the
    // row is gone keeps the menu from covering what the test clicks next.
    void chooseFromMenu(ChapterHistoryDialogContent* content, const QString& row) {
        click(content->moreButton());
        QTRY_VERIFY(menuRow(row));
        click(menuRow(row));
        QTRY_VERIFY(!menuRow(row));
    }
    // The title is checked before the click, so that 确定 is not pressed on a different
    // confirmation.
    void confirm(const QString& title) {
        QTRY_VERIFY(topCard());
        QVERIFY(labelTexts(topCard()).contains(title));
        QCOMPARE(quill_test::dialogButtonTexts(topCard()), (QStringList{"取消", "确定"}));
        click(quill_test::dialogButton(topCard(), QStringLiteral("确定")));
    }

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("history-dialog-hive"));
        QVERIFY(host);
    }
    void init() {
        // One day past the start is later than the last of even 150 versions seeded a minute
        // apart, so a version stored during a test sorts as the newest.
        clock = std::make_unique<ManualClock>(start.addDays(1));
        restored.clear();
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_chapter_history")));
    }
    // Dialogs close one at a time and each close is awaited, so the count has dropped before the
    // loop tests it again. The clock goes only after them.
    void cleanup() {
        while (host->dialogCount() > 0)
            awaitTask(host->close());
        clock.reset();
    }

    // No versions: an empty list and empty views; the restore only says so, without a confirmation.
    void emptyHistory() {
        RecordingHud hud;
        auto* content = open(makeChapter(QStringLiteral("第一章"), QStringLiteral("正文")), 0);
        QVERIFY(content);
        QVERIFY(content->textView()->document()->isEmpty());
        chooseFromMenu(content, QStringLiteral("恢复选中备份"));
        QTRY_COMPARE(hud.toasts, QStringList{ChapterHistoryDialog::noHistoryToast});
        // The history dialog alone is open, which shows that no confirmation was put on top of it.
        QCOMPARE(host->dialogCount(), 1);
        QVERIFY(restored.isEmpty());
    }

    // The list is newest first in local time; the diff runs from the selected version to the live
    // chapter, and with the switch off the version shows plain.
    void listAndDiff() {
        seedVersions(QStringLiteral("c1"), 3);
        auto chapter = makeChapter(QStringLiteral("第一章"), QStringLiteral("版本1又添了一句"));
        auto* content = open(chapter, 3);
        QVERIFY(content);
        const auto rows = content->versionRows();
        QCOMPARE(labelTexts(rows[0]), QStringList{TimeUtil::format(start.toMSecsSinceEpoch() + 2 * 60'000)});
        QCOMPARE(labelTexts(rows[2]), QStringList{TimeUtil::format(start.toMSecsSinceEpoch())});
        QCOMPARE(content->selectedIndex(), 0);

        // Row 1 of three is 版本1, because the order is newest first. Title and content are compared
        // as one text joined by a newline, so the equal run starts with the title.
        click(rows[1]);
        QCOMPARE(content->selectedIndex(), 1);
        const auto shown = content->textView()->shownRuns();
        QCOMPARE(shown, (QList<TextDiff::Diff>{{TextDiff::Operation::Equal, QStringLiteral("第一章\n版本1")},
                                               {TextDiff::Operation::Insert, QStringLiteral("又添了一句")}}));

        // The dialog reads the pane's live object.
        chapter->content = QStringLiteral("版");
        click(rows[0]);
        QCOMPARE(content->textView()->shownRuns(),
                 (QList<TextDiff::Diff>{{TextDiff::Operation::Equal, QStringLiteral("第一章\n版")},
                                        {TextDiff::Operation::Delete, QStringLiteral("本2")}}));

        click(content->diffSwitch());
        QVERIFY(!content->isDiff());
        // Without the diff the version is one Equal run, so the live chapter's shorter text no
        // longer shows through.
        QCOMPARE(content->textView()->shownRuns(),
                 (QList<TextDiff::Diff>{{TextDiff::Operation::Equal, QStringLiteral("第一章\n版本2")}}));
        click(content->diffSwitch());
        QVERIFY(content->isDiff());
    }

    // A local version equal to the newest one is not stored again; the callback still runs.
    void restoreWhenLocalEqualsNewest() {
        seedVersions(QStringLiteral("c1"), 2);
        auto* content = open(makeChapter(QStringLiteral("第一章"), QStringLiteral("版本1")), 2);
        QVERIFY(content);
        // Index 1 of two is the older 版本0, while the local text equals 版本1 at index 0. The
        // restored version is thus different from the one used for the comparison.
        content->selectVersion(1);
        chooseFromMenu(content, QStringLiteral("恢复选中备份"));
        confirm(QStringLiteral("恢复选中备份"));
        QTRY_COMPARE(restored.size(), 1);
        QCOMPARE(QString(restored[0].content), QStringLiteral("版本0"));
        QCOMPARE(stored("c1").size(), 2);
        QCOMPARE(host->dialogCount(), 1);
    }

    // A differing local version is stored first, and the versions are trimmed to the same 150 the
    // periodic snapshot keeps: only the oldest goes. The open list is not reloaded.
    void restoreStoresLocalAndTrimsTo150() {
        seedVersions(QStringLiteral("c1"), 150);
        seedVersions(QStringLiteral("other"), 3);
        auto* content = open(makeChapter(QStringLiteral("第一章"), QStringLiteral("本地的新文字")), 150);
        QVERIFY(content);
        // Versions 0 to 149 are listed newest first, so index 2 is 149 - 2 = 147.
        content->selectVersion(2);
        chooseFromMenu(content, QStringLiteral("恢复选中备份"));
        confirm(QStringLiteral("恢复选中备份"));
        QTRY_COMPARE(restored.size(), 1);
        QCOMPARE(QString(restored[0].content), QStringLiteral("版本147"));

        const auto versions = stored("c1");
        // Storing the local text makes 151 versions and trimming removes one, 版本0, which leaves
        // 版本1 as the oldest. The limit is per chapter, so the three of "other" stay.
        QCOMPARE(versions.size(), 150);
        QCOMPARE(QString(versions.first().content), QStringLiteral("本地的新文字"));
        QCOMPARE(versions.first().createdAt, start.addDays(1).toMSecsSinceEpoch());
        QCOMPARE(QString(versions.last().content), QStringLiteral("版本1"));
        QCOMPARE(stored("other").size(), 3);

        // Had the list been reloaded, the new version would have moved to the top and index 2
        // would mean a different one.
        QCOMPARE(content->versionRows().size(), 150);
        QCOMPARE(content->selectedIndex(), 2);
    }

    // A failing write of the local version stops the restore before the pane is touched.
    void failedSnapshotStopsRestore() {
        seedVersions(QStringLiteral("c1"), 1);
        auto* content = open(makeChapter(QStringLiteral("第一章"), QStringLiteral("另一段")), 1);
        QVERIFY(content);
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("CREATE TRIGGER refuse_history BEFORE INSERT ON book_chapter_history BEGIN SELECT "
                           "RAISE(ABORT, 'full'); END")));
        bool threw = false;
        try {
            // The write is called directly and not through the menu, so that its exception reaches
            // the test: awaitTask rethrows it here.
            awaitTask(content->overwriteLocalVersion());
        } catch (...) {
            threw = true;
        }
        // The trigger is dropped before the checks, because a failed QVERIFY returns at once and
        // would leave it in the database that the next tests use.
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER refuse_history")));
        QVERIFY(threw);
        QVERIFY(restored.isEmpty());
        QCOMPARE(stored("c1").size(), 1);
    }

    // Clearing removes every version of this chapter only, reloads the list and says so.
    void clearAll() {
        RecordingHud hud;
        seedVersions(QStringLiteral("c1"), 4);
        seedVersions(QStringLiteral("other"), 2);
        auto* content = open(makeChapter(QStringLiteral("第一章"), QStringLiteral("正文")), 4);
        QVERIFY(content);
        chooseFromMenu(content, QStringLiteral("清空所有备份"));
        confirm(QStringLiteral("清空所有备份"));
        QTRY_COMPARE(hud.toasts, QStringList{ChapterHistoryDialog::clearedToast});
        // The reload runs on its own schedule, so the empty list is awaited separately from the
        // toast.
        QTRY_COMPARE(content->versionRows().size(), 0);
        QVERIFY(content->textView()->document()->isEmpty());
        QCOMPARE(stored("c1").size(), 0);
        QCOMPARE(stored("other").size(), 2);
    }

    // The explanation: one button, closable by Esc.
    void explanation() {
        auto* content = open(makeChapter(QStringLiteral("第一章"), QStringLiteral("正文")), 0);
        QVERIFY(content);
        click(content->warningButton());
        QTRY_VERIFY(topCard());
        QVERIFY(labelTexts(topCard()).contains(QStringLiteral("章节历史备份说明")));
        QCOMPARE(quill_test::dialogButtonTexts(topCard()), QStringList{QStringLiteral("确定")});
        // back() reports whether it closed something. Only the explanation may go, which leaves
        // the history dialog as the one still open.
        QVERIFY(host->back());
        QTRY_COMPARE(host->dialogCount(), 1);
    }
};

QUILL_TEST_MAIN(TestChapterHistoryDialog)
#include "tst_chapter_history_dialog.moc"
