/*
 * Exercises the editor window's toolbar, status bar, side panel and lock-target check against a
 * real EditorSession. A widget test calls start() to build the session, makes a bar or sidebar
 * from the parts of that session, taps its buttons, then looks at the session's logics or at what
 * the recording presenter and the journal took down. The chapters c1 and c2 are stored once and
 * shared by all tests, so a test that rewrites them has to put their text back. Session, config
 * logic and recordings are made anew for each test. Loads and many repaints finish in the event
 * loop, hence the awaited tasks and the retrying checks.
 */
#include "appearance/theme_util.h"
#include "base/clock.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/lock_app_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/editor_band_label.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "pages/book/widgets/editor_bottom_bar_widget.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "pages/book/widgets/right_sidebar_widget.h"
#include "services/hotkeys/hot_key_util.h"
#include "services/sync/sync_util.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/fake_hot_key_facility.h"
#include "support/log_capture.h"
#include "support/recording_editor_presenter.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/sync_handle_widget.h"
#include "widget/themed_label.h"
#include "widget/window_title_bar.h"

#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
ChapterEntity chapter(const QString& id, const QString& content) {
    ChapterEntity c;
    c.id = id;
    c.bookId = QStringLiteral("b1");
    c.title = id;
    c.content = content;
    c.wordCount = content.size();
    c.sort = 1;
    return c;
}

// Sends the click straight to the given widget at its own centre, so it also works on a bar that
// was never shown, as in settingsButtons().
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
} // namespace

class TestEditorBars : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The process-wide registry. init() puts a config logic into it, the tests fetch that same
    // object with find() to change a setting, and cleanup() empties it.
    ControllerRegistry& registry = ControllerRegistry::instance();
    FakeHotKeyFacility facility;
    // The session and some of the bars hold a pointer to this object. It is declared before the
    // session, so it is destroyed after it.
    RecordingEditorPresenter presenter;
    std::unique_ptr<EditorSession> session;
    // Gains one "back" whenever the window port is asked to leave the editor, so its length tells
    // whether a tap on the back button got through.
    QStringList journal;

    // Asks the session for the pane at every call, so it may be used only after start().
    EditorBodyTabLogic* left() { return session->pane(EditorBodyTabManagerLogic::leftTag); }
    // Opens the session on a book that has just an id and a name and is not written to the
    // database here. A test that needs a stored row, for its phrases or for a rename, creates it
    // before calling this. The wait lets the book editor become ready before anything is read from
    // it.
    void start() {
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        session = std::make_unique<EditorSession>(book, &presenter);
        QVERIFY(QTest::qWaitFor([this] { return session->bookEditor()->isReady(); }));
    }

