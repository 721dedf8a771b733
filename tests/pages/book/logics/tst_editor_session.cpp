/*
 * Builds an EditorSession against the process-wide ControllerRegistry and checks it from outside.
 * One test records every lifecycle step reported to the registry's observer, a data-driven one
 * replays split-screen commands on the tab manager, and the last calls the active-pane finder
 * after its session is gone. The registry is shared by all tests, so each starts by putting a new
 * EditorConfigLogic and ends by resetting the registry and flushing deferred deletes.
 */
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/editor_sensitive_logic.h"
#include "pages/book/logics/editor_session.h"
#include "settings/hive_util.h"
#include "support/test_env.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QTemporaryDir>

namespace {
BookEntity book(const QString& name) {
    BookEntity b;
    b.id = QStringLiteral("b1");
    b.name = name;
    return b;
}

// The id doubles as the title, and bookId matches the id that book() sets. The body has text after
// its two full-width spaces, so a filled pane differs from an emptied one, which keeps just the
// spaces.
ChapterPtr chapter(const QString& id) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = id;
    c->bookId = QStringLiteral("b1");
    c->title = id;
    c->content = QStringLiteral("　　正文");
    return c;
}

// Each entry is a class name, plus a space and the tag for controllers registered with one,
// exactly as the observer in registryOrder builds it. The same list is compared for init, ready
// and close, so a change in the session's controllers or their order must be mirrored here.
const QStringList sessionOrder{"BookEditorLogic",         "BookMenuLogic",        "EditorBodyTabManagerLogic",
                               "EditorBodyTabLogic 1",    "EditorBodyTabLogic 2", "EditorSensitiveLogic 1",
                               "EditorSensitiveLogic 2",  "EditorTopBarLogic",    "EditorBottomBarLogic",
                               "EditorSearchBoxLogic",    "RightSidebarLogic",    "BookFullSearchLogic",
                               "TextSmartCorrectionLogic"};

QStringList prefixed(const QString& step, const QStringList& names) {
    QStringList out;
    for (const auto& n : names)
        out << step + QLatin1Char(' ') + n;
    return out;
}
} // namespace

class TestEditorSession : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();

