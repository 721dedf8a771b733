/*
 * Drives the editor's body pane through the steps a user takes and checks three places after each:
 * the text the pane shows, its undo stacks, and the rows in the database. A test seeds chapters,
 * starts a session, looks the pane up by its tag in the registry and opens a chapter in it. Edits
 * then go through one helper that imitates the content field. Database work runs on a worker, so a
 * check either awaits its own read or polls with QTRY until the save has arrived. The registry,
 * the retry and check intervals, the throttle state and the window port are shared by the whole
 * process, so init and cleanup put them back around each test.
 */
#include "base/clock.h"
#include "base/log_util.h"
#include "base/timing_util.h"
#include "data/local/db_worker.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_history.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_intervals.h"
#include "pages/book/logics/editor_session.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/held_worker.h"
#include "support/log_capture.h"
#include "support/recording_editor_presenter.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
// A fixed starting time for the tests that drive a ManualClock, so throttle windows and creation
// times do not depend on the real time.
const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));

ChapterEntity makeChapter(const QString& id, const QString& content,
                          const QString& title = QStringLiteral("第一章")) {
    ChapterEntity c;
    c.id = id;
    c.bookId = QStringLiteral("b1");
    c.title = title;
    c.content = content;
    c.wordCount = content.size();
    c.sort = 1;
    return c;
}

BookEntity makeBook() {
    BookEntity b;
    b.id = QStringLiteral("b1");
    b.name = QStringLiteral("书");
    return b;
}

// Awaits a read that goes to the database behind the work already queued, so a plain QCOMPARE on
// the result also proves that a save has not been started. Where a save is merely on its way, wrap
// the call in QTRY_COMPARE.
ChapterPtr stored(const QString& id) {
    return awaitTask(TBChapter().findChapter(id));
}

// Edits as the content field does: the formatter, the model, the change callback.
void edit(EditorBodyTabLogic* pane, const TextEditingValue& next) {
    auto* model = pane->contentController();
    // The old value must still be in the model here: this call gets old and new together, and only
    // afterwards does the model change. The user callback comes last because it works on the
    // model's new text.
    pane->contentWillChange(model->value(), next);
    model->setValue(next);
    pane->contentDidChangeByUser();
    // The window paints, and a save let through by the throttle starts.
    QCoreApplication::sendPostedEvents();
}

// A negative base offset means the field has no caret yet; typing then goes to the end of the
// text, as right after a chapter is opened.
int caretOf(const TextEditingValue& value) {
    return value.selection.baseOffset >= 0 ? value.selection.baseOffset : int(value.text.size());
}

// Inserts at the given offset, or at the caret without one. A selected range is not removed, since
// the text is split at one offset alone. Typing "《" into "ab" at 2 gives "ab《" with the caret at
// 3.
void type(EditorBodyTabLogic* pane, const QString& text, std::optional<int> at = std::nullopt) {
    const TextEditingValue old = pane->contentController()->value();
    const int b = at.value_or(caretOf(old));
    edit(pane,
         {old.text.left(b) + text + old.text.mid(b), TextSelection::collapsed(b + int(text.size())), {}});
}

// Backspace, `count` times.
void erase(EditorBodyTabLogic* pane, int count) {
    const TextEditingValue old = pane->contentController()->value();
    const int b = caretOf(old);
    edit(pane, {old.text.left(b - count) + old.text.mid(b), TextSelection::collapsed(b - count), {}});
}

} // namespace

