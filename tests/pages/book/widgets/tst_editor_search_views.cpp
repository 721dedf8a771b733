/*
 * Tests the editor's find box, its drag placement, the marked excerpts and the book-wide search
 * panel, first one by one and then wired together on a real editor page. Most tests build a
 * session around a chapter held in memory, put a widget on that session's logics, send it real
 * mouse and input-method events and compare what it shows with what the logics hold. The panel
 * tests search chapters stored in a temporary database once before the first test. Results that
 * arrive later are waited for with the QTRY macros, while a plain QVERIFY or QCOMPARE demands the
 * state at once.
 */
#include "app/studio_presenters.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/editor_detect_sensitive_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/book/widgets/book_full_search_widget.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "pages/book/widgets/editor_search_box_placement.h"
#include "pages/book/widgets/editor_search_box_widget.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "pages/book/widgets/highlighted_text_widget.h"
#include "pages/book/widgets/right_sidebar_widget.h"
#include "pages/book/widgets/search_text_field.h"
#include "services/hotkeys/hot_key_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/fake_hot_key_facility.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"

#include <QInputMethodEvent>
#include <QTemporaryDir>

using quill_test::awaitTask;
using Runs = QList<HighlightedTextWidget::Run>;

namespace {
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Text typed through an input method: one committed string.
void commit(QWidget* w, const QString& text) {
    // The event is delivered synchronously, so the field can be checked on the next line. The
    // whole string arrives as one edit, also for Chinese text, and replaces a selection if there
    // is one.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(w, &event);
}

// The second member tells whether the run is a hit. normal() and marked() keep the expected lists
// below readable.
HighlightedTextWidget::Run normal(const QString& t) {
    return {t, false};
}
HighlightedTextWidget::Run marked(const QString& t) {
    return {t, true};
}
} // namespace