private Q_SLOTS:
    void initTestCase() { QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened); }
    void init() { registry.put(new EditorConfigLogic, {}, true); }
    void cleanup() {
        // The observer set by registryOrder captures that function's locals by reference. It has
        // to go before reset(), which could otherwise report steps into variables that no longer
        // exist.
        registry.setObserver({});
        registry.reset();
        // Delivers pending deleteLater() calls now, so that no controller from this test lingers
        // into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Init at put in the table's order, ready after the loop turns, close in the same order; the
    // registry's route removal never drops them; afterwards only the configuration is left.
    void registryOrder() {
        QStringList journal;
        bool bookTakenBeforeNext = false;
        registry.setObserver([&](const char* step, const BaseLogic* c, const QString& tag) {
            QString name = QString::fromLatin1(c->metaObject()->className());
            // The configuration is put by init(), not by the session, so it has no place in the
            // expected order.
            if (name == QLatin1String("EditorConfigLogic"))
                return;
            if (!tag.isEmpty())
                name += QLatin1Char(' ') + tag;
            journal << QString::fromLatin1(step) + QLatin1Char(' ') + name;
            // Samples the registry at the moment the second controller initialises: the first must
            // already be findable and hold its book, not merely be constructed.
            if (name == QLatin1String("BookMenuLogic") && qstrcmp(step, "init") == 0)
                bookTakenBeforeNext = registry.find<BookEditorLogic>()->book().name == QStringLiteral("长夜");
        });
        registry.setActiveRoute(7);
        auto session = std::make_unique<EditorSession>(book(QStringLiteral("长夜")));
        // No event loop has run yet, so the journal must hold init steps alone; the QTRY_COMPARE
        // below spins the loop until the ready steps follow.
        QCOMPARE(journal, prefixed("init", sessionOrder));
        QVERIFY(bookTakenBeforeNext);
        QVERIFY(!session->bookEditor()->isReady());
        QTRY_COMPARE(journal, prefixed("init", sessionOrder) + prefixed("ready", sessionOrder));

        registry.removeRoute(7);
        QVERIFY(session->pane(QStringLiteral("2")));
        QVERIFY(!session->tabManager()->isDoubleTab());
        QVERIFY(!session->pane(QStringLiteral("2"))->chapter());

        // Dropping the init and ready entries leaves just what the session's destruction reports.
        journal.clear();
        session.reset();
        QCOMPARE(journal, prefixed("close", sessionOrder));
        QVERIFY(!registry.find<BookEditorLogic>());
        QVERIFY(!registry.find<EditorBodyTabLogic>(QStringLiteral("1")));
        QVERIFY(!registry.find<EditorSensitiveLogic>(QStringLiteral("2")));
        QVERIFY(registry.find<EditorConfigLogic>());
    }

    // The pane manager's transitions: the catalogue mark moves only to a pane that holds a
    // chapter; leaving split screen empties the right pane.
    void paneManager_data() {
        QTest::addColumn<bool>("leftHasChapter");
        QTest::addColumn<bool>("rightHasChapter");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("activeTag");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("mark");
        // Expected detectCount of the search box; -1 skips the check.
        QTest::addColumn<int>("searchMarks");

        // Opening activates pane 2, yet the mark stays at x although that pane holds R.
        QTest::newRow("open split") << true << true << QStringList{"open"} << "2" << true << "x" << 0;
        QTest::newRow("switch to a pane with a chapter")
            << true << true << QStringList{"open", "switch 1"} << "1" << true << "L" << 1;
        QTest::newRow("switch to an empty pane")
            << true << false << QStringList{"open", "switch 2"} << "2" << true << "x" << 1;
        QTest::newRow("close with the right active")
            << true << true << QStringList{"open", "close"} << "1" << false << "L" << -1;
        QTest::newRow("close with an empty left pane")
            << false << true << QStringList{"open", "close"} << "1" << false << "x" << -1;
        // Without a split, "switch 2" leaves pane 1 active, but the mark still moves from x to L
        // and one search pass is counted.
        QTest::newRow("single mode keeps the left pane")
            << true << true << QStringList{"switch 2"} << "1" << false << "L" << 1;
    }
    void paneManager() {
        QFETCH(bool, leftHasChapter);
        QFETCH(bool, rightHasChapter);
        QFETCH(QStringList, steps);
        EditorSession session(book(QStringLiteral("书")));
        // Seeds the mark with an id that neither pane's chapter has, so a mark that never moved
        // shows up as x.
        session.bookMenu()->updateActiveChapter(QStringLiteral("x"));
        if (leftHasChapter)
            session.pane(QStringLiteral("1"))->applyChapter(chapter(QStringLiteral("L")));
        if (rightHasChapter)
            session.pane(QStringLiteral("2"))->applyChapter(chapter(QStringLiteral("R")));
        auto* manager = session.tabManager();
        for (const QString& step : steps) {
            if (step == QLatin1String("open"))
                manager->openDoubleTab();
            else if (step == QLatin1String("close"))
                manager->closeDoubleTab();
            else
                manager->switchTab(step.section(QLatin1Char(' '), 1));
        }
        QTEST(manager->activeTag(), "activeTag");
        QTEST(manager->isDoubleTab(), "split");
        QTEST(session.bookMenu()->activeChapterId().value_or(QString()), "mark");
        QFETCH(int, searchMarks); // -1: emptying the right pane marks hits of its own
        if (searchMarks >= 0)
            QCOMPARE(session.searchBox()->detectCount, searchMarks);
        QCOMPARE(manager->getActiveTabLogic(), session.pane(manager->activeTag()));
        // activePane() returns a callable, hence the second pair of parentheses; it must agree
        // with the manager's own lookup.
        QCOMPARE(session.activePane()(), session.pane(manager->activeTag()));
        if (steps.contains(QStringLiteral("close"))) {
            auto* right = session.pane(QStringLiteral("2"));
            QVERIFY(!right->chapter());
            QCOMPARE(right->titleController()->text(), QString());
            QCOMPARE(right->contentController()->text(), QStringLiteral("　　"));
        }
    }

    // The finder of the active pane that the bars and dialogs are handed follows split screen and,
    // kept past the session (by a dialog still open), finds nothing instead of a deleted pane.
    void activePaneOutlivesTheSession() {
        auto session = std::make_unique<EditorSession>(book(QStringLiteral("书")));
        // Held by value, so the same finder is asked before the split, after it and once the
        // session is destroyed.
        const EditorSession::ActivePane active = session->activePane();
        QCOMPARE(active(), session->pane(QStringLiteral("1")));
        session->tabManager()->openDoubleTab();
        QCOMPARE(active(), session->pane(QStringLiteral("2")));
        session.reset();
        // Makes sure panes queued for deletion are really gone before the finder is called again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(active(), nullptr);
    }
};

QUILL_TEST_MAIN(TestEditorSession)
#include "tst_editor_session.moc"