// Qt Test calls init and cleanup around each test slot, and once more for each data row. The book
// row and the temporary directory last for the whole run; chapters, histories, the registry and
// the presenter's records do not.
class TestEditorBodyTabLogic : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();
    // Sessions keep a pointer to this member, so it has to outlive them. They are locals of the
    // test methods, and init assigns a new value in place, which leaves the address the same.
    RecordingEditorPresenter presenter;

    // Tag "1" is the left pane and "2" the right one. The lookup works only while a session is
    // running, as cleanup empties the registry. The right pane can be found even when no double
    // tab was opened, which the delete event test relies on.
    EditorBodyTabLogic* pane(const QString& tag = QStringLiteral("1")) {
        return registry.find<EditorBodyTabLogic>(tag);
    }
    void create(const ChapterEntity& c) {
        ChapterEntity copy = c;
        awaitTask(TBChapter().createChapter(copy));
    }
    // The session with its ready steps done (the open-book step empties or opens the left pane).
    std::unique_ptr<EditorSession> startSession() {
        // The wait keeps the event loop turning until the opening steps are through. Without it,
        // the step that empties or opens the left pane could still come after a test has opened
        // its own chapter there, and replace it.
        auto session = std::make_unique<EditorSession>(makeBook(), &presenter);
        (void)QTest::qWaitFor([&] { return session->bookEditor()->isReady(); });
        return session;
    }
    // The newest snapshot comes first, so first() is the one written last, provided that the
    // creation times differ.
    QList<HistoryEntity> history(const QString& id) {
        return awaitTask(TBChapterHistory().findHistoryListByChapterId(id));
    }
    // The database refuses every change of a chapter with that reason, until allowWrites().
    void refuseWrites(const QString& reason = QStringLiteral("database or disk is full")) {
        // The trigger stops updates of book_chapter alone: chapters can still be created and read,
        // so a test may switch to another one while saves fail. The reason is pasted into an SQL
        // literal and must not contain a single quote. The trigger has a fixed name, so a second
        // call needs allowWrites() before it.
        awaitTask(TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON book_chapter "
                                                    "BEGIN SELECT RAISE(ABORT, '%1'); END")
                                         .arg(reason)));
    }
    // IF EXISTS lets init call this when no trigger was made.
    void allowWrites() { awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER IF EXISTS refuse"))); }
    // What the editor asked of its window, in order: "back" for leaving the page, "destroy" for
    // closing the window. Still empty means that the editor stayed.
    QStringList journal;
    // The fixed answers keep login and dirty data out of the close path, so the tests see how it
    // treats unsaved text. The port is held statically, and its two recording callbacks capture
    // this object, which lives for the whole run.
    void installPort() {
        EditorWindowPort port;
        port.isPreventClose = [] { return true; };
        port.currentRoute = [] { return QStringLiteral("/bookEditor"); };
        port.back = [this] { journal << "back"; };
        port.destroyWindow = [this] { journal << "destroy"; };
        port.isExistsDirty = [] { return false; };
        port.isLoggedIn = [] { return false; };
        BookEditorLogic::setWindowPort(port);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        // The book is created once for the whole run and init leaves its row alone. What a test
        // writes into it, such as the recent chapter, is still there for the next one.
        BookEntity book = makeBook();
        awaitTask(TBBook().createBook(book));
    }
    void init() {
        // A failed check returns from its test at once and can leave a trigger behind. Dropping
        // both here, rather than at the end of the tests that create them, keeps one failure from
        // spreading to the tests after it.
        allowWrites();
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER IF EXISTS refuse_statistic")));
        journal.clear();
        installPort();
        for (const char* table : {"book_chapter", "book_chapter_history"})
            awaitTask(TBBase().rawDelete(QString("DELETE FROM ") + table));
        // The config has to be in the registry before a session starts; tests that change a
        // setting fetch this same object with find.
        registry.put(new EditorConfigLogic, {}, true);
        // Clears the recorded alerts and prompts and takes back the answer a test chose for the
        // unsaved text question.
        presenter = RecordingEditorPresenter();
        // Throttle state is static and outlasts the panes. Left over from the test before, it
        // could hold back a first key that is expected to be saved at once.
        TimingUtil::reset();
    }
    void cleanup() {
        registry.reset();
        // Between two tests no event loop runs that would carry out deleteLater, so the pending
        // deletions are delivered by hand. They come after the registry reset, so that objects
        // released there are gone before the next test begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Restores the static intervals that tests shorten, also when such a test ended early.
        EditorIntervals::reset();
    }

    // Opening and refreshing: a missing id, an unchanged reopen, a refresh that shortens the text
    // under the caret, and a refresh that brings other columns without changing the texts.
    void openAndRefresh() {
        create(makeChapter("c1", QString(150, u'字')));
        create(makeChapter("c2", QStringLiteral("　　另一章")));
        auto session = startSession();
        auto* p = pane();
        // An unknown id raises the alert and leaves the pane without a chapter, showing just the
        // indent of two wide spaces.
        awaitTask(p->updateEditChapterInfo(QStringLiteral("gone")));
        QCOMPARE(presenter.alertTexts(), QStringList{QStringLiteral("章节不存在，或被其他设备删除 id=gone")});
        QVERIFY(!p->chapter());
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　"));

        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1"), true));
        p->setContentFocused(true);
        // The caret ends at 121, on purpose beyond the 100 characters the text is cut down to
        // below.
        type(p, QStringLiteral("甲"), 120);
        p->flushSave();
        // flushSave starts the write without waiting for its end, hence the polling. The length is
        // 150 + 1.
        QTRY_COMPARE(stored("c1")->content.size(), 151);
        QCOMPARE(p->undoCount(), 1);

        // Unchanged reopen: caret, stacks and timer stay.
        const TextSelection caret = p->contentController()->selection();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        QCOMPARE(p->contentController()->selection(), caret);
        QCOMPARE(p->undoCount(), 1);
        QVERIFY(p->isHistoryTimerActive());

        // Another device shortened the text: the caret is clamped, the stacks stay (same id).
        awaitTask(TBBase().rawUpdate(
            QStringLiteral(
                "UPDATE book_chapter SET content = ?, sort = 9, updatedAt = updatedAt + 1 WHERE id = 'c1'"),
            {QString(100, u'字')}));
        // The raw update went past the pane, which learns of it only through this reload.
        awaitTask(p->reloadChapter());
        QCOMPARE(p->contentController()->text().size(), 100);
        // The caret was at 121 and is pulled back to the new end at 100.
        QCOMPARE(p->contentController()->selection(), TextSelection::collapsed(100));
        // A plain reload adds no undo step of its own. A sync reload does, as syncReload shows.
        QCOMPARE(p->undoCount(), 1);

        // Other columns changed, texts equal: the pane takes them, and its next save keeps them.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book_chapter SET sort = 42, volumeId = 'v9', "
                                                    "updatedAt = updatedAt + 1 WHERE id = 'c1'")));
        awaitTask(p->reloadChapter());
        QCOMPARE(p->chapter()->sort, 42);
        // If the pane had kept its old copy of the row, this save could put sort 9 back. The
        // checks below therefore look at the columns as well as at the 100 + 1 characters.
        type(p, QStringLiteral("乙"), 0);
        p->flushSave();
        QTRY_COMPARE(stored("c1")->content.size(), 101);
        QCOMPARE(stored("c1")->sort, 42);
        QCOMPARE(stored("c1")->volumeId, QStringLiteral("v9"));

        // Another chapter: stacks cleared.
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c2")));
        QCOMPARE(p->undoCount(), 0);
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　另一章"));
    }

    // The typing road against the database with a controlled clock: leading save, trailing save
    // after 500 ms, the tree and the recent chapter in the same transaction, flush on switch and
    // on close.
    void typingRoad() {
        // Declared before the session so that it is still in place when the session is closed and
        // flushes its last text.
        ManualClock clock(start);
        create(makeChapter("c1", QStringLiteral("　　开头")));
        create(makeChapter("c2", QStringLiteral("　　第二")));
        auto session = startSession();
        // The book row is shared by the whole run, so an earlier test may have left "c1" here
        // already. Emptied, it proves that the save below wrote it.
        awaitTask(TBBase().rawUpdate(QStringLiteral("UPDATE book SET recentChapterId = '' WHERE id = 'b1'")));
        auto* editor = registry.find<BookEditorLogic>();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->setContentFocused(true);

        // The first key is saved at once: the clock has not moved and no timer was run.
        type(p, QStringLiteral("一"));
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　开头一"));
        QCOMPARE(stored("c1")->dirty, 1);
        // 开, 头 and 一 are counted; the two wide spaces of the indent are not.
        QCOMPARE(stored("c1")->wordCount, 3);
        QCOMPARE(awaitTask(TBBook().findBook(QStringLiteral("b1"), false))->recentChapterId,
                 QStringLiteral("c1"));

        clock.advance(100);
        // This key and the next come 100 and 200 ms after the leading save, inside the 500 ms
        // window, so both wait for the trailing save.
        type(p, QStringLiteral("二"));
        clock.advance(100);
        type(p, QStringLiteral("三"));
        // A save started by those keys would have been queued before this read.
        QCOMPARE(stored("c1")->content, QStringLiteral("　　开头一"));
        // Now 700 ms have passed since the leading save and 500 ms since the last key. Moving the
        // clock does not fire anything here by itself; runDue runs what has become due, and one
        // save brings both characters.
        clock.advance(500);
        TimingUtil::runDue();
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　开头一二三"));

        // A switch saves what waits in the throttle first.
        clock.advance(100);
        type(p, QStringLiteral("四"));
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c2")));
        // A plain compare, not a polling one: by the time the switch has finished, the waiting
        // text of the old chapter must be in the database.
        QCOMPARE(stored("c1")->content, QStringLiteral("　　开头一二三四"));
        Q_UNUSED(editor);

        // Closing the page saves the last keystrokes.
        clock.advance(600);
        // 600 ms is past the throttle window, so 五 is saved at once. 六 follows 100 ms later and
        // waits, which leaves it to the closing session to store it.
        type(p, QStringLiteral("五"));
        clock.advance(100);
        type(p, QStringLiteral("六"));
        session.reset();
        QTRY_COMPARE(stored("c2")->content, QStringLiteral("　　第二五六"));
    }

    // Opening a chapter with no text puts the indent in and saves it without a key being pressed.
    // The count stays 0 because the indent is no word.
    void emptyChapterTakesTheIndent() {
        create(makeChapter("c1", QString()));
        auto session = startSession();
        awaitTask(pane()->updateEditChapterInfo(QStringLiteral("c1")));
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　"));
        QCOMPARE(stored("c1")->wordCount, 0);
    }

    void deleteEventEmptiesOnlyThatPane() {
        create(makeChapter("c1", QStringLiteral("　　一")));
        create(makeChapter("c2", QStringLiteral("　　二")));
        auto session = startSession();
        QTRY_VERIFY(pane()->isReady());
        awaitTask(pane("1")->updateEditChapterInfo(QStringLiteral("c1")));
        awaitTask(pane("2")->updateEditChapterInfo(QStringLiteral("c2")));
        EventBus::instance().fire(EditorDeleteChapterEvent{QStringLiteral("c2")});
        // The pane lets go of its chapter asynchronously, hence the polling. The left pane is
        // looked at afterwards, when the event has demonstrably been handled.
        QTRY_VERIFY(!pane("2")->chapter());
        QVERIFY(pane("1")->chapter());
    }

    // Undo keeps splices, not copies; typing does not clear redo; an aid-expanded Enter is one
    // step.
    void undoRedo() {
        create(makeChapter("c1", QStringLiteral("　　")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->setContentFocused(true);
        type(p, "a");
        type(p, "b");
        type(p, "c");
        // Two undos go from "abc" back to "a" behind the indent and leave two steps to redo.
        // Typing x keeps both of them.
        p->undo();
        p->undo();
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　a"));
        type(p, "x");
        QCOMPARE(p->redoCount(), 2);
        // Redo returns to the recorded text "ab"; it does not add b to "ax". The x disappears from
        // the text, but the undo that follows brings "ax" back.
        p->redo();
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　ab"));
        p->undo();
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　ax"));

        // Enter with two empty rows and the indent: one undo returns to the text before it.
        registry.find<EditorConfigLogic>()->setEmptyRowCountIndex(3);
        const QString before = p->contentController()->text();
        // The aid compares the text with this length and acts only when it has grown, so the
        // length before the edit is set first. Calling formatInputChar then runs the aid without
        // waiting for a frame.
        p->setLastTextLength(int(before.size()));
        type(p, "\n");
        p->formatInputChar();
        QCOMPARE(p->contentController()->text(), before + QStringLiteral("\n\n\n　　"));
        QCOMPARE(p->contentController()->selection().baseOffset, p->contentController()->text().size());
        // One step takes back five characters: the typed line break, two more breaks and the two
        // spaces of the indent.
        p->undo();
        QCOMPARE(p->contentController()->text(), before);

        // A long afternoon in a long chapter: the stack holds splices, not chapters.
        p->flushSave();
        // The text has to be stored before the row is changed from outside. Otherwise the pane
        // would still hold unsaved text when the newer row arrives, which is a different case.
        QTRY_VERIFY(!p->hasUnsavedText());
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("UPDATE book_chapter SET content = ?, updatedAt = updatedAt + 1 WHERE id = 'c1'"),
            {QString(20000, u'字')}));
        awaitTask(p->reloadChapter());
        for (int i = 0; i < 500; ++i)
            type(p, QStringLiteral("文"), 10000 + i);
        // Whole copies would come to about 500 × 20000, or ten million units. 500 insertions of
        // one character stay far below the bound, earlier steps included.
        QVERIFY(p->undoList().splicedUnits() < 2000);
        // Undoing as many steps as were typed must lead back to the reloaded text exactly, which
        // shows that the splices fit together over the whole run.
        for (int i = 0; i < 500; ++i)
            p->undo();
        QCOMPARE(p->contentController()->text(), QString(20000, u'字'));
    }

    // The aid after an edit; one undo takes back the typed text together with what the aid added.
    void typingAid_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("emptyRowIndex"); // -1, 0, 1, 2, 3 blank lines
        QTest::addColumn<bool>("indent");
        QTest::addColumn<bool>("punctuation");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        // The closer goes behind the caret, so the caret stays between the marks, at 3.
        QTest::newRow("closer added") << "ab"
                                      << "《" << 2 << 0 << true << true << "ab《》" << 3;
        // The character after the caret is already the closer, so no second one is added.
        QTest::newRow("closer already there") << "a）"
                                              << "（" << 1 << 0 << true << true << "a（）" << 2;
        // A right quote typed with no left one before it gets its partner in front. The caret
        // stays between the two, at 2.
        QTest::newRow("right quote becomes a pair") << "a"
                                                    << "”" << 1 << 0 << true << true << "a“”" << 2;
        QTest::newRow("left quote before a right one") << "a”"
                                                       << "“" << 1 << 0 << true << true << "a“”" << 2;
        QTest::newRow("plain character") << "a"
                                         << "b" << 1 << 0 << true << true << "ab" << 2;
        QTest::newRow("closers off") << "ab"
                                     << "《" << 2 << 0 << true << false << "ab《" << 3;
        // Index 3 stands for two blank lines, one less than the index. The caret lands behind
        // everything added and before 乙: 1 + 1 typed break + 2 breaks + 2 spaces = 6.
        QTest::newRow("enter mid-line, two blank lines and indent")
            << "甲乙"
            << "\n"
            << 1 << 3 << true << true << "甲\n\n\n　　乙" << 6;
        QTest::newRow("enter, blank lines without indent") << "甲乙"
                                                           << "\n"
                                                           << 1 << 2 << false << true << "甲\n\n乙" << 3;
        // Index 1 means no blank line, and the indent is off, so the typed break stays alone.
        QTest::newRow("enter with nothing to add") << "甲乙"
                                                   << "\n"
                                                   << 1 << 1 << false << true << "甲\n乙" << 2;
        // The last character of the inserted text decides: a paste that ends in a break is treated
        // like Enter. Three characters, the pasted break, one more break and two spaces put the
        // caret at 7.
        QTest::newRow("paste ending in a line break") << "甲乙"
                                                      << "丙\n"
                                                      << 2 << 2 << true << true << "甲乙丙\n\n　　" << 7;
    }
    void typingAid() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(int, at);
        QFETCH(int, emptyRowIndex);
        QFETCH(bool, indent);
        QFETCH(bool, punctuation);
        create(makeChapter("c1", before));
        auto session = startSession();
        auto* config = registry.find<EditorConfigLogic>();
        config->setEmptyRowCountIndex(emptyRowIndex);
        config->setIsFormatIntent(indent);
        config->setIsCompletePunctuation(punctuation);
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->setContentFocused(true);
        p->setLastTextLength(int(before.size()));
        type(p, typed, at);
        p->formatInputChar();
        QTEST(p->contentController()->text(), "after");
        QTEST(p->contentController()->selection().baseOffset, "caret");
        // One undo must restore the text from before the typing, not the text between the typing
        // and the aid.
        p->undo();
        QCOMPARE(p->contentController()->text(), before);
    }

    // Each half leaves out one of the two conditions. First the text grows from 2 to 3 without
    // focus; then the pane has focus, but the remembered length equals the present 3. Neither may
    // add the closer.
    void typingAidNeedsFocusAndGrowth() {
        create(makeChapter("c1", QStringLiteral("ab")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->setLastTextLength(2);
        type(p, QStringLiteral("《"), 2);
        p->formatInputChar();
        QCOMPARE(p->contentController()->text(), QStringLiteral("ab《"));
        p->setContentFocused(true);
        p->setLastTextLength(3);
        p->formatInputChar();
        QCOMPARE(p->contentController()->text(), QStringLiteral("ab《"));
    }

    // What a user edit leaves for later: the typing aid once the frame's edits are in (several
    // keys in one frame close a mark once), and a caret check for each edit, never sooner than
    // the check's interval after it.
    void followUpsOfUserEdits() {
        create(makeChapter("c1", QStringLiteral("ab")));
        auto session = startSession();
        registry.find<EditorConfigLogic>()->setIsCompletePunctuation(true);
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->setContentFocused(true);
        // Records the time of each contentRangeRect call, which stands for one caret check. The
        // tiny rectangle at the origin and a scroll range of 0 leave the pane nothing to scroll.
        struct Viewport : PaneViewport {
            QElapsedTimer clock;
            QList<qint64> checks;
            void requestContentFocus() override {}
            std::optional<QRectF> contentRangeRect(int, int) override {
                checks << clock.elapsed();
                return QRectF(0, 0, 1, 1);
            }
            double scrollOffset() const override { return 0; }
            double maxScrollOffset() const override { return 0; }
            void scrollTo(double, int) override {}
        } viewport;
        viewport.clock.start();
        p->setViewport(&viewport);
        // Shorter than the normal interval to keep the test quick; cleanup restores it.
        EditorIntervals::caretCheckMs = 40;

        type(p, QStringLiteral("c"));
        // The typing aid waits for the frame the edit is painted in.
        const TextEditingValue before = p->contentController()->value();
        const TextEditingValue typed{before.text + QStringLiteral("《"), TextSelection::collapsed(4), {}};
        // The steps of edit() are written out here because edit() ends by delivering posted
        // events. The aid could then have run before the next line checks that it has not.
        p->contentWillChange(before, typed);
        p->contentController()->setValue(typed);
        p->contentDidChangeByUser();
        QCOMPARE(p->contentController()->text(), QStringLiteral("abc《"));
        QTRY_COMPARE(p->contentController()->text(), QStringLiteral("abc《》"));
        // Moves the next edit away from the first ones, but by less than the 40 ms interval. A
        // check shared with the earlier edits would then come too soon for it.
        QTest::qWait(15);
        const qint64 secondEdit = viewport.clock.elapsed();
        type(p, QStringLiteral("d"));
        // One check for each of the three edits: c, 《 and d.
        QTRY_COMPARE(viewport.checks.size(), 3);
        // The first check is measured from the start of the clock, which is before the first edit.
        // The third belongs to d, and its time was taken just before typing, so both lower bounds
        // hold.
        QVERIFY2(viewport.checks[0] >= 40 && viewport.checks[2] >= secondEdit + 40,
                 qPrintable(QStringLiteral("checks at %1, %2, %3 ms; second edit at %4 ms")
                                .arg(viewport.checks[0])
                                .arg(viewport.checks[1])
                                .arg(viewport.checks[2])
                                .arg(secondEdit)));
        // Longer than the interval, so a fourth check, for instance for the closer the aid added,
        // would have shown up by now.
        QTest::qWait(60);
        QCOMPARE(viewport.checks.size(), 3);
        QCOMPARE(p->contentController()->text(), QStringLiteral("abc《d》"));
        // The viewport is declared after the session and therefore destroyed before it. The pane
        // must drop its pointer while the object still exists.
        p->setViewport(nullptr);
    }

    // Insertion at the caret: at the base offset, the selected text kept, one undo step; without
    // a caret only the toast.
    void insertAtCaret_data() {
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("extent");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("toast");
        QTest::newRow("caret inside") << 1 << 1 << "a　　bcd" << 3 << "";
        QTest::newRow("caret at the end") << 4 << 4 << "abcd　　" << 6 << "";
        // A selection dragged backwards from 3 to 1. The insertion goes to the base at 3, "bc"
        // stays, and the caret ends at 3 + 2.
        QTest::newRow("selection keeps its text") << 3 << 1 << "abc　　d" << 5 << "";
        // An offset of -1 means that the field has no caret. Text, selection and undo stack must
        // stay as they were.
        QTest::newRow("no caret") << -1 << -1 << "abcd" << -1 << "请先激活光标再操作";
    }
    void insertAtCaret() {
        QFETCH(int, base);
        QFETCH(int, extent);
        QFETCH(QString, toast);
        RecordingHud hud;
        create(makeChapter("c1", QStringLiteral("abcd")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->contentController()->setSelection({base, extent});
        const int undoBefore = p->undoCount();
        p->insertTextAtCurrentCursor(QStringLiteral("　　"));
        QTEST(p->contentController()->text(), "after");
        QTEST(p->contentController()->selection().baseOffset, "caret");
        QCOMPARE(hud.toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(p->undoCount(), undoBefore + (toast.isEmpty() ? 1 : 0));
        // Where there was no caret nothing was inserted, so this undo has nothing to take back and
        // must leave the text alone.
        p->undo();
        QCOMPARE(p->contentController()->text(), QStringLiteral("abcd"));
    }

    // Several replacements, all ranges in the first text's offsets, whatever their order; one undo
    // step for the lot. Ranges outside the text or over a replaced one are left out.
    void replaceMultiText_data() {
        QTest::addColumn<QList<int>>("bounds"); // start, end pairs
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("steps"); // each replacement is announced as an edit
        // 六 stands at 5 in the first text but at 6 once "XY" has replaced 一. The second range
        // still says 5, because ranges are not given in the offsets of the changed text.
        QTest::newRow("growing then shrinking")
            << QList<int>{0, 1, 5, 6} << QStringList{"XY", "Z"} << "XY二三四五Z七" << 2;
        QTest::newRow("later range first")
            << QList<int>{5, 6, 0, 1} << QStringList{"Z", "XY"} << "XY二三四五Z七" << 2;
        // The range 1 to 4 removes 二三四, and the empty range at 6 inserts "+" before 七 without
        // removing anything.
        QTest::newRow("removal then insertion")
            << QList<int>{1, 4, 6, 6} << QStringList{"", "+"} << "一五六+七" << 2;
        // Both ranges cover 三. The first one listed is carried out, the second is dropped entirely
        // rather than trimmed.
        QTest::newRow("overlap left out")
            << QList<int>{1, 3, 2, 4} << QStringList{"X", "Y"} << "一X四五六七" << 1;
        // The text has 7 characters, so a range ending at 9 is dropped, not cut to the end. The
        // valid range beside it is still carried out.
        QTest::newRow("outside the text left out")
            << QList<int>{6, 9, 0, 1} << QStringList{"X", "Y"} << "Y二三四五六七" << 1;
    }
    void replaceMultiText() {
        QFETCH(QList<int>, bounds);
        QFETCH(QStringList, texts);
        const QString original = QStringLiteral("一二三四五六七");
        create(makeChapter("c1", original));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        QList<TextRange> ranges;
        for (int i = 0; i + 1 < bounds.size(); i += 2)
            ranges.append({bounds[i], bounds[i + 1]});
        int steps = 0;
        auto counter = connect(p->contentController(), &RichTextEditingController::textChange, this,
                               [&steps] { ++steps; });
        const int undoBefore = p->undoCount();
        p->replaceMultiText(ranges, texts);
        QTEST(p->contentController()->text(), "after");
        // Disconnected before the undo below, whose own text change is not to be counted. The
        // callback also refers to a local variable.
        disconnect(counter);
        QTEST(steps, "steps");
        QCOMPARE(p->undoCount(), undoBefore + 1);
        // The replacement is saved without a flush from the test.
        QTRY_COMPARE(stored("c1")->content, p->contentController()->text());
        p->undo();
        QCOMPARE(p->contentController()->text(), original);
    }

    void replaceOneAndAll() {
        create(makeChapter("c1", QStringLiteral("他说他来")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->replaceText({0, 1}, QStringLiteral("她们"));
        QCOMPARE(p->contentController()->text(), QStringLiteral("她们说他来"));
        // The text now has 5 characters, so a range ending at 9 is ignored and adds no undo step;
        // the count stays at 1.
        p->replaceText({4, 9}, QStringLiteral("X"));
        QCOMPARE(p->undoCount(), 1);
        p->replaceAllSearchResult(QStringLiteral("他"), QStringLiteral("它"));
        // An empty search text matches nothing and leaves no undo step, so the count below is 2:
        // one for the single replacement and one for 他.
        p->replaceAllSearchResult(QString(), QStringLiteral("它"));
        QCOMPARE(p->contentController()->text(), QStringLiteral("她们说它来"));
        QCOMPARE(p->undoCount(), 2);
        // After replacing, the search is still there but has no hits left: an empty list, which is
        // not the same as no list.
        QVERIFY(p->contentController()->searchAnnotations().has_value());
        QVERIFY(p->contentController()->searchAnnotations()->isEmpty());
        p->undo();
        p->undo();
        QCOMPARE(p->contentController()->text(), QStringLiteral("他说他来"));
    }

    // Snapshots: none for word count 0 or an equal newest one; a title change makes one; the
    // first edit of a chapter without any makes one at once; the newest 150 are kept.
    void snapshots() {
        ManualClock clock(start);
        create(makeChapter("c1", QString()));
        create(makeChapter("c2", QStringLiteral("　　有字")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        // The pane has filled the empty chapter with the indent, but the word count is still 0, so
        // no snapshot is taken.
        awaitTask(p->autoSaveChapterHistory());
        QCOMPARE(history("c1").size(), 0);

        awaitTask(p->updateEditChapterInfo(QStringLiteral("c2")));
        p->setContentFocused(true);
        type(p, QStringLiteral("了"));
        // This snapshot comes from the edit itself; the explicit call that follows finds an equal
        // newest one and adds nothing.
        QTRY_COMPARE(history("c2").size(), 1);
        awaitTask(p->autoSaveChapterHistory());
        QCOMPARE(history("c2").size(), 1);
        // Snapshots are sorted by creation time, and the clock stands still by itself. Without
        // this step the new snapshot could not be told apart as the newest.
        clock.advance(1000);
        p->titleController()->setText(QStringLiteral("新标题"));
        awaitTask(p->autoSaveChapterHistory());
        QCOMPARE(history("c2").size(), 2);
        QCOMPARE(QString(history("c2").first().title), QStringLiteral("新标题"));

        for (int i = 0; i < 150; ++i) {
            HistoryEntity h;
            h.chapterId = QStringLiteral("c2");
            h.title = QStringLiteral("旧");
            h.content = QString::number(i);
            h.wordCount = 1;
            clock.advance(1); // newest first means by creation time: no two alike
            awaitTask(TBChapterHistory().createHistory(h));
        }
        clock.advance(1000);
        type(p, QStringLiteral("啊"));
        // With 2 earlier snapshots, 150 inserted ones and this one, up to 153 would be there. The
        // list is cut to 150 from the old end, so the current text stays first.
        awaitTask(p->autoSaveChapterHistory());
        const auto list = history("c2");
        QCOMPARE(list.size(), 150);
        QCOMPARE(list.first().content, p->chapter()->content);
    }

    // Every edit is stored in the chapter it was typed in, whatever the pane awaits when the key
    // comes: the save before it lets go of the chapter, the read of the next one, the row of a
    // reload.
    void everyEditStaysInItsChapter_data() {
        QTest::addColumn<QString>("target"); // empty: the pane is emptied
        QTest::addColumn<bool>("isSync");
        QTest::addColumn<QString>("shown");
        QTest::newRow("switch to another chapter") << "c2" << false << "c2";
        QTest::newRow("empty the pane") << "" << false << "";
        QTest::newRow("reload") << "c1" << false << "c1";
        QTest::newRow("sync reload") << "c1" << true << "c1";
    }
    void everyEditStaysInItsChapter() {
        QFETCH(QString, target);
        QFETCH(bool, isSync);
        QFETCH(QString, shown);
        ManualClock clock(start); // later typing waits in the throttle until flushed
        create(makeChapter("c1", QStringLiteral("　　原文")));
        create(makeChapter("c2", QStringLiteral("　　第二")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->setContentFocused(true);
        // Holds the database worker, so saves and reads queue up without running. This makes the
        // order certain: the key below falls in the time the pane is waiting.
        HeldWorker worker;
        type(p, QStringLiteral("甲")); // its save is still on the way

        // The task starts running when it is called and stops at its first wait for the database.
        // The pane is in the middle of its switch when the next key comes.
        auto pending = target.isEmpty() ? p->updateEditChapterInfo(std::nullopt)
                                        : p->updateEditChapterInfo(target, false, isSync);
        type(p, QStringLiteral("乙")); // while the pane awaits the database
        worker.release();
        awaitTask(std::move(pending));
        QCOMPARE(p->chapter() ? QString(p->chapter()->id) : QString(), shown);
        // A reload must not replace the text with the row it read, since that row may lack 甲, 乙 or
        // both.
        if (shown == QLatin1String("c1"))
            QCOMPARE(p->contentController()->text(), QStringLiteral("　　原文甲乙"));
        p->flushSave();
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　原文甲乙"));
        // Whatever the closing pane still writes is queued before this read.
        session.reset();
        QCOMPARE(stored("c1")->content, QStringLiteral("　　原文甲乙"));
        // 乙 was typed while c1 was still shown, so it must not turn up in the chapter that was
        // being opened.
        QCOMPARE(stored("c2")->content, QStringLiteral("　　第二"));
    }

    // Leaving waits for the saves still on their way. The author types "甲" and erases it again
    // while "甲" is being written: the older save must not outlive the text the author left.
    void olderSaveNeverOutlivesLeaving_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("switch chapter") << "switch";
        QTest::newRow("empty the pane") << "empty";
        QTest::newRow("close the right pane") << "closeRight";
        QTest::newRow("back") << "back";
        QTest::newRow("close the window") << "window";
        QTest::newRow("reload") << "reload";
    }
    void olderSaveNeverOutlivesLeaving() {
        QFETCH(QString, action);
        ManualClock clock(start); // the erase waits in the throttle
        create(makeChapter("c1", QStringLiteral("　　原文")));
        create(makeChapter("c2", QStringLiteral("　　第二")));
        auto session = startSession();
        auto* manager = session->tabManager();
        auto* editor = session->bookEditor();
        const QString tag = action == QLatin1String("closeRight") ? QStringLiteral("2") : QStringLiteral("1");
        // Closing the right pane needs it open first; the other actions work on the left pane.
        if (tag == QLatin1String("2"))
            manager->openDoubleTab();
        auto* p = pane(tag);
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));

        HeldWorker worker;
        type(p, QStringLiteral("甲"));
        erase(p, 1);
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　原文"));
        QVERIFY(p->hasUnsavedText()); // "甲" is still being written over it
        // closeDoubleTab gives nothing to await, so the optional stays empty for it, and the test
        // waits for the pane to let go of its chapter instead.
        std::optional<QCoro::Task<>> leaving;
        if (action == QLatin1String("switch"))
            leaving = p->updateEditChapterInfo(QStringLiteral("c2"));
        else if (action == QLatin1String("empty"))
            leaving = p->updateEditChapterInfo(std::nullopt);
        else if (action == QLatin1String("back"))
            leaving = editor->leaveEditor();
        else if (action == QLatin1String("window"))
            leaving = editor->onWindowClose();
        else if (action == QLatin1String("reload"))
            leaving = p->reloadChapter();
        else
            manager->closeDoubleTab();
        // The worker is let go only after leaving has begun, so the older save is certain to be
        // still under way at that moment.
        worker.release();
        if (leaving)
            awaitTask(std::move(*leaving));
        else
            QTRY_VERIFY(!p->chapter());

        // Stored when the pane has let go (or the studio is about to), not only later.
        QCOMPARE(stored("c1")->content, QStringLiteral("　　原文"));
        // Only the actions on the whole editor reach the window; switching, emptying, reloading or
        // closing a pane leaves the journal empty.
        QCOMPARE(journal, action == QLatin1String("back")     ? QStringList{"back"}
                          : action == QLatin1String("window") ? QStringList{"destroy"}
                                                              : QStringList{});
        QVERIFY(!p->hasUnsavedText());
        // Closing the session must not bring a late write of "甲" after the restored text.
        session.reset();
        QCOMPARE(stored("c1")->content, QStringLiteral("　　原文"));
        QCOMPARE(stored("c2")->content, QStringLiteral("　　第二"));
    }

    // A refused save is announced with its reason, retried with a growing pause, and stores the
    // text once the database takes it again: nothing is typed twice.
    void failedSaveIsRetried_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << "database or disk is full"
                                   << "磁盘空间已满";
        QTest::newRow("read-only file") << "attempt to write a readonly database"
                                        << "数据库文件只读";
    }
    void failedSaveIsRetried() {
        QFETCH(QString, error);
        QFETCH(QString, reason);
        // The pause starts at 10 ms and grows to at most 40 ms, so several retries fit into the
        // polling time.
        EditorIntervals::saveRetryMs = 10;
        EditorIntervals::saveRetryMaxMs = 40;
        create(makeChapter("c1", QStringLiteral("　　原文")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        QSignalSpy notices(p, &EditorBodyTabLogic::saveFailureChanged);
        refuseWrites(error);
        LogUtil::enabled = true;
        // The refusals are counted through the log, so logging is on for this test. The guard
        // turns it off again even when a check returns early.
        const auto quiet = qScopeGuard([] { LogUtil::enabled = false; });
        LogCapture log;
        type(p, QStringLiteral("甲"));
        QTRY_VERIFY(p->saveFailure().startsWith(QStringLiteral("保存失败：") + reason));
        QVERIFY(p->hasUnsavedText());
        // Several retries, all refused: the notice stays.
        QTRY_VERIFY(log.count(QStringLiteral("runTransaction 失败")) >= 4);
        QVERIFY(!p->saveFailure().isEmpty());
        // The signal reports a change of the notice, not each attempt: one when it appears, and a
        // second, checked at the end, when it is cleared.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(stored("c1")->content, QStringLiteral("　　原文"));

        allowWrites();
        // No key is pressed after the first one; the text arrives through a retry of the pane's
        // own.
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　原文甲"));
        QTRY_VERIFY(p->saveFailure().isEmpty());
        QVERIFY(!p->hasUnsavedText());
        QCOMPARE(notices.size(), 2);
    }

    // Leaving a chapter whose text cannot be stored asks the author; only their answer lets the
    // text go. Keeping on editing stays on the chapter, whose text is stored once the database
    // takes it again.
    void leavingUnsavedTextAsks_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("left");
        const int keep = int(UnsavedChoice::keepEditing);
        const int exported = int(UnsavedChoice::exported);
        const int discard = int(UnsavedChoice::discard);
        QTest::newRow("switch chapter, keep editing") << "switch" << keep << false;
        QTest::newRow("switch chapter, discard") << "switch" << discard << true;
        QTest::newRow("back, keep editing") << "back" << keep << false;
        QTest::newRow("back, exported") << "back" << exported << true;
        QTest::newRow("close the right pane, keep editing") << "closeRight" << keep << false;
        QTest::newRow("close the right pane, discard") << "closeRight" << discard << true;
        QTest::newRow("close the window, keep editing") << "window" << keep << false;
        QTest::newRow("close the window, exported") << "window" << exported << true;
    }
    void leavingUnsavedTextAsks() {
        QFETCH(QString, action);
        QFETCH(int, choice);
        QFETCH(bool, left);
        // Chosen before anything can fail, because the presenter gives this answer as soon as the
        // question is asked.
        presenter.unsavedChoice = UnsavedChoice(choice);
        // A reference to the presenter's own list, so prompts recorded later show up in it.
        const QList<UnsavedPrompt>& asked = presenter.unsavedPrompts;
        EditorIntervals::saveRetryMs = 10;
        create(makeChapter("c1", QStringLiteral("　　原文")));
        create(makeChapter("c2", QStringLiteral("　　第二")));
        auto session = startSession();
        auto* manager = session->tabManager();
        const QString tag = action == QLatin1String("closeRight") ? QStringLiteral("2") : QStringLiteral("1");
        if (tag == QLatin1String("2"))
            manager->openDoubleTab();
        auto* p = pane(tag);
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        // Refused only after the chapter is open, so that the typed character is the first text
        // that cannot be stored.
        refuseWrites();
        type(p, QStringLiteral("甲"));
        // Leaving starts when the failure is already known, so the question is about text that is
        // shown to be unstorable and not about a save still running.
        QTRY_VERIFY(!p->saveFailure().isEmpty());

        auto* editor = session->bookEditor();
        if (action == QLatin1String("switch"))
            awaitTask(p->updateEditChapterInfo(QStringLiteral("c2")));
        else if (action == QLatin1String("back"))
            awaitTask(editor->leaveEditor());
        else if (action == QLatin1String("window"))
            awaitTask(editor->onWindowClose());
        else
            manager->closeDoubleTab();
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(asked[0].reason.startsWith(QStringLiteral("保存失败：磁盘空间已满")));
        // The prompt carries the whole text of the pane, unsaved character included, so that the
        // author can export it.
        QCOMPARE(asked[0].content, QStringLiteral("　　原文甲"));

        QStringList gone;
        if (action == QLatin1String("back"))
            gone << "back";
        else if (action == QLatin1String("window"))
            gone << "destroy";
        QTRY_COMPARE(journal, left ? gone : QStringList());
        if (action == QLatin1String("closeRight"))
            QCOMPARE(manager->isDoubleTab(), !left);
        if (left) {
            // Writes are still refused at this point. The notice is gone because the author gave
            // the text up, not because it was stored.
            QVERIFY(p->saveFailure().isEmpty());
            if (action == QLatin1String("switch"))
                QCOMPARE(QString(p->chapter()->id), QStringLiteral("c2"));
            return;
        }
        QCOMPARE(QString(p->chapter()->id), QStringLiteral("c1"));
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　原文甲"));
        // After the decision to stay, the retries are still running, so the text is stored without
        // another key.
        allowWrites();
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　原文甲"));
        QTRY_VERIFY(p->saveFailure().isEmpty());
    }

    // A statistic the database refuses does not keep the window open.
    void refusedStatisticStillCloses() {
        create(makeChapter("c1", QStringLiteral("　　原文")));
        auto session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        type(p, QStringLiteral("甲乙丙"));
        // The chapter is stored before the trigger is made, which leaves the statistic as the part
        // of closing that can fail.
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　原文甲乙丙"));
        awaitTask(TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER refuse_statistic BEFORE INSERT ON "
                                                    "book_statistic BEGIN SELECT RAISE(ABORT, 'database "
                                                    "or disk is full'); END")));
        awaitTask(session->bookEditor()->onWindowClose());
        QTRY_COMPARE(journal, QStringList{"destroy"});
    }

    // Two panes on one chapter: the text the other pane stored wins, and the toast says so.
    void otherPaneChangedTheChapter() {
        RecordingHud hud;
        create(makeChapter("c1", QStringLiteral("　　原文")));
        auto session = startSession();
        session->tabManager()->openDoubleTab();
        auto* left = pane("1");
        auto* right = pane("2");
        awaitTask(left->updateEditChapterInfo(QStringLiteral("c1")));
        awaitTask(right->updateEditChapterInfo(QStringLiteral("c1")));
        type(left, QStringLiteral("甲"));
        QTRY_COMPARE(stored("c1")->content, QStringLiteral("　　原文甲"));
        // The right pane still works from the row it loaded, which the left pane has since
        // replaced. Its save finds the newer text and gives way, so 乙 leaves the pane instead of
        // overwriting 甲.
        type(right, QStringLiteral("乙"));
        QTRY_COMPARE(right->contentController()->text(), QStringLiteral("　　原文甲"));
        QCOMPARE(hud.toasts, QStringList{QStringLiteral(
                                 "本章已在另一个窗格中修改，已显示最新内容，您的内容已存入历史版本")});
    }

    // Another device's text arrives through a pull after the author typed and saved "甲".
    EditorBodyTabLogic* typeSaveAndPull(std::unique_ptr<EditorSession>& session, const QString& pulled) {
        // A helper in spite of its place among the slots: Qt Test runs only slots without
        // parameters that return nothing. The session is handed back through the reference because
        // the returned pane depends on it.
        create(makeChapter("c1", QStringLiteral("　　原文")));
        session = startSession();
        auto* p = pane();
        awaitTask(p->updateEditChapterInfo(QStringLiteral("c1")));
        p->setContentFocused(true);
        type(p, QStringLiteral("甲"));
        // The QTRY macros return without a value and cannot be used here, so a save that does not
        // arrive is reported as a null pane, which callers check.
        if (!QTest::qWaitFor([&] { return stored("c1")->content == QStringLiteral("　　原文甲"); }))
            return nullptr;
        // Written past the pane, with a later updatedAt, as a pull would do it. The pane still
        // holds the row from its own save and does not know of the change.
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("UPDATE book_chapter SET content = ?, updatedAt = updatedAt + 5 WHERE id = 'c1'"),
            {pulled}));
        return p;
    }

    // The pane's save never writes over the newer text: the author's text goes into the history,
    // the pane shows the stored text, the author's is one undo away.
    void saveNeverOverwritesANewerText() {
        ManualClock clock(start);
        std::unique_ptr<EditorSession> session;
        auto* p = typeSaveAndPull(session, QStringLiteral("　　别处写的"));
        QVERIFY(p);
        // Beyond the 500 ms throttle, so 乙 starts a save at once without runDue.
        clock.advance(1000);
        type(p, QStringLiteral("乙"));
        QTRY_COMPARE(p->contentController()->text(), QStringLiteral("　　别处写的"));
        QCOMPARE(stored("c1")->content, QStringLiteral("　　别处写的"));
        const auto kept = history("c1");
        // Looks through the whole history because the first edit of the chapter may have left a
        // snapshot of its own.
        QVERIFY(std::any_of(kept.begin(), kept.end(), [](const HistoryEntity& h) {
            return h.content == QStringLiteral("　　原文甲乙");
        }));
        // Showing the stored text was recorded as an undo step, so the author gets back 甲 and 乙
        // together.
        p->undo();
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　原文甲乙"));
    }

    // A sync reload while the content has the focus and everything typed is saved: the stored
    // text is shown (caret clamped) and the old one is one undo away.
    void syncReload() {
        std::unique_ptr<EditorSession> session;
        auto* p = typeSaveAndPull(session, QStringLiteral("　　拉取的"));
        QVERIFY(p);
        awaitTask(p->reloadChapter(true));
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　拉取的"));
        QCOMPARE(p->contentController()->selection(), TextSelection::collapsed(5));
        p->undo();
        QCOMPARE(p->contentController()->text(), QStringLiteral("　　原文甲"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the generated moc code has to be included here,
// after the class.
QUILL_TEST_MAIN(TestEditorBodyTabLogic)
#include "tst_editor_body_tab_logic.moc"
