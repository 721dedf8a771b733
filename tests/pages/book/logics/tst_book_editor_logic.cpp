/*
 * Runs the book editor's logic without a window: a stored book is opened in an EditorSession,
 * driven through reloads, hot keys and window closing, and the results are read back. The rows
 * live in a database created once for the run, so a test that changes them puts them back or
 * rewrites them before use. Window actions go through a port of lambdas that write to a journal,
 * and alerts are collected by a recording presenter whose callbacks the test can call itself.
 * Opening a session loads in the background, so checks wait for the pane or the ready flag first.
 */
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/recording_editor_presenter.h"
#include "support/test_env.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
// An empty volumeId makes a loose chapter, one that belongs to the book directly. The id doubles
// as title and text, so a check on either tells which chapter it came from.
ChapterEntity makeChapter(const QString& id, const QString& volumeId, qint64 sort) {
    ChapterEntity c;
    c.id = id;
    c.bookId = QStringLiteral("b1");
    c.volumeId = volumeId;
    c.title = id;
    c.content = QStringLiteral("　　") + id;
    c.sort = sort;
    return c;
}

// The sort decides the place in volumeList: v1 with 1 comes at index 0, v2 with 2 at index 1.
VolumeEntity makeVolume(const QString& id, qint64 sort) {
    VolumeEntity v;
    v.id = id;
    v.bookId = QStringLiteral("b1");
    v.title = id;
    v.sort = sort;
    return v;
}
} // namespace

// The rows for b1 are shared by all tests of the class, while the registry content, the alerts,
// the journal and the window port are renewed before each data row.
class TestBookEditorLogic : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();
    RecordingEditorPresenter presenter;
    // A reference into presenter, so presenter must be declared before it; clearing it clears what
    // the presenter has recorded.
    QList<EditorAlert>& alerts = presenter.alerts;
    // Window actions and toasts in the order they happened, which lets a test compare order and
    // absence in one check.
    QStringList journal;

    // Reads the row anew on each call, so a test may change the returned book without touching the
    // table.
    BookPtr storedBook() {
        BookFindOptions options;
        options.isDeleted = false;
        return awaitTask(TBBook().findBook(QStringLiteral("b1"), true, options));
    }
    // The two flags are captured by value, because the port outlives this call. Calling it again
    // replaces the port, as windowClose does after init.
    void installPort(bool dirty, bool loggedIn) {
        EditorWindowPort port;
        port.isPreventClose = [] { return true; };
        port.currentRoute = [] { return QStringLiteral("/bookEditor"); };
        port.back = [this] { journal << "back"; };
        port.destroyWindow = [this] { journal << "destroy"; };
        port.isExistsDirty = [dirty] { return dirty; };
        port.isLoggedIn = [loggedIn] { return loggedIn; };
        // The co_return makes this lambda a coroutine, which the caller can await like a real
        // sync; it finishes without suspending.
        port.doSync = [this]() -> QCoro::Task<> {
            journal << "sync";
            co_return;
        };
        port.toast = [this](const QString& text) { journal << text; };
        BookEditorLogic::setWindowPort(port);
    }