// The database is shared by the tests and filled once, while the registry's controllers and the
// session are fresh for each test. A test that changed the stored chapters would alter the results
// later tests count on.
class TestEditorSearchViews : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();
    std::unique_ptr<EditorSession> session;

    // Opens a chapter in pane "1" without inserting it into the database, so the search panel
    // tests still count the seeded rows. The wait's result is dropped because QVERIFY expands to a
    // bare return, which a function returning a value cannot contain.
    EditorBodyTabLogic* openWith(const QString& content) {
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        session = std::make_unique<EditorSession>(book);
        (void)QTest::qWaitFor([&] { return session->bookEditor()->isReady(); });
        auto* pane = session->pane(QStringLiteral("1"));
        auto chapter = std::make_shared<ChapterEntity>();
        chapter->id = QStringLiteral("open");
        chapter->bookId = QStringLiteral("b1");
        chapter->title = QStringLiteral("章");
        chapter->content = content;
        pane->applyChapter(chapter);
        return pane;
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        // Id, content and type. 龙 stands three times in s1, once in s3, which has another type,
        // and not in s2, so a search for it must give two rows.
        const QList<std::tuple<QString, QString, int>> rows{
            {"s1", "一龙二龙三龙", 0}, {"s2", "无", 0}, {"s3", "大纲之龙", 1}};
        // Sorts run 1, 2, 3 in the order of the table. The panel test relies on s1 being the first
        // result.
        int sort = 0;
        for (const auto& [id, content, type] : rows) {
            ChapterEntity c;
            c.id = id;
            c.bookId = QStringLiteral("b1");
            c.title = QStringLiteral("标题") + id;
            c.content = content;
            c.type = type;
            c.sort = ++sort;
            awaitTask(TBChapter().createChapter(c));
        }
    }
    void init() {
        registry.put(new EditorConfigLogic, {}, true);
        // A static value that outlives a test: fullSearchPanel raises it to 200, so it is put back
        // here before every test.
        BookFullSearchLogic::indicatorMinMs = 0;
    }
    void cleanup() {
        // The session goes before the registry it was built on. Deferred deletions are then
        // delivered by hand, so that objects released with deleteLater do not live on into the
        // next test.
        session.reset();
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Placement: centred at the first layout, relative after a resize, clamped on every edge (the
    // far edge wins on a page smaller than the box).
    void placement_data() {
        QTest::addColumn<QSizeF>("page");
        // A default QSizeF is empty and a default QPointF is null. Rows holding them leave out the
        // resize or the drag.
        QTest::addColumn<QSizeF>("resized");
        QTest::addColumn<QPointF>("drag");
        QTest::addColumn<QPointF>("corner");
        QTest::newRow("first layout centres")
            << QSizeF(1000, 700) << QSizeF() << QPointF() << QPointF(350, 260);
        // The corner is kept as a fraction of the page: 350 / 1000 = 0.35, and 0.35 * 1200 = 420.
        // Centring again would give 450.
        QTest::newRow("wider window keeps the fraction")
            << QSizeF(1000, 700) << QSizeF(1200, 700) << QPointF() << QPointF(420, 260);
        QTest::newRow("a drag inside follows the pointer")
            << QSizeF(1000, 700) << QSizeF() << QPointF(-100, 40) << QPointF(250, 300);
        QTest::newRow("beyond the right edge")
            << QSizeF(1000, 700) << QSizeF() << QPointF(5000, 0) << QPointF(700, 260);
        QTest::newRow("beyond the left edge")
            << QSizeF(1000, 700) << QSizeF() << QPointF(-5000, 0) << QPointF(0, 260);
        QTest::newRow("beyond the top edge")
            << QSizeF(1000, 700) << QSizeF() << QPointF(0, -5000) << QPointF(350, 0);
        QTest::newRow("beyond the bottom edge")
            << QSizeF(1000, 700) << QSizeF() << QPointF(0, 5000) << QPointF(350, 520);
        // Centred, x is (200 - 300) / 2 = -50, and the drag makes it -20. The near edge lifts it
        // to 0, then the far limit 200 - 300 = -100 is applied last and wins.
        QTest::newRow("page narrower than the box")
            << QSizeF(200, 700) << QSizeF() << QPointF(30, 0) << QPointF(-100, 260);
        // The same in height: -40 when centred, -70 after the drag, 0 at the near edge, and
        // finally 100 - 180 = -80.
        QTest::newRow("page lower than the box")
            << QSizeF(1000, 100) << QSizeF() << QPointF(0, -30) << QPointF(350, -80);
    }
    void placement() {
        QFETCH(QSizeF, page);
        QFETCH(QSizeF, resized);
        QFETCH(QPointF, drag);
        // Placement steps return a new value instead of changing the object, so their result has
        // to be assigned back to p.
        SearchBoxPlacement p = SearchBoxPlacement{}.laidOut(page);
        if (!resized.isEmpty())
            p = p.laidOut(resized);
        if (!drag.isNull()) {
            // The press lies 10 pixels inside the corner. The box must move by the pointer's
            // distance, not jump its corner to the pointer.
            const QPointF from(p.corner().x() + 10, p.corner().y() + 10);
            p = p.dragStarted(from).dragMoved(from + drag).dragEnded();
        }
        QTEST(p.corner(), "corner");
        // A second drag starts where the first one left the box.
        const QPointF corner = p.corner();
        // Press and move share one point, so the distance is zero and the box must stay put. An
        // offset left over from the first drag would show up here as a jump. The 300 and 180 below
        // are the box's size.
        p = p.dragStarted({500, 50}).dragMoved({500, 50});
        QCOMPARE(p.corner(), (QPointF(std::min(std::max(corner.x(), 0.0), p.page.width() - 300),
                                      std::min(std::max(corner.y(), 0.0), p.page.height() - 180))));
    }

    // The box on a page: centred, the counter and the buttons' states, wrap-around, replace-all
    // with a replacement holding the word, one undo, the close cross.
    void searchBox() {
        auto* pane = openWith(QStringLiteral("猫和猫和猫"));
        QWidget page;
        page.resize(1000, 700);
        // Declared after its parent page, so it is destroyed first. In the opposite order the page
        // would try to delete a child that lives on the stack.
        EditorSearchBoxWidget box(session->searchBox(), &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* logic = session->searchBox();
        QVERIFY(box.isHidden());
        logic->openSearchBox();
        QVERIFY(box.isVisible());
        QCOMPARE(box.cardPosition(), QPoint(350, 260));
        QTRY_VERIFY(box.searchField()->hasFocus());

        // No hits: "0/0" and four inert buttons.
        QCOMPARE(box.counterText(), QStringLiteral("0/0"));
        commit(box.searchField(), QStringLiteral("狗"));
        QCOMPARE(logic->searchController()->text(), QStringLiteral("狗"));
        // Without hits the buttons show the plain arrow, and a click on them must leave both the
        // text and the counter as they are.
        for (auto* b : {box.replaceButton(), box.replaceAllButton(), box.prevButton(), box.nextButton()}) {
            QCOMPARE(b->cursor().shape(), Qt::ArrowCursor);
            tap(b);
        }
        QCOMPARE(pane->contentController()->text(), QStringLiteral("猫和猫和猫"));
        QCOMPARE(box.counterText(), QStringLiteral("0/0"));

        // Three hits: next from the third goes to the first, previous from the first to the third.
        box.searchField()->selectAll();
        // With 狗 selected the commit replaces it. Without the selection the field would hold 狗猫,
        // which has no hits.
        commit(box.searchField(), QStringLiteral("猫"));
        QCOMPARE(box.counterText(), QStringLiteral("1/3"));
        QCOMPARE(box.nextButton()->cursor().shape(), Qt::PointingHandCursor);
        // Two steps lead from 1/3 to 3/3, and the third wraps round to 1/3.
        tap(box.nextButton());
        tap(box.nextButton());
        QCOMPARE(box.counterText(), QStringLiteral("3/3"));
        tap(box.nextButton());
        QCOMPARE(box.counterText(), QStringLiteral("1/3"));
        tap(box.prevButton());
        QCOMPARE(box.counterText(), QStringLiteral("3/3"));

        // Replace all with a replacement that holds the word: the new count; one undo restores.
        commit(box.replaceField(), QStringLiteral("猫猫"));
        QCOMPARE(logic->replaceController()->text(), QStringLiteral("猫猫"));
        // Each of the three original hits is replaced once, giving six 猫. Searching the inserted
        // text again would find the word in its own replacement without end.
        tap(box.replaceAllButton());
        QCOMPARE(pane->contentController()->text(), QStringLiteral("猫猫和猫猫和猫猫"));
        // The part after the slash is the total. Which hit is current after a replace-all is left
        // open.
        QCOMPARE(box.counterText().section(u'/', 1), QStringLiteral("6"));
        pane->undo();
        QCOMPARE(pane->contentController()->text(), QStringLiteral("猫和猫和猫"));
        QCOMPARE(box.counterText().section(u'/', 1), QStringLiteral("3"));

        // Replace the current hit.
        tap(box.replaceButton());
        // The replace field still holds 猫猫, so one of the three hits becomes two: 2 + 2 = 4. The
        // 1/4 at the end of this test rests on this text.
        QCOMPARE(pane->contentController()->text().count(QStringLiteral("猫")), 4);

        // The close cross empties both fields and hides the box; reopening shows "0/0".
        tap(box.closeButton());
        QVERIFY(box.isHidden());
        QVERIFY(box.searchField()->text().isEmpty());
        QVERIFY(box.replaceField()->text().isEmpty());
        logic->openSearchBox();
        QCOMPARE(box.counterText(), QStringLiteral("0/0"));
        QCOMPARE(box.cardPosition(), QPoint(350, 260));
        // The word searched before the close, entered again in one edit, finds its hits.
        commit(box.searchField(), QStringLiteral("猫"));
        // The counter would stay at 0/0 if the logic took the word for unchanged since the search
        // before the close.
        QCOMPARE(box.counterText(), QStringLiteral("1/4"));
    }

    // Dragging the card with the mouse stops at the page's edges; a window resize keeps the
    // relative place.
    void searchBoxDrag() {
        openWith(QStringLiteral("文字"));
        QWidget page;
        page.resize(1000, 700);
        EditorSearchBoxWidget box(session->searchBox(), &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        session->searchBox()->openSearchBox();
        // A point on the card itself, 150 right of and 20 below its corner, past the margin kept
        // for the shadow.
        const QPoint grip(EditorSearchBoxWidget::shadowMargin + 150,
                          EditorSearchBoxWidget::shadowMargin + 20);
        QTest::mousePress(&box, Qt::LeftButton, {}, grip);
        // The local position stays at the grip and the global one lies 2000 pixels to the right,
        // so the drag has to follow the global position. 350 + 2000 is held at 1000 - 300 = 700.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip), box.mapToGlobal(QPointF(grip) + QPointF(2000, 0)),
                         Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&box, &move);
        QCOMPARE(box.cardPosition(), QPoint(700, 260));
        QTest::mouseRelease(&box, Qt::LeftButton, {}, box.mapFromGlobal(move.globalPosition().toPoint()));
        page.resize(500, 700);
        // The fraction is 700 / 1000 = 0.7, and 0.7 * 500 = 350. The resize applies the fraction
        // alone; the drag limit would be 500 - 300 = 200.
        QCOMPARE(box.cardPosition(), QPoint(350, 260));
        // A press in a field selects text and moves nothing.
        QTest::mousePress(box.searchField(), Qt::LeftButton, {}, QPoint(5, 5));
        // The pointer travels 305 pixels to the left. If the card took this for a drag, it would
        // land at 350 - 305 = 45.
        QMouseEvent fieldMove(QEvent::MouseMove, QPointF(5, 5),
                              box.searchField()->mapToGlobal(QPointF(-300, 5)), Qt::LeftButton,
                              Qt::LeftButton, {});
        QCoreApplication::sendEvent(box.searchField(), &fieldMove);
        QTest::mouseRelease(box.searchField(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(box.cardPosition(), QPoint(350, 260));
    }

    // The excerpt's runs: never throws, whatever marks the chapter's own text holds.
    void splitRuns_data() {
        // QtTest stores a plain string literal streamed into a row as a QString, which matches
        // this column's type.
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("no marks") << "山中有龙" << Runs{normal("山中有龙")};
        QTest::newRow("one pair") << "山中⟦有龙⟧在此" << Runs{normal("山中"), marked("有龙"), normal("在此")};
        QTest::newRow("hit at the start") << "⟦龙⟧在此" << Runs{marked("龙"), normal("在此")};
        // A pair that ends the text leaves no empty run behind it.
        QTest::newRow("two pairs") << "a⟦b⟧c⟦d⟧" << Runs{normal("a"), marked("b"), normal("c"), marked("d")};
        QTest::newRow("unpaired open") << "a⟦b" << Runs{normal("a⟦b")};
        QTest::newRow("unpaired close") << "a⟧b" << Runs{normal("a⟧b")};
        QTest::newRow("close before open") << "a⟧b⟦c" << Runs{normal("a⟧b⟦c")};
        QTest::newRow("close before a pair") << "x⟧y⟦龙⟧z" << Runs{normal("x⟧y"), marked("龙"), normal("z")};
        // A closing mark pairs with the nearest opening mark before it, so the earlier ⟦ stays
        // part of the plain text.
        QTest::newRow("open inside the text before the hit")
            << "书名⟦上⟦龙⟧下" << Runs{normal("书名⟦上"), marked("龙"), normal("下")};
        // The first pair encloses nothing and yields no run. The remaining ⟧⟦ is in the wrong
        // order to form a pair and stays one plain run.
        QTest::newRow("marks only") << "⟦⟧⟧⟦" << Runs{normal("⟧⟦")};
        QTest::newRow("empty") << "" << Runs{};
    }
    void splitRuns() {
        QFETCH(QString, text);
        QTEST(HighlightedTextWidget::splitRuns(text), "runs");
    }

    // The panel: untouched it shows the notice; a word lists its results; a row click opens the
    // chapter and marks the row; clearing the field empties the list at once without the spin.
    void fullSearchPanel() {
        openWith(QStringLiteral("别的"));
        auto* logic = session->fullSearch();
        // A minimum of 200 ms gives the spin a span the test can observe, even when the search
        // itself is quick.
        BookFullSearchLogic::indicatorMinMs = 200;
        BookFullSearchWidget panel(logic, session->rightSidebar(), session->config());
        panel.resize(270, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.isEmptyNoticeShown());
        QVERIFY(panel.rows().isEmpty());

        commit(panel.searchField(), QStringLiteral("龙"));
        QVERIFY(panel.isSpinning());
        // One row per chapter, not per hit: s1 holds the word three times and still gives a single
        // row next to s3.
        QTRY_COMPARE(panel.rows().size(), 2);
        QVERIFY(!panel.isEmptyNoticeShown());
        QTRY_VERIFY(!panel.isSpinning());
        const auto* excerpt = panel.rows().first()->findChild<HighlightedTextWidget*>();
        QVERIFY(excerpt);
        // The excerpt marks the first hit. The two later ones in s1 stay in the plain run after
        // it.
        QCOMPARE(excerpt->runs(), (Runs{normal("一"), marked("龙"), normal("二龙三龙")}));

        // Taken before the click, to be compared with the same row once it is selected.
        const QImage before = panel.rows().first()->grab().toImage();
        tap(panel.rows().first());
        QTRY_COMPARE(logic->selectedChapterId(), std::optional<QString>("s1"));
        auto* pane = session->pane(QStringLiteral("1"));
        // The chapter is loaded asynchronously, so the pointer is tested first and the id is read
        // once there is a chapter.
        QTRY_VERIFY(pane->chapter() && QString(pane->chapter()->id) == QStringLiteral("s1"));
        // The click also hands the searched word to the find box and opens it, so the hits can be
        // stepped through in the chapter.
        QTRY_COMPARE(session->searchBox()->searchController()->text(), QStringLiteral("龙"));
        QVERIFY(session->searchBox()->isShow());
        // The selected row is tinted.
        QVERIFY(panel.rows().first()->grab().toImage() != before);

        panel.searchField()->clear();
        QVERIFY(panel.rows().isEmpty());
        QVERIFY(panel.isEmptyNoticeShown());
        QVERIFY(!panel.isSpinning());

        commit(panel.searchField(), QStringLiteral("没有的词"));
        // A search that finds nothing ends with the same notice as an untouched panel, so the end
        // of loading is awaited before looking.
        QTRY_VERIFY(!logic->isLoading());
        QVERIFY(panel.rows().isEmpty());
        QVERIFY(panel.isEmptyNoticeShown());
    }

    // The close button clears the search and closes the panel.
    void fullSearchPanelClose() {
        openWith(QStringLiteral("别的"));
        auto* logic = session->fullSearch();
        auto* side = session->rightSidebar();
        logic->switchFullSearchPanel();
        QCOMPARE(side->currentPanelType(), FeaturePanelType::fullSearch);
        // The test builds this panel itself instead of letting the sidebar do it. Both share the
        // sidebar logic, which is where the close button's effect is read.
        BookFullSearchWidget panel(logic, session->rightSidebar(), session->config());
        panel.show();
        commit(panel.searchField(), QStringLiteral("龙"));
        // Results must be there before the close, or the empty list afterwards would prove
        // nothing.
        QTRY_COMPARE(panel.rows().size(), 2);
        tap(panel.closeButton());
        QCOMPARE(side->currentPanelType(), FeaturePanelType::none);
        QVERIFY(logic->searchResultList().isEmpty());
        QVERIFY(panel.searchField()->text().isEmpty());
    }
    // The editor page puts the find box over the whole page, builds the search panel in the right
    // sidebar and opens the sensitive-word dialog from the toolbar.
    void pageWiring() {
        FakeHotKeyFacility facility;
        // The singleton keeps a pointer to a local object, so it has to be detached again before
        // this function ends.
        HotKeyUtil::instance().setFacility(&facility);
        OverlaySettings::init();
        // Without animation the dialog can be counted right after the click that opens it.
        OverlaySettings::current().animationMs = 0;
        OverlayHost host;
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        // The page sets up its own logics, so this test leaves the session member empty and looks
        // them up in the registry.
        auto* page = new BookEditorPage(std::any(book), std::make_shared<StudioEditorPresenter>(&host));
        host.setContent(page);
        host.resize(1200, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto* editor = registry.find<BookEditorLogic>();
        // The lookup ran once, so a missing logic makes the wait time out and the test fail
        // instead of dereferencing null.
        QVERIFY(QTest::qWaitFor([&] { return editor && editor->isReady(); }));
        auto* pane = registry.find<EditorBodyTabLogic>(QStringLiteral("1"));
        awaitTask(pane->updateEditChapterInfo(QStringLiteral("s1"), true));
        auto* bar = page->findChild<EditorTopBarWidget*>();
        auto* box = page->findChild<EditorSearchBoxWidget*>();
        QVERIFY(bar && box);
        QVERIFY(box->isHidden());

        tap(bar->button(EditorTopBarWidget::findReplace));
        QVERIFY(box->isVisible());
        // Worked out from the page's actual size, since the host decides how large the page
        // becomes.
        QCOMPARE(box->cardPosition(), QPoint((page->width() - 300) / 2, (page->height() - 180) / 2));
        // Above every other child of the page.
        QCOMPARE(page->children().last(), box);

        tap(bar->button(EditorTopBarWidget::fullSearch));
        auto* panel = page->findChild<BookFullSearchWidget*>();
        QVERIFY(panel);
        QCOMPARE(panel->parentWidget()->width(), 270);
        QTRY_VERIFY(panel->searchField()->hasFocus());
        // The same button closes the panel again. Deferred deletions are flushed because a widget
        // released with deleteLater would still be found among the page's children.
        tap(bar->button(EditorTopBarWidget::fullSearch));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page->findChild<BookFullSearchWidget*>());

        tap(bar->button(EditorTopBarWidget::sensitive));
        QCOMPARE(host.dialogCount(), 1);
        QVERIFY(qobject_cast<EditorDetectSensitiveContent*>(host.topDialogContent()));

        // Deleted by hand while the host and the hot key facility, both locals, still exist. The
        // facility is detached after that, so the page never runs without one.
        delete page;
        HotKeyUtil::instance().setFacility(nullptr);
    }
};

QUILL_TEST_MAIN(TestEditorSearchViews)
#include "tst_editor_search_views.moc"