private Q_SLOTS:
    // Runs once, before the first test: opens the settings in the temporary directory, puts the
    // fake in place of the hot key facility and stores the two chapters that the later tests open
    // by id.
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        HotKeyUtil::instance().setFacility(&facility);
        for (auto c : {chapter("c1", "　　一二三"), chapter("c2", "　　四五六")})
            awaitTask(TBChapter().createChapter(c));
    }
    void init() {
        registry.put(new EditorConfigLogic, {}, true);
        journal.clear();
        // Assigned over rather than replaced, so the recordings start empty while the object's
        // address stays the same.
        presenter = RecordingEditorPresenter();
        EditorWindowPort port;
        port.back = [this] { journal << "back"; };
        BookEditorLogic::setWindowPort(port);
    }
    // The session goes first, while the registry it was used with is still filled. Sending the
    // deferred deletions by hand then carries out what was queued with deleteLater(), so these
    // objects do not live on into the next test.
    void cleanup() {
        session.reset();
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The pane buttons follow the active pane: grey without a chapter (find and proofreading then
    // inert), undo enabled once the pane has something to undo.
    void paneDependentSlots() {
        start();
        EditorTopBarWidget bar(EditorPageParts::topBar(*session));
        // The slots that work on the active pane. Full search is left out: it must keep its normal
        // look even with no chapter open, which is checked separately below.
        const QList<EditorTopBarWidget::Slot> paneSlots{
            EditorTopBarWidget::undo,    EditorTopBarWidget::redo,
            EditorTopBarWidget::format,  EditorTopBarWidget::findReplace,
            EditorTopBarWidget::history, EditorTopBarWidget::smartCorrection};
        // A colour set in the look is what marks a button as grey; a button in its normal state
        // leaves it empty. The slot number is printed on failure, as the loop would otherwise not
        // tell which button was wrong.
        for (auto slot : paneSlots)
            QVERIFY2(bar.button(slot)->look().color.has_value(), qPrintable(QString::number(slot)));
        QVERIFY(!bar.button(EditorTopBarWidget::findReplace)->hasAction());
        QVERIFY(!bar.button(EditorTopBarWidget::smartCorrection)->hasAction());
        QVERIFY(!bar.button(EditorTopBarWidget::fullSearch)->look().color.has_value());

        // Loading a chapter makes format, find and proofreading usable, but undo stays grey, since
        // a freshly loaded text has no edit to take back.
        awaitTask(left()->updateEditChapterInfo(QStringLiteral("c1")));
        bar.refresh();
        QVERIFY(bar.button(EditorTopBarWidget::undo)->look().color.has_value()); // nothing to undo yet
        QVERIFY(!bar.button(EditorTopBarWidget::format)->look().color.has_value());
        QVERIFY(bar.button(EditorTopBarWidget::findReplace)->hasAction());
        left()->insertTextAtCurrentCursor(QStringLiteral("字"));
        // The first insertion has no effect when the pane has no caret, which shows as undo still
        // being impossible. The caret is then put at the start so that the second insertion is
        // sure to leave an undo step.
        if (!left()->isCanUndo()) // no caret yet: place one and insert again
            left()->contentController()->setSelection({0, 0});
        left()->insertTextAtCurrentCursor(QStringLiteral("字"));
        // The bar follows once the window has painted the text.
        QTRY_VERIFY(!bar.button(EditorTopBarWidget::undo)->look().color.has_value());
    }

    // The phrase row: a click inserts the phrase at the caret, or only toasts without one; the
    // manage button hands the manager the open book and a way to re-read its phrases.
    void quickInputRow() {
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        // The phrases are kept with the book's row, so the row and its list have to exist before
        // start() for the session to find them.
        awaitTask(TBBook().createBook(book));
        awaitTask(TBBook().updateBookQuickInputList(QStringLiteral("b1"), {"甲", "乙"}));
        start();
        // The phrase list can arrive after the editor reports ready, so it is waited for; building
        // the bar earlier could give it a row with no cells.
        QTRY_COMPARE(session->bookEditor()->quickInputList(), QStringList({"甲", "乙"}));
        registry.find<EditorConfigLogic>()->setIsShowQuickInput(true);
        RecordingHud hud;
        EditorBottomBarWidget bar(EditorPageParts::bottomBar(*session), &presenter);
        bar.refresh();
        QCOMPARE(bar.phraseCells().size(), 2);
        {
            // The phrase cells are buttons without an icon: drawing them reads no asset.
            LogCapture log;
            bar.resize(800, 44);
            bar.grab();
            QCOMPARE(log.count(QStringLiteral("Cannot read file")), 0);
        }
        // After a theme switch, there and back, the row behind the phrases is the bar's new ground,
        // not a strip of the old one.
        for (int round = 0; round < 2; ++round) {
            // Two switches lead to the other theme and back, so both directions are checked and
            // the tests that follow find the theme they would have had.
            awaitTask(ThemeUtil::switchThemeMode());
            const QImage image = bar.grab().toImage();
            // Picks a height 22 pixels below the top of the manage button, then compares two
            // points at that height: x = 400 in the phrase row and, with the bar 800 wide, x = 797
            // near its right edge. A strip left in the old theme's colour would make them differ.
            const int y = bar.quickInputManageButton()->mapTo(&bar, QPoint(0, 0)).y() + 22;
            QCOMPARE(image.pixelColor(400, y), image.pixelColor(bar.width() - 3, y));
        }
        awaitTask(left()->updateEditChapterInfo(QStringLiteral("c1")));
        // Taken from the pane rather than written out, so the checks below hold whatever the
        // chapter's text is at this point.
        const QString before = left()->contentController()->text();
        // A selection of -1 stands for no caret. The tap must then leave the text as it was and
        // raise the toast.
        left()->contentController()->setSelection({-1, -1});
        tap(bar.phraseCells()[1]);
        QCOMPARE(hud.toasts, QStringList{EditorBottomBarWidget::invalidCaretToast});
        QCOMPARE(left()->contentController()->text(), before);
        left()->contentController()->setSelection({2, 2});
        tap(bar.phraseCells()[1]);
        QCOMPARE(left()->contentController()->text(), before.left(2) + QStringLiteral("乙") + before.mid(2));
        QCOMPARE(hud.toasts.size(), 1);

        tap(bar.quickInputManageButton());
        QCOMPARE(presenter.quickInputBooks, QStringList{QStringLiteral("b1")});
        QVERIFY(presenter.onPhrasesChanged);
        // The list is changed in the database behind the session's back, so the new phrase can
        // reach it only by the callback that was handed to the manager.
        awaitTask(TBBook().updateBookQuickInputList(QStringLiteral("b1"), {"丙"}));
        presenter.onPhrasesChanged();
        QTRY_COMPARE(session->bookEditor()->quickInputList(), QStringList{"丙"});
        bar.refresh();
        QCOMPARE(bar.phraseCells().size(), 1);

        // The add button asks through the presenter; the phrase answered is stored with the book's.
        QWidget* add = nullptr;
        // The add button is found by its accessible name, so changing that text in the bar means
        // changing it here as well.
        for (QWidget* w : bar.findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("添加快捷输入"))
                add = w;
        QVERIFY(add);
        tap(add);
        QCOMPARE(presenter.quickInputPhraseAsks.size(), 1);
        // The presenter has only recorded the question; calling the stored function plays the
        // user's answer. The new phrase must come after the one already there.
        presenter.quickInputPhraseAsks.first()(QStringLiteral("丁"));
        QTRY_COMPARE(session->bookEditor()->quickInputList(), QStringList({"丙", "丁"}));
    }

    // Lock mode, asked for through the presenter: back then shows the alert through it and stays,
    // the lock button is inert, its label red. The random names open through it too.
    void lockedToolbar() {
        FakeWindowPort window;
        start();
        EditorTopBarWidget bar(EditorPageParts::topBar(*session), &presenter);
        tap(bar.button(EditorTopBarWidget::randomName));
        QCOMPARE(presenter.randomNames, 1);
        // Without a lock the tap reaches the window port and leaves one entry. The same tap after
        // locking must leave the journal at that one entry and raise an alert instead.
        tap(bar.button(EditorTopBarWidget::back));
        QCOMPARE(journal, QStringList{"back"});
        tap(bar.button(EditorTopBarWidget::lock));
        QCOMPARE(presenter.lockStarts.size(), 1);
        // Answers the lock dialog with a target of 30 words. That starts kiosk mode, and the lock
        // button's label changes to the target, "30字".
        presenter.lockStarts.first()({LockAppType::wordCount, 30});
        QVERIFY(session->topBar()->isKioskMode());
        QCOMPARE(bar.button(EditorTopBarWidget::lock)->look().label, QStringLiteral("30字"));
        QCOMPARE(bar.button(EditorTopBarWidget::lock)->look().labelColor,
                 std::optional<QColor>(QColor::fromRgba(ThemeUtil::redAccentColor)));
        tap(bar.button(EditorTopBarWidget::back));
        QCOMPARE(journal, QStringList{"back"});
        QCOMPARE(presenter.alertTexts(), QStringList{EditorTopBarWidget::lockAlert});
        QVERIFY(presenter.alerts.first().hideCancel);
        // A second tap while locked must not ask for a new target, so the number of recorded asks
        // stays at 1 and the lock holds.
        tap(bar.button(EditorTopBarWidget::lock));
        QCOMPARE(presenter.lockStarts.size(), 1);
        QVERIFY(session->topBar()->isKioskMode());
    }

    // The caption shows the book's name as it is now (a rename through the catalogue reaches it)
    // and maximises and restores the window by its button and by a double click.
    void captionFollowsTheBook() {
        // Another test may have left a row for b1, so it is removed first; the rename below then
        // starts from a book known to be called "书".
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM book WHERE id = 'b1'")));
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
        start();
        EditorTopBarWidget bar(EditorPageParts::topBar(*session));
        bar.resize(1000, 100);
        // The caption's visibility is checked below, and a child counts as visible only when its
        // window is shown, so the bar has to be on screen first.
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        WindowTitleBar* caption = bar.caption();
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->title(), QStringLiteral("《书》"));

        book.name = QStringLiteral("新书名");
        awaitTask(TBBook().updateBook(book));
        // Changing the row alone does not tell the open session. This has it read the book again,
        // and the caption follows some time later, hence the retrying check.
        session->bookMenu()->updateBookInfo();
        QTRY_COMPARE(caption->title(), QStringLiteral("《新书名》"));
        FakeWindowPort window;
        // During a lock the caption is hidden and a separate label carries the book's name, which
        // has to be the renamed one. The lock is lifted again before the caption's own button and
        // double clicks are tried.
        session->topBar()->startLock({LockAppType::wordCount, 30});
        QVERIFY(!caption->isVisible());
        QCOMPARE(bar.lockedTitle()->text(), QStringLiteral("《新书名》"));
        session->topBar()->unlock();

        auto* maximise = caption->findChild<QWidget*>(QStringLiteral("captionMaximise"));
        QVERIFY(maximise);
        tap(maximise);
        QVERIFY(bar.isMaximized());
        tap(maximise);
        QVERIFY(!bar.isMaximized());
        QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(20, caption->height() / 2));
        QVERIFY(bar.isMaximized());
        QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(20, caption->height() / 2));
        QVERIFY(!bar.isMaximized());
    }

    // The history, sensitive-word and sync buttons open their dialogs through the presenter they
    // were given: the history only for a pane with a chapter, the sync button's list only while
    // chapters are in conflict.
    void toolbarOpensThroughPresenter() {
        start();
        EditorTopBarWidget bar(EditorPageParts::topBar(*session), &presenter);
        bar.resize(1000, 100);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // No chapter is open yet, so this tap must not reach the presenter; the same tap after the
        // load must.
        tap(bar.button(EditorTopBarWidget::history));
        QCOMPARE(presenter.chapterHistories, 0);
        awaitTask(left()->updateEditChapterInfo(QStringLiteral("c1")));
        tap(bar.button(EditorTopBarWidget::history));
        QCOMPARE(presenter.chapterHistories, 1);
        tap(bar.button(EditorTopBarWidget::sensitive));
        QCOMPARE(presenter.sensitiveChecks, 1);
        QCOMPARE(presenter.conflictLists, 0);
        SyncUtil::instance().setIsExistsConflict(true);
        // The conflict flag belongs to a process-wide object. The guard clears it even when a
        // failed check returns early, so later tests do not start in conflict.
        const auto noConflict = qScopeGuard([] { SyncUtil::instance().setIsExistsConflict(false); });
        tap(bar.syncButton());
        QCOMPARE(presenter.conflictLists, 1);
    }

    // Settings buttons toggle their panel and show it selected.
    void settingsButtons() {
        start();
        EditorTopBarWidget bar(EditorPageParts::topBar(*session));
        tap(bar.button(EditorTopBarWidget::font));
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::settingFont);
        QVERIFY(bar.button(EditorTopBarWidget::font)->look().selected);
        // Tapping another settings button swaps the panel in one step and moves the selected look
        // with it. Tapping the button of the open panel closes it, leaving the type none.
        tap(bar.button(EditorTopBarWidget::formatSet));
        QVERIFY(!bar.button(EditorTopBarWidget::font)->look().selected);
        QVERIFY(bar.button(EditorTopBarWidget::formatSet)->look().selected);
        tap(bar.button(EditorTopBarWidget::formatSet));
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::none);
    }

    // The catalogue button collapses and restores the catalogue with its width, selected while shown.
    void catalogueButton() {
        start();
        EditorTopBarWidget bar(EditorPageParts::topBar(*session));
        auto* menu = session->bookMenu();
        QVERIFY(bar.button(EditorTopBarWidget::catalogue)->look().selected);
        // Read before collapsing, because the width is reported as 0 while the catalogue is
        // collapsed; the second tap must bring back exactly this value.
        const double width = menu->sidebarWidth();
        tap(bar.button(EditorTopBarWidget::catalogue));
        QVERIFY(menu->isCollapsed());
        QCOMPARE(menu->sidebarWidth(), 0.0);
        QVERIFY(!bar.button(EditorTopBarWidget::catalogue)->look().selected);
        tap(bar.button(EditorTopBarWidget::catalogue));
        QVERIFY(!menu->isCollapsed());
        QCOMPARE(menu->sidebarWidth(), width);
        QVERIFY(bar.button(EditorTopBarWidget::catalogue)->look().selected);
    }

    // A synced chapter open in a pane is reloaded into it; others change nothing.
    void syncCallback_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("leftReloaded");
        QTest::addColumn<bool>("rightReloaded");
        // The ids are those named in the sync event. The test opens c1 on the left and c2 on the
        // right, while c9 is open in neither pane and so must reload nothing.
        QTest::newRow("both") << QStringList{"c1", "c2"} << true << true;
        QTest::newRow("right only") << QStringList{"c2"} << false << true;
        QTest::newRow("neither") << QStringList{"c9"} << false << false;
    }
    void syncCallback() {
        start();
        session->tabManager()->openDoubleTab();
        auto* right = session->pane(EditorBodyTabManagerLogic::rightTag);
        awaitTask(left()->updateEditChapterInfo(QStringLiteral("c1")));
        awaitTask(right->updateEditChapterInfo(QStringLiteral("c2")));
        // Both rows are rewritten by plain SQL, past the panes, in every case. A pane showing
        // "synced" has therefore read its chapter again, and one still showing its old text was
        // left alone.
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("UPDATE book_chapter SET content = 'synced' WHERE id IN ('c1','c2')")));
        SyncStateUpdateEvent event;
        event.status = SyncStatus::syncing;
        event.category = SyncDataCategory::chapter;
        QFETCH(QStringList, ids);
        event.ids = ids;
        session->topBar()->onSyncCallback(event);
        // A reload reads its chapter again: back once the reads queued now have come back.
        quill_test::settleDatabase(2);
        QFETCH(bool, leftReloaded);
        QFETCH(bool, rightReloaded);
        QCOMPARE(left()->contentController()->text() == QStringLiteral("synced"), leftReloaded);
        QCOMPARE(right->contentController()->text() == QStringLiteral("synced"), rightReloaded);
        // Puts back the text from initTestCase(), since later tests open these chapters too:
        // statusBar() expects 5 characters in c2, and "synced" would give 6.
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("UPDATE book_chapter SET content = '　　一二三' WHERE id = 'c1'")));
        awaitTask(TBBase().rawUpdate(
            QStringLiteral("UPDATE book_chapter SET content = '　　四五六' WHERE id = 'c2'")));
    }

    // Without a chapter the figures go and the clock stays; with one they show the session.
    void statusBar() {
        start();
        EditorBottomBarWidget bar(EditorPageParts::bottomBar(*session), &presenter);
        bar.resize(1000, 45);
        session->bottomBar()->onReady();
        QVERIFY(!bar.hasFigures());
        QVERIFY(!bar.clockText().isEmpty());
        awaitTask(left()->updateEditChapterInfo(QStringLiteral("c2")));
        session->bottomBar()->refresh();
        QVERIFY(bar.hasFigures());
        // The 5 is made up of two indent spaces and three characters, so the indent counts towards
        // the chapter's figure.
        QVERIFY2(bar.figuresText().endsWith(QStringLiteral("本章字数: 5")), qPrintable(bar.figuresText()));
        // A second's step is shown once the event loop comes back, after a paint that is due.
        {
            // Sets the time by hand until the end of this block. One step of 1000 ms from 08:59:59
            // carries over seconds, minutes and hour to 09:00:00. Directly after tick() the old
            // text must still stand, as the label is updated later from the event loop.
            ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(8, 59, 59)));
            session->bottomBar()->tick();
            QVERIFY(!bar.clockText().contains(QStringLiteral("08:59:59")));
            QTRY_VERIFY2(bar.clockText().endsWith(QStringLiteral("08:59:59")), qPrintable(bar.clockText()));
            clock.advance(1000);
            session->bottomBar()->tick();
            QTRY_VERIFY2(bar.clockText().endsWith(QStringLiteral("09:00:00")), qPrintable(bar.clockText()));
        }
        auto* config = registry.find<EditorConfigLogic>();
        config->setIsHideBottomToolBar(true);
        QVERIFY(bar.isHidden());
        config->setIsHideBottomToolBar(false);
    }

    // The figures and the clock draw their text exactly as a label with their font and colour
    // does, counts and Chinese alike, also after a new text repainted only what changed; on a
    // page of one plain colour they paint the band's colour themselves (so that a new count
    // repaints them alone), over a picture they let it show through.
    void statusLinesDrawnAsLabels() {
        start();
        EditorBottomBarWidget bar(EditorPageParts::bottomBar(*session), &presenter);
        bar.resize(1000, 45);
        bar.show();
        session->bottomBar()->onReady();
        awaitTask(left()->updateEditChapterInfo(QStringLiteral("c2")));
        session->bottomBar()->refresh();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        EditorBandLabel* figures = nullptr;
        EditorBandLabel* clock = nullptr;
        // The two labels are told apart by the text they show at this moment, so this has to come
        // after the refresh and before any new text is set.
        for (auto* label : bar.findChildren<EditorBandLabel*>()) {
            if (label->text() == bar.shownFiguresText())
                figures = label;
            else if (label->text() == bar.clockText())
                clock = label;
        }
        QVERIFY(figures && clock);
        auto* config = registry.find<EditorConfigLogic>();
        // Has a value only when the page is one plain colour. The comparison images are filled
        // with it, so it must be there before they are drawn.
        const std::optional<QColor> ground = EditorBars::bandGround(config);
        QVERIFY(ground);
        QVERIFY(figures->testAttribute(Qt::WA_OpaquePaintEvent));
        // Renders a widget onto an image already filled with the band's colour, leaving out the
        // widget's own window background. A transparent QLabel and a label that paints the ground
        // itself can then be compared pixel by pixel.
        const auto drawn = [&](QWidget* widget) {
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(*ground);
            widget->render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        // What the window shows of a widget, once the paints asked for are done.
        const auto onScreen = [](QWidget* widget) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
            return widget->screen()
                ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const QString sheet = QStringLiteral("font-size:12px;color:%1;background:transparent;")
                                  .arg(ThemeUtil::titleColor().name(QColor::HexArgb));
        // The second and third texts differ in a few digits, 1209 to 1210 and 3600 to 3599, so
        // that most of the line can stay as painted. The others bring in a currency sign, an
        // ellipsis and the clock's text.
        for (const QString& text :
             {figures->text(), QStringLiteral("码字: 1209字 | 速度: 3600字/时 | 本章字数: 88/50012"),
              QStringLiteral("码字: 1210字 | 速度: 3599字/时 | 本章字数: 88/50013"),
              QStringLiteral("稿费: ￥12.50 | 时长: 01:02:03 | 本章字数: 7…"), clock->text()}) {
            figures->setText(text);
            QLabel plain(text);
            plain.setStyleSheet(sheet);
            // The same size gives the text the same place in both images, and polishing applies
            // the style sheet before the label is drawn.
            plain.resize(figures->size());
            plain.ensurePolished();
            const QImage expected = drawn(&plain);
            QCOMPARE(drawn(figures), expected);
            QCOMPARE(onScreen(figures), expected);
        }

        // With a picture behind the band, the labels no longer fill their whole area. The opaque
        // attribute promises Qt that they do, so it has to be off.
        config->setBgType(1);
        session->bottomBar()->refresh();
        QVERIFY(!figures->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(!clock->testAttribute(Qt::WA_OpaquePaintEvent));
        config->setBgType(0);
    }

    // Dragging the wide panels clamps to 270..400; settings panels have no strip.
    void sidebarDrag_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dx");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<int>("width");
        // A negative dx is a drag to the left, which widens the panel. From 270, a drag of -200
        // would give 470 and stops at 400, while one of 100 would give 170 and stays at 270.
        QTest::newRow("widen past the limit")
            << int(FeaturePanelType::smartCorrection) << -200 << true << 400;
        QTest::newRow("narrow past the limit")
            << int(FeaturePanelType::smartCorrection) << 100 << true << 270;
        // Within the limits the drag counts in full: 270 plus 50 gives 320. The settings panel
        // below stays at its 250 whatever the drag.
        QTest::newRow("widen a little") << int(FeaturePanelType::fullSearch) << -50 << true << 320;
        QTest::newRow("settings") << int(FeaturePanelType::settingFont) << -50 << false << 250;
    }
    void sidebarDrag() {
        QFETCH(int, type);
        QFETCH(int, dx);
        start();
        RightSidebarWidget side(EditorPageParts::sidebar(*session));
        session->rightSidebar()->togglePanel(FeaturePanelType(type));
        QTEST(!side.dragStrip()->isHidden(), "strip");
        // Called directly instead of through mouse events on the strip, so the settings panel,
        // which shows no strip, is tested for keeping its width as well.
        side.dragBy(dx);
        QTEST(side.width(), "width");
    }

    // An empty toast means the target is accepted. The rows sit on both sides of the limits: 1 and
    // 20000 words pass, 0 and 20001 do not; 360 passes as a time, 0 and 361 do not.
    void lockValidation_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        const int words = int(LockAppType::wordCount);
        const int time = int(LockAppType::time);
        // Text that gives no int, whether empty or too long, gets the message for an invalid
        // target; the range messages are for numbers that could be read.
        QTest::newRow("empty") << words << "" << LockAppDialog::invalidTarget;
        QTest::newRow("too large for an int")
            << time << "99999999999999999999" << LockAppDialog::invalidTarget;
        QTest::newRow("words 0") << words << "0" << LockAppDialog::wordRange;
        QTest::newRow("words 1") << words << "1"
                                 << "";
        QTest::newRow("words 20000") << words << "20000"
                                     << "";
        QTest::newRow("words 20001") << words << "20001" << LockAppDialog::wordRange;
        QTest::newRow("time 0") << time << "0" << LockAppDialog::timeRange;
        QTest::newRow("time 360") << time << "360"
                                  << "";
        QTest::newRow("time 361") << time << "361" << LockAppDialog::timeRange;
        // 500 would pass as a word count, so this row shows that the limit is chosen by the lock's
        // type.
        QTest::newRow("500 checked as time") << time << "500" << LockAppDialog::timeRange;
    }
    void lockValidation() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        // The result holds either the accepted model or the message to show. For an accepted
        // target, both the number and the type must come through unchanged.
        const auto result = LockAppDialog::validate(LockAppType(type), text);
        if (toast.isEmpty()) {
            QVERIFY(std::holds_alternative<LockAppModel>(result));
            QCOMPARE(std::get<LockAppModel>(result).target, text.toInt());
            QCOMPARE(int(std::get<LockAppModel>(result).type), type);
        } else {
            QCOMPARE(std::get<QString>(result), toast);
        }
    }
};

// The test class with its Q_OBJECT is defined in this source file, so the moc output has to be
// included after it.
QUILL_TEST_MAIN(TestEditorBars)
#include "tst_editor_bars.moc"