private Q_SLOTS:
    // The store is opened in the temporary directory before any row is written. These rows are
    // created once, not per test.
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        // c2 lies in v2, so opening the book must expand the second volume and leave the first
        // collapsed.
        book.recentChapterId = QStringLiteral("c2");
        awaitTask(TBBook().createBook(book));
        for (auto v : {makeVolume("v1", 1), makeVolume("v2", 2)})
            awaitTask(TBVolume().createVolume(v));
        // c3 gets an empty volume id and is therefore the loose chapter; the hot key test uses it.
        for (auto c : {makeChapter("c1", "v1", 1), makeChapter("c2", "v2", 1), makeChapter("c3", "", 1)})
            awaitTask(TBChapter().createChapter(c));
    }
    // cleanup empties the registry, so each test needs a new EditorConfigLogic before it builds a
    // session. The default port is clean and logged in.
    void init() {
        registry.put(new EditorConfigLogic, {}, true);
        alerts.clear();
        journal.clear();
        installPort(false, true);
    }
    void cleanup() {
        registry.reset();
        // Objects released with deleteLater are destroyed now, so none of them lives on into the
        // next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opening: the recent chapter's volume is expanded, marked and opened; a reload keeps the
    // expanded flags by id and new volumes start collapsed; an empty recent id opens nothing.
    void getBook() {
        {
            // The inner scope ends this session before the second one is built on the same book.
            EditorSession session(*storedBook(), &presenter);
            auto* editor = session.bookEditor();
            QTRY_VERIFY(session.pane(QStringLiteral("1"))->chapter());
            QCOMPARE(session.pane(QStringLiteral("1"))->chapter()->id, QStringLiteral("c2"));
            QCOMPARE(session.bookMenu()->activeChapterId(), std::optional<QString>(QStringLiteral("c2")));
            QVERIFY(!editor->book().volumeList[0]->isExpanded);
            QVERIFY(editor->book().volumeList[1]->isExpanded);

            // Sort 3 places the new volume at index 2, so the flags at 0 and 1 can be compared
            // with those before the reload.
            auto v3 = makeVolume("v3", 3);
            awaitTask(TBVolume().createVolume(v3));
            awaitTask(editor->getBook());
            QCOMPARE(editor->book().volumeList.size(), 3);
            QVERIFY(!editor->book().volumeList[0]->isExpanded);
            QVERIFY(editor->book().volumeList[1]->isExpanded);
            QVERIFY(!editor->book().volumeList[2]->isExpanded);
            // The rows are shared, so v3 must go again or later tests would see three volumes.
            awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book_volume WHERE id = 'v3'")));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BookPtr book = storedBook();
        // Only the copy handed to the session loses its mark; the table is not written here.
        book->recentChapterId.clear();
        EditorSession session(*book, &presenter);
        // No chapter will appear to wait for, so the ready flag marks the point where an empty
        // pane means something.
        QTRY_VERIFY(session.bookEditor()->isReady());
        QVERIFY(!session.pane(QStringLiteral("1"))->chapter());
        QCOMPARE(session.bookMenu()->activeChapterId(), std::nullopt);
    }

    void missingBookLeavesThePage() {
        BookEntity gone;
        gone.id = QStringLiteral("nope");
        EditorSession session(gone, &presenter);
        // Awaiting the load gives a definite point after which the alert and the step back can be
        // checked.
        awaitTask(session.bookEditor()->getBook());
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].content, QStringLiteral("书籍不存在，或被其他设备删除 id=nope"));
        QCOMPARE(journal, QStringList{"back"});
    }

    void hotKeys_data() {
        QTest::addColumn<bool>("contentFocus");
        QTest::addColumn<QString>("key"); // "undo", "intent", "phrase N", "immersive", "format"
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("immersive");
        QTest::newRow("undo with content focus") << true << "undo"
                                                 << "　　c3" << false;
        QTest::newRow("undo with title focus does nothing") << false << "undo"
                                                            << "　　c3x" << false;
        // The key inserts two full-width spaces at the caret, which stands after the typed "x".
        QTest::newRow("indent") << true << "intent"
                                << "　　c3x　　" << false;
        // Phrase numbers count from 0: in the list 一, 二, 三 number 1 is 二.
        QTest::newRow("phrase 1") << true << "phrase 1"
                                  << "　　c3x二" << false;
        QTest::newRow("phrase beyond the list") << true << "phrase 5"
                                                << "　　c3x" << false;
        QTest::newRow("phrase beyond ten keys") << true << "phrase 10"
                                                << "　　c3x" << false;
        QTest::newRow("immersive") << false << "immersive"
                                   << "　　c3x" << true;
    }
    void hotKeys() {
        QFETCH(bool, contentFocus);
        QFETCH(QString, key);
        // The text is reset for each data row, since an earlier row's edit may have been saved.
        awaitTask(
            TBBase().rawUpdate(QStringLiteral("UPDATE book_chapter SET content = '　　c3' WHERE id = 'c3'")));
        // Twelve phrases are more than the keys can reach, so the key count below must stop at 10.
        awaitTask(
            TBBook().updateBookQuickInputList(QStringLiteral("b1"), {"一", "二", "三", "四", "五", "六", "七",
                                                                     "八", "九", "十", "十一", "十二"}));
        BookPtr book = storedBook();
        book->recentChapterId = QStringLiteral("c3");
        EditorSession session(*book, &presenter);
        auto* editor = session.bookEditor();
        auto* pane = session.pane(QStringLiteral("1"));
        QTRY_VERIFY(pane->chapter() && editor->quickInputList().size() == 12);
        QCOMPARE(editor->phraseKeyCount(), 10);
        // The list shrinks to three and is read again, so phrase 5 has a key but no phrase.
        awaitTask(TBBook().updateBookQuickInputList(QStringLiteral("b1"), {"一", "二", "三"}));
        awaitTask(editor->getQuickInputList());
        // Typing happens with the content focused; the focus the data row asks for is set only
        // afterwards.
        pane->setContentFocused(true);
        auto* model = pane->contentController();
        const TextEditingValue old = model->value();
        const TextEditingValue next{old.text + "x", TextSelection::collapsed(int(old.text.size()) + 1), {}};
        // The change is announced with the old and new values before the model takes it, so the
        // pane still has the text that undo returns to.
        pane->contentWillChange(old, next);
        model->setValue(next);
        pane->setContentFocused(contentFocus);
        // Keys that match no name here are phrases: "phrase 5" is split at the blank and passes 5
        // with no hot key type.
        if (key == QLatin1String("undo"))
            editor->onEditorHotKey(HotKeyType::undo);
        else if (key == QLatin1String("intent"))
            editor->onEditorHotKey(HotKeyType::intent);
        else if (key == QLatin1String("immersive"))
            editor->onEditorHotKey(HotKeyType::immersiveMode);
        else
            editor->onEditorHotKey(std::nullopt, key.section(QLatin1Char(' '), 1).toInt());
        QTEST(model->text(), "content");
        QTEST(editor->isImmersiveMode(), "immersive");
    }

    // Closing the window from the editor: dirty asks; "直接关闭" saves the statistics and destroys;
    // clean saves, awaits a full sync and destroys; logged out skips the sync.
    void windowClose_data() {
        // The answer names the alert button to press and is empty where no alert is expected.
        // Choosing the sync in the dirty case leaves the window open, so its journal has no
        // "destroy".
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dirty, close at once") << true << true << "cancel" << QStringList{"destroy"};
        QTest::newRow("dirty, sync") << true << true << "confirm" << QStringList{"sync"};
        QTest::newRow("clean") << false << true << "" << QStringList{"sync", "destroy"};
        QTest::newRow("clean, logged out") << false << false << "" << QStringList{"destroy"};
    }
    void windowClose() {
        QFETCH(bool, dirty);
        QFETCH(bool, loggedIn);
        QFETCH(QString, answer);
        installPort(dirty, loggedIn);
        EditorSession session(*storedBook(), &presenter);
        // This returns once the alert is recorded and does not wait for an answer, so the test can
        // call the chosen callback itself.
        awaitTask(session.bookEditor()->onWindowClose());
        if (dirty) {
            QCOMPARE(alerts.size(), 1);
            QCOMPARE(alerts[0].cancelText, QStringLiteral("直接关闭"));
            QCOMPARE(alerts[0].confirmText, QStringLiteral("同步云端"));
            (answer == QLatin1String("cancel") ? alerts[0].onCancel : alerts[0].onConfirm)();
        }
        QFETCH(QStringList, expected);
        // The callback may go on after it returns, so the journal is polled until it matches.
        QTRY_COMPARE(journal, expected);
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included after it.
QUILL_TEST_MAIN(TestBookEditorLogic)
#include "tst_book_editor_logic.moc"
