/*
 * Tests the catalogue beside the editor: how its rows are built, measured and scrolled to, which
 * pane opens a clicked chapter, and how chapters, volumes and outline entries are created,
 * imported, formatted, retyped, renamed and deleted. The row, scroll and title rules are checked
 * as plain functions on books in memory. The other tests store rows, start an EditorSession, call
 * its menu logic and compare the reloaded tree with the table. One book row lasts for the whole
 * run, while chapters and volumes are wiped before each test. Settings, triggers and the file
 * picker also outlast a test, so whoever changes them must restore them.
 */
#include "base/string_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "platform/file_picker.h"
#include "services/book_io/book_ie_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
// Nothing is stored here. Tests that need a row copy the entity out with *chapter(...), change it
// and pass it to createChapter. A missing title falls back to the id, and the volume id stays
// empty, which makes the chapter loose.
ChapterPtr chapter(const QString& id, qint64 sort = 1, const QString& title = {}) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = id;
    c->bookId = QStringLiteral("b1");
    c->title = title.isEmpty() ? id : title;
    c->sort = sort;
    return c;
}

// Builds a volume in memory with its chapters in the order given; they all get sort 1. A volume
// copied from here into the table brings no chapter rows with it.
VolumePtr volume(const QString& id, const QStringList& chapters, bool expanded) {
    auto v = std::make_shared<VolumeEntity>();
    v->id = id;
    v->bookId = QStringLiteral("b1");
    v->title = id;
    v->isExpanded = expanded;
    for (const auto& c : chapters)
        v->chapterList << chapter(c);
    return v;
}

// No recent chapter is set, so a session started on this book opens no chapter by itself and both
// panes begin empty.
BookEntity makeBook() {
    BookEntity b;
    b.id = QStringLiteral("b1");
    b.name = QStringLiteral("书");
    return b;
}

// A row list as text: V:id, C:id, N (new chapter), L:n (caption).
QStringList describe(const QList<CatalogueRow>& rows) {
    // Turning rows into short strings lets one list comparison check both their order and their
    // kinds, and a failure prints something readable.
    QStringList out;
    for (const auto& r : rows) {
        // Each kind reads only the field that belongs to it: a volume row its volume, a chapter
        // row its chapter, a caption its count of loose chapters.
        switch (r.kind) {
        case CatalogueRow::Kind::volume:
            out << "V:" + r.volume->id;
            break;
        case CatalogueRow::Kind::chapter:
            out << "C:" + r.chapter->id;
            break;
        case CatalogueRow::Kind::newChapter:
            out << QStringLiteral("N");
            break;
        case CatalogueRow::Kind::caption:
            out << "L:" + QString::number(r.looseCount);
            break;
        }
    }
    return out;
}
} // namespace

// The tests share the book row b1 and the settings store. The port installed at the start writes
// to toasts and backs, which init sets back to empty.
class TestBookMenuLogic : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();
    QStringList toasts;
    int backs = 0;

    // Rows stored before this call are part of the session's first load; rows written straight to
    // the tables later need a getBook to show up in the tree.
    std::unique_ptr<EditorSession> startSession() {
        // The result of the wait is dropped, so a load that never finishes shows up as a failure
        // in the calling test's own checks.
        auto session = std::make_unique<EditorSession>(makeBook());
        (void)QTest::qWaitFor([&] { return session->bookEditor()->isReady(); });
        return session;
    }

private Q_SLOTS:
    // The book is created once and not again in init, so a test that trashes it has to restore it.
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        BookEntity book = makeBook();
        awaitTask(TBBook().createBook(book));
        EditorWindowPort port;
        port.toast = [this](const QString& t) { toasts << t; };
        port.back = [this] { ++backs; };
        BookEditorLogic::setWindowPort(port);
    }
    void init() {
        // Deletes the rows for good, trashed ones included, so sorts and row counts start from
        // nothing. A table name cannot be bound as an SQL value, hence the joined string.
        for (const char* table : {"book_chapter", "book_volume"})
            awaitTask(TBBase().rawDelete(QString("DELETE FROM ") + table));
        // Sessions need a config logic in the registry, and cleanup has removed the last one.
        registry.put(new EditorConfigLogic, {}, true);
        toasts.clear();
        backs = 0;
    }
    void cleanup() {
        registry.reset();
        // Carries out pending deleteLater calls now, before the next test fills the registry
        // again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Row order and the offset of a chapter row, from the same heights the view uses.
    void rowsAndOffsets_data() {
        // An offset is the sum of the heights above the target row: 50 for a volume, chapter or
        // new-chapter row and 22 for the caption. An offset of -1 stands for a target that has no
        // row.
        QTest::addColumn<bool>("withVolumes");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("offset");

        QTest::newRow("no volumes, no caption")
            << false << true << false << QStringList{"C:a", "C:b", "N"} << "b" << 50.0;
        // Six rows of 50 and the caption stand above "a", which gives 322. The empty volume v2
        // still has its own new-chapter row.
        QTest::newRow("asc expanded")
            << true << true << false
            << QStringList{"V:v1", "C:x", "C:y", "N", "V:v2", "N", "L:2", "C:a", "C:b", "N"} << "a"
            << 50.0 * 6 + 22;
        // Descending order turns round the volumes and the chapters inside them, but the loose
        // chapters stay last. Above "y" are v2, its N, v1 and its N: 4 times 50 is 200.
        QTest::newRow("desc expanded: new row under the header")
            << true << true << true
            << QStringList{"V:v2", "N", "V:v1", "N", "C:y", "C:x", "L:2", "N", "C:b", "C:a"} << "y" << 200.0;
        // A collapsed volume loses its new-chapter row as well as its chapters, so "x" cannot be
        // found.
        QTest::newRow("collapsed volume hides its chapters")
            << true << false << false << QStringList{"V:v1", "V:v2", "L:2", "C:a", "C:b", "N"} << "x" << -1.0;
        // Above "a" are v2, v1, the caption, N and "b": four rows of 50 and one of 22, so 222.
        QTest::newRow("collapsed, loose chapter counts the caption")
            << true << false << true << QStringList{"V:v2", "V:v1", "L:2", "N", "C:b", "C:a"} << "a"
            << 50.0 * 4 + 22;
    }
    void rowsAndOffsets() {
        QFETCH(bool, withVolumes);
        QFETCH(bool, expanded);
        QFETCH(bool, desc);
        QFETCH(QString, target);
        QFETCH(double, offset);
        BookEntity book = makeBook();
        book.chapterList = {chapter("a"), chapter("b")};
        // v2 has no chapters, which covers the empty volume; without volumes the list stays free
        // of a caption.
        if (withVolumes)
            book.volumeList = {volume("v1", {"x", "y"}, expanded), volume("v2", {}, expanded)};
        const auto rows = buildCatalogueRows(book, desc);
        QTEST(describe(rows), "rows");
        // A target without a row yields no value, which -1 stands for, as no real offset is
        // negative.
        QCOMPARE(catalogueRowOffset(rows, target).value_or(-1), offset);
    }

    // The viewport is 400 high, the furthest scroll position is 1000 and a row is 50 high. The
    // target is the offset less half the viewport, kept within 0 and 1000.
    void scrollTarget_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("target"); // -1: no move
        QTest::newRow("fully visible") << 100.0 << 0.0 << -1.0;
        // The row ends at 350 + 50 = 400, exactly on the lower edge, and still counts as visible.
        QTest::newRow("bottom edge visible") << 350.0 << 0.0 << -1.0;
        // The row would end at 430, past the edge at 400, so the list moves to 380 - 200 = 180.
        QTest::newRow("cut at the bottom, centred") << 380.0 << 0.0 << 180.0;
        // The row lies above position 100, and 50 - 200 is negative, so the target is held at 0.
        QTest::newRow("above, clamped to 0") << 50.0 << 100.0 << 0.0;
        // 2000 - 200 gives 1800, more than the list can scroll, so the target is 1000.
        QTest::newRow("far below, clamped to the extent") << 2000.0 << 0.0 << 1000.0;
    }
    void scrollTarget() {
        QFETCH(double, offset);
        QFETCH(double, position);
        QTEST(catalogueScrollTarget(offset, position, 400, 1000).value_or(-1), "target");
    }

    // Who opens the clicked chapter, in single and split mode, and which toast appears.
    void clickDecisions_data() {
        // The left and right columns are the chapters the panes show afterwards, empty for an
        // empty pane. Tag 1 is the left pane and tag 2 the right one. The left pane always starts
        // with c1, and in split mode the right one with c2.
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("action"); // left or right
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("correctionShown");
        QTest::addColumn<QString>("activeTag");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("toast");

        QTest::newRow("single: opens in the left pane") << false << "left"
                                                        << "c3" << false << "1"
                                                        << "c3"
                                                        << ""
                                                        << "";
        QTest::newRow("split: left shows it") << true << "left"
                                              << "c1" << false << "1"
                                              << "c1"
                                              << "c2"
                                              << "";
        // A chapter that is already open on the right makes that pane active; it is not opened a
        // second time on the left.
        QTest::newRow("split: right shows it") << true << "left"
                                               << "c2" << false << "2"
                                               << "c1"
                                               << "c2"
                                               << "";
        QTest::newRow("split: other lands left") << true << "left"
                                                 << "c3" << false << "1"
                                                 << "c3"
                                                 << "c2"
                                                 << "";
        // The same chapter must not be open in both panes, so the click changes nothing but shows
        // a toast.
        QTest::newRow("right: refused when left shows it") << false << "right"
                                                           << "c1" << false << "1"
                                                           << "c1"
                                                           << ""
                                                           << "您已经在左编辑器打开该章节";
        QTest::newRow("right: opens split") << false << "right"
                                            << "c3" << false << "2"
                                            << "c1"
                                            << "c3"
                                            << "";
        // This toast only informs: the chapter is still opened on the right, unlike in the refused
        // row above.
        QTest::newRow("right: closes proofreading first") << false << "right"
                                                          << "c3" << true << "2"
                                                          << "c1"
                                                          << "c3"
                                                          << "双屏编辑不能使用智能纠错";
        QTest::newRow("right: already there") << true << "right"
                                              << "c2" << false << "2"
                                              << "c1"
                                              << "c2"
                                              << "";
    }
    void clickDecisions() {
        QFETCH(bool, split);
        QFETCH(QString, action);
        QFETCH(QString, clicked);
        QFETCH(bool, correctionShown);
        for (const char* id : {"c1", "c2", "c3"}) {
            ChapterEntity c = *chapter(id);
            c.content = QStringLiteral("　　") + id;
            awaitTask(TBChapter().createChapter(c));
        }
        auto session = startSession();
        auto* menu = session->bookMenu();
        auto* manager = session->tabManager();
        // The probe stands in for the proofreading panel, so the test decides whether the menu
        // finds it shown.
        menu->setCorrectionPanelProbe([=] { return correctionShown; });
        awaitTask(session->pane("1")->updateEditChapterInfo(QStringLiteral("c1"), true));
        if (split) {
            awaitTask(session->pane("2")->updateEditChapterInfo(QStringLiteral("c2"), true));
            // Switching back to tag 1 after the split makes each split row start with the left
            // pane active.
            manager->openDoubleTab();
            manager->switchTab("1");
        }
        // This is a new object, not the one in the menu's tree, so the decision must compare ids
        // and not pointers.
        auto target = chapter(clicked);
        if (action == QLatin1String("left"))
            awaitTask(menu->onLeftClickChapter(target));
        else
            awaitTask(menu->rightTabOpenChapter(target));
        QFETCH(QString, left);
        QFETCH(QString, right);
        // A pane without a chapter is read as an empty string, which also keeps the test from
        // following a null pointer.
        QTRY_COMPARE(session->pane("1")->chapter() ? QString(session->pane("1")->chapter()->id) : QString(),
                     left);
        QTRY_COMPARE(session->pane("2")->chapter() ? QString(session->pane("2")->chapter()->id) : QString(),
                     right);
        QTEST(manager->activeTag(), "activeTag");
        QFETCH(QString, toast);
        QCOMPARE(toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        // The marked chapter must be the active pane's one. The refused click is left out, since
        // its toast comes without the panel being shown.
        if (toast.isEmpty() || correctionShown)
            QCOMPARE(menu->activeChapterId().value_or(QString()),
                     manager->getActiveTabLogic()->chapter()->id);
    }

    void collapseAndOrder() {
        auto session = startSession();
        auto* menu = session->bookMenu();
        menu->setSidebarWidth(320);
        // The first call folds the sidebar to 0, and the second brings back the width it had
        // before, not a default.
        menu->updateCollapseStatus();
        QCOMPARE(menu->sidebarWidth(), 0.0);
        menu->updateCollapseStatus();
        QCOMPARE(menu->sidebarWidth(), 320.0);
        // Widths are capped, so 900 becomes 400.
        menu->setSidebarWidth(900);
        QCOMPARE(menu->sidebarWidth(), 400.0);

        QVERIFY(!menu->isDescOrder());
        menu->switchOrder();
        // The order is written to the settings at once, which is what lets the next session find
        // it.
        QVERIFY(HiveUtil::getBool(BookMenuLogic::descOrderKey));
        // The old session goes before the config is replaced, and the new pair starts without
        // state in memory, so the order can only come from the settings.
        session.reset();
        registry.put(new EditorConfigLogic, {}, true);
        session = startSession();
        QVERIFY(session->bookMenu()->isDescOrder());
        // The settings outlast this test, so the order is switched back for the ones that follow.
        session->bookMenu()->switchOrder();
    }

    void outlineFilter() {
        auto session = startSession();
        auto* menu = session->bookMenu();
        for (int type : {3, 1, 3, 6}) {
            // The table is empty at the start, so the row count plus one gives the ids o1 to o4 in
            // turn.
            ChapterEntity c = *chapter(QStringLiteral("o%1").arg(awaitTask(TBChapter().getTotalRow()) + 1));
            c.type = type;
            awaitTask(TBChapter().createChapter(c));
        }
        awaitTask(session->bookEditor()->getBook());
        menu->switchOrder(); // descending order does not change the outline list
        // No filter has been chosen yet, and then all four entries are listed.
        QCOMPARE(menu->showOutlineList().size(), 4);
        // Index 3 keeps the entries of type 3: of the types 3, 1, 3, 6 these are the first and the
        // third.
        menu->setOutlineSelectedIndex(3);
        QStringList ids;
        for (const auto& o : menu->showOutlineList())
            ids << o->id;
        QCOMPARE(ids, (QStringList{"o1", "o3"}));
        // Undoes the switch above, because the order is a stored setting.
        menu->switchOrder();
    }

    // The next title keeps the form of the number it finds, Arabic or Chinese, and drops the words
    // after it. A title without a number gives the untitled name, an empty list the first chapter.
    void nextTitle_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("next");
        QTest::newRow("decimal") << QStringList{"第12章 重逢"} << "第13章";
        // A bare leading number gives a bare successor, without the 第 and 章 around it.
        QTest::newRow("leading digits") << QStringList{"7. 雨夜"} << "8";
        QTest::newRow("no number") << QStringList{"序章"} << "未命名章节";
        QTest::newRow("chinese") << QStringList{"第三章"} << "第四章";
        // Ten is written 一十 here, not with 十 alone.
        QTest::newRow("chinese ten") << QStringList{"第九章"} << "第一十章";
        QTest::newRow("empty list") << QStringList{} << "第1章";
        // The prefix "0:" is a mark of this test for a chapter with sort 0. 第8章 is passed over, so
        // the count goes on from 第2章.
        QTest::newRow("sort 0 skipped") << QStringList{"第2章", "0:第8章"} << "第3章";
        // The largest 64-bit number has no successor: no number rather than an overflow.
        QTest::newRow("largest decimal") << QStringList{"第9223372036854775807章"} << "未命名章节";
        QTest::newRow("largest bare") << QStringList{"9223372036854775807"} << "未命名章节";
        // The successor is the largest number itself, which is still a valid result; this pins the
        // limit from below.
        QTest::newRow("one below largest") << QStringList{"9223372036854775806"} << "9223372036854775807";
        QTest::newRow("past largest") << QStringList{"99999999999999999999"} << "未命名章节";
    }
    void nextTitle() {
        QFETCH(QStringList, titles);
        QList<ChapterPtr> list;
        for (const auto& t : titles) {
            // The mark is cut off before the title is used, so the function under test sees 第8章
            // with sort 0.
            const bool unsorted = t.startsWith(QLatin1String("0:"));
            list << chapter(QStringLiteral("x"), unsorted ? 0 : 1, unsorted ? t.mid(2) : t);
        }
        QTEST(BookMenuLogic::nextChapterTitle(list), "next");
    }

    // New rows sort after every row of their kind, the trashed ones too, and the tree reloads.
    void createRows() {
        // The trashed chapter holds the highest sort, 7. It is absent from the tree, yet a new
        // chapter must not take a sort at or below it, or the two would clash once it is restored.
        ChapterEntity trashed = *chapter("old", 7);
        trashed.deletedAt = 1;
        awaitTask(TBChapter().createChapter(trashed));
        auto session = startSession();
        auto* menu = session->bookMenu();
        awaitTask(menu->createVolume(QStringLiteral("第一卷")));
        // The tree is reloaded after the row is stored, so the size is polled instead of read
        // once.
        QTRY_COMPARE(menu->book().volumeList.size(), 1);
        // A null volume creates a loose chapter.
        awaitTask(menu->createChapter(nullptr));
        QTRY_COMPARE(menu->book().chapterList.size(), 1);
        const auto created = menu->book().chapterList.first();
        // Only the chapters in the tree count for the title. Had the trashed "old" been counted, a
        // title without a number would have given the untitled name.
        QCOMPARE(created->title, QStringLiteral("第1章"));
        // The trashed row counts for the sort: 7 + 1 = 8.
        QCOMPARE(created->sort, 8);
        // A new chapter is not empty: it starts with the two full-width spaces of a paragraph
        // indent.
        QCOMPARE(awaitTask(TBChapter().findChapter(created->id))->content, QStringLiteral("　　"));

        const auto vol = menu->book().volumeList.first();
        awaitTask(menu->createChapter(vol, QStringLiteral("楔子")));
        QTRY_COMPARE(menu->book().volumeList.first()->chapterList.size(), 1);
        QCOMPARE(menu->book().volumeList.first()->chapterList.first()->title, QStringLiteral("楔子"));

        auto outline = awaitTask(menu->createOutline(QStringLiteral("人物"), 5));
        QTRY_COMPARE(menu->book().outlineList.size(), 1);
        QCOMPARE(menu->book().outlineList.first()->type, 5);
        // The returned entry is the stored one, so a caller can use its id to find it in the
        // reloaded tree.
        QCOMPARE(outline->id, menu->book().outlineList.first()->id);
    }

    // Deleting the recent chapter trashes it and clears the mark in one transaction, then tells
    // the panes once; a failing transaction changes nothing. A volume's deletion tells once per
    // chapter, in order.
    void deletions() {
        for (const char* id : {"c1", "c2"})
            awaitTask(TBChapter().createChapter(*chapter(id)));
        awaitTask(TBBook().updateBookRecentChapterId(QStringLiteral("b1"), QStringLiteral("c1")));
        auto session = startSession();
        auto* menu = session->bookMenu();
        awaitTask(session->bookEditor()->getBook());
        QStringList events;
        // The handler writes to events by reference, so events is declared first and outlives the
        // subscription.
        auto sub = EventBus::instance().on<EditorDeleteChapterEvent>(
            [&](const EditorDeleteChapterEvent& e) { events << e.chapterId; });

        // The trigger makes the database refuse a change of the book's recent chapter, so trashing
        // c1 has to be rolled back together with it.
        awaitTask(
            TBBase().rawUpdate(QStringLiteral("CREATE TRIGGER no_recent BEFORE UPDATE OF recentChapterId ON "
                                              "book BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(!awaitTask(menu->deleteChapter(menu->book().chapterList.first())));
        QCOMPARE(awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->deletedAt, 0);
        QCOMPARE(menu->book().chapterList.size(), 2);
        // The trigger must go before the next attempt, which clears the same column.
        awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER no_recent")));

        QVERIFY(awaitTask(menu->deleteChapter(menu->book().chapterList.first())));
        // One event in total also proves that the refused attempt above sent none, since the list
        // has not been cleared in between.
        QTRY_COMPARE(events, QStringList{"c1"});
        QVERIFY(awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->deletedAt > 0);
        // The mark has to be gone from the session's copy and from the table; a stale one in
        // either would point at a trashed chapter.
        QCOMPARE(menu->book().recentChapterId, QString());
        QCOMPARE(awaitTask(TBBook().findBook(QStringLiteral("b1"), false))->recentChapterId, QString());
        QCOMPARE(menu->book().chapterList.size(), 1);

        events.clear();
        awaitTask(menu->createVolume(QStringLiteral("卷")));
        QTRY_COMPARE(menu->book().volumeList.size(), 1);
        auto vol = menu->book().volumeList.first();
        for (const char* title : {"一", "二", "三"})
            awaitTask(menu->createChapter(vol, QString::fromUtf8(title)));
        QTRY_COMPARE(menu->book().volumeList.first()->chapterList.size(), 3);
        // The volume is taken from the tree again, because the one held from before the chapters
        // were added need not contain them.
        vol = menu->book().volumeList.first();
        QStringList expected;
        // The expected ids are collected before the deletion, in catalogue order, as the volume
        // leaves the tree afterwards.
        for (const auto& c : vol->chapterList)
            expected << c->id;
        QVERIFY(awaitTask(menu->deleteVolume(vol)));
        QTRY_COMPARE(events, expected);
        QTRY_COMPARE(menu->book().volumeList.size(), 0);
    }
    // A volume whose chapter is the book's recent one clears that mark when it is deleted.
    void deleteVolumeClearsRecent() {
        auto session = startSession();
        auto* menu = session->bookMenu();
        awaitTask(menu->createVolume(QStringLiteral("  卷")));
        QTRY_COMPARE(menu->book().volumeList.size(), 1);
        QCOMPARE(menu->book().volumeList.first()->title, QStringLiteral("卷")); // leading blanks go
        awaitTask(menu->createVolume(QStringLiteral(" \u3000 ")));              // blanks only: nothing
        awaitTask(menu->createChapter(menu->book().volumeList.first()));
        QTRY_COMPARE(menu->book().volumeList.first()->chapterList.size(), 1);
        // One stored volume proves that the blank title above created no row, in the table as well
        // as in the tree.
        QCOMPARE(awaitTask(TBVolume().findVolumeList()).size(), 1);
        const QString inside = menu->book().volumeList.first()->chapterList.first()->id;
        // The mark is written straight to the table, so the reload that follows is needed before
        // the session knows of it.
        awaitTask(TBBook().updateBookRecentChapterId(QStringLiteral("b1"), inside));
        awaitTask(session->bookEditor()->getBook());
        QVERIFY(awaitTask(menu->deleteVolume(menu->book().volumeList.first())));
        // The recent chapter was deleted only as part of its volume, and its mark must still be
        // cleared in the table and in memory.
        QCOMPARE(awaitTask(TBBook().findBook(QStringLiteral("b1"), false))->recentChapterId, QString());
        QCOMPARE(menu->book().recentChapterId, QString());
    }

    // Formatting the book: the typing still waiting in a pane is saved first, every chapter and
    // outline entry is stored formatted with its new word count, and both panes show the result.
    // When one row fails, no row changes.
    void formatAll_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("stored") << false;
        QTest::newRow("one row refused") << true;
    }
    void formatAll() {
        QFETCH(bool, fail);
        RecordingHud hud;
        registry.find<EditorConfigLogic>()->setEmptyRowCountIndex(2); // one empty line between paragraphs
        VolumeEntity vol;
        vol.id = QStringLiteral("v1");
        vol.bookId = QStringLiteral("b1");
        vol.title = QStringLiteral("卷");
        vol.sort = 1;
        awaitTask(TBVolume().createVolume(vol));
        // One text for each place a chapter can have: c1 in a volume, c2 loose and o1 in the
        // outline. They mix missing indents, extra blank lines and inner spaces, so that
        // formatting has something to change.
        const QMap<QString, QString> texts{{"c1", "甲\n乙"}, {"c2", "  丙\n\n\n丁"}, {"o1", "戊 己\n庚"}};
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            ChapterEntity c = *chapter(it.key());
            c.content = it.value();
            if (it.key() == QLatin1String("c1"))
                c.volumeId = QStringLiteral("v1");
            if (it.key() == QLatin1String("o1"))
                c.type = 2;
            awaitTask(TBChapter().createChapter(c));
        }
        auto session = startSession();
        auto* menu = session->bookMenu();
        awaitTask(session->bookEditor()->getBook());
        // Both panes are opened on stored chapters before the formatting, so they hold text that
        // it makes out of date.
        awaitTask(session->pane("1")->updateEditChapterInfo(QStringLiteral("c1"), true));
        awaitTask(session->pane("2")->updateEditChapterInfo(QStringLiteral("c2"), true));
        session->tabManager()->openDoubleTab();
        // Typing at the end of the right pane, still in its throttle.
        auto* right = session->pane("2")->contentController();
        // The edit takes the steps of real typing in order: announce old and new, set the value,
        // then report the user's change. The last step is what leaves a save pending.
        const TextEditingValue old = right->value();
        const QString typed = old.text + QStringLiteral("\n辛");
        const TextEditingValue next{typed, TextSelection::collapsed(int(typed.size())), {}};
        session->pane("2")->contentWillChange(old, next);
        right->setValue(next);
        session->pane("2")->contentDidChangeByUser();

        // Only updates of o1 are refused. Saving the typing in c2 still works, and so would
        // formatting c1 and c2 alone, so finding them unformatted proves the rollback.
        if (fail)
            awaitTask(TBBase().rawUpdate(QStringLiteral(
                "CREATE TRIGGER no_format BEFORE UPDATE OF content ON book_chapter WHEN NEW.id = 'o1' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QCOMPARE(awaitTask(menu->formatAllChapter()), !fail);
        QCOMPARE(hud.loadingTexts, QStringList{"正在排版"});
        // The loading note must be closed after a failure as well as after a success.
        QVERIFY(!hud.loading);
        QCOMPARE(hud.toasts, QStringList{fail ? "排版失败" : "排版完成"});

        auto* config = registry.find<EditorConfigLogic>();
        QMap<QString, QString> expected = texts;
        expected["c2"] = typed; // the pending typing was saved before the transaction
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const auto stored = awaitTask(TBChapter().findChapter(it.key()));
            // After a failure each row must hold its unformatted text, which for c2 includes the
            // typing saved beforehand.
            const QString want = fail ? it.value()
                                      : BookIEUtil::formatChapterContent(it.value(), config->emptyRowCount(),
                                                                         config->isFormatIntent(),
                                                                         config->isFormatRemoveSpace());
            QCOMPARE(stored->content, want);
            if (!fail) {
                // Guards the test itself: if formatting left one of the texts as it was, the
                // comparison above would pass without any work done.
                QVERIFY(stored->content != it.value());
                // The count is taken from the formatted text, not from the text before it.
                QCOMPARE(stored->wordCount, qint64(StringUtil::getTextContentCount(want)));
            }
        }
        if (fail) {
            // init deletes rows but not triggers, so this one would otherwise refuse later updates
            // of an o1.
            awaitTask(TBBase().rawUpdate(QStringLiteral("DROP TRIGGER no_format")));
            return;
        }
        // Both panes show the stored text, and a later save of either writes nothing old back.
        QTRY_COMPARE(session->pane("1")->contentController()->text(),
                     awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->content);
        QTRY_COMPARE(session->pane("2")->contentController()->text(),
                     awaitTask(TBChapter().findChapter(QStringLiteral("c2")))->content);
        // The tree has to be reloaded too, or the catalogue would go on showing the old word
        // count.
        QTRY_COMPARE(menu->book().volumeList.first()->chapterList.first()->wordCount,
                     awaitTask(TBChapter().findChapter(QStringLiteral("c1")))->wordCount);
    }

    // "导入章节": the title is the file's name without any ".txt"; text that is not UTF-8 is
    // not imported; the chapter goes last into the chosen volume with its word count.
    void importChapter_data() {
        // A title of "-" means that the pick must return nothing; the other rows give the title
        // expected from the file name.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title"); // "-": nothing imported
        // The ending is removed repeatedly, not once, so "notes.txt.txt" becomes "notes".
        QTest::newRow("double extension") << "notes.txt.txt" << QByteArray("第一段\n第二段") << "notes";
        QTest::newRow("plain") << "第3章 雨夜.txt" << QByteArray("　　雨。") << "第3章 雨夜";
        // An empty file is valid: it gives a chapter with a title and no text.
        QTest::newRow("empty file") << "空.txt" << QByteArray() << "空";
        // In UTF-8 the byte C4 must be followed by a continuation byte, and E3 is none, so
        // decoding fails at the start.
        QTest::newRow("not utf-8") << "gbk.txt" << QByteArray("\xc4\xe3\xba\xc3") << "-";
    }
    void importChapter() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        const QString path = dir.filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes the buffered bytes out, so the import reads the complete file.
        file.close();
        QStringList asked;
        // The fake picker refers to the locals asked and path, so it is removed right after the
        // call, before they go out of scope.
        FilePicker::setOpen(
            [&](QString label, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
                asked << label << extensions;
                co_return path;
            });
        const auto imported = awaitTask(BookMenuLogic::pickImportChapter());
        FilePicker::setOpen({});
        QCOMPARE(asked, (QStringList{"txt", "txt"}));
        QCOMPARE(imported.has_value(), title != QLatin1String("-"));
        if (!imported)
            return;
        QCOMPARE(imported->title, title);
        // The text is taken as it is, without formatting or an added indent.
        QCOMPARE(imported->content, QString::fromUtf8(bytes));

        // A trashed chapter with sort 4 in the same volume makes the import take 5, by the same
        // rule as for new chapters. No volume row is stored here; the id alone links the chapters.
        ChapterEntity trashed = *chapter("old", 4);
        trashed.volumeId = QStringLiteral("v1");
        trashed.deletedAt = 1;
        awaitTask(TBChapter().createChapter(trashed));
        auto session = startSession();
        auto* menu = session->bookMenu();
        QVERIFY(
            awaitTask(menu->createImportChapter(imported->content, imported->title, QStringLiteral("v1"))));
        const auto rows = awaitTask(TBChapter().findChapterList(
            ChapterListFilter{QStringLiteral("b1"), QStringLiteral("v1"), {}, {}, false, false, {}, true}));
        // The trashed chapter is not listed, so the single row is the imported one.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->title, title);
        QCOMPARE(rows.first()->content, imported->content);
        QCOMPARE(rows.first()->sort, 5);
        QCOMPARE(rows.first()->wordCount, qint64(StringUtil::getTextContentCount(imported->content)));
    }

    // A cancelled choice and an absent picker end alike, with no value and no error, so callers
    // need one check for both.
    void importCancelled() {
        FilePicker::setOpen(
            [](QString, QStringList) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        QVERIFY(!awaitTask(BookMenuLogic::pickImportChapter()));
        FilePicker::setOpen({});
        QVERIFY(!awaitTask(BookMenuLogic::pickImportChapter())); // no picker installed
    }

    // Deleting the book moves it to the shelf's trash and leaves the page.
    void deleteBook() {
        // Deleting only marks the book, so its row can still be found and has a deletion time.
        auto session = startSession();
        QVERIFY(awaitTask(session->bookMenu()->deleteBook()));
        // The page is left exactly once; the port counts the calls.
        QCOMPARE(backs, 1);
        QVERIFY(awaitTask(TBBook().findBook(QStringLiteral("b1"), false))->deletedAt > 0);
        // The book is shared by the tests and created only once, so it has to leave the trash
        // again.
        awaitTask(TBBook().restoreBook(QStringLiteral("b1")));
    }

    // A retyped entry is stored with its new type, leaves its old filter, and a pane that shows
    // it takes the row again without losing its text.
    void retypeOutline() {
        ChapterEntity entry = *chapter("o1");
        entry.type = 2;
        entry.content = QStringLiteral("大纲正文");
        awaitTask(TBChapter().createChapter(entry));
        auto session = startSession();
        auto* menu = session->bookMenu();
        awaitTask(session->bookEditor()->getBook());
        // The pane holds its own copy of the entry, which must follow the new type.
        awaitTask(session->pane("1")->updateEditChapterInfo(QStringLiteral("o1"), true));
        menu->setOutlineSelectedIndex(2);
        QCOMPARE(menu->showOutlineList().size(), 1);
        // The filter stays on type 2 while the entry moves to type 5, so the list becomes empty
        // without another selection.
        awaitTask(menu->changeOutlineType(menu->book().outlineList.first(), 5));
        QCOMPARE(menu->showOutlineList().size(), 0);
        const auto stored = awaitTask(TBChapter().findChapter(QStringLiteral("o1")));
        QCOMPARE(stored->type, 5);
        // Changing the type must leave the stored text alone.
        QCOMPARE(stored->content, QStringLiteral("大纲正文"));
        // The pane takes the row after the change is stored, so its type is polled; its text is
        // checked only then.
        QTRY_COMPARE(session->pane("1")->chapter()->type, 5);
        QCOMPARE(session->pane("1")->contentController()->text(), QStringLiteral("大纲正文"));
    }

    // The catalogue's volume is as old as its last read: a sync pull that stored a newer row
    // since (another place, a higher usn) is kept by a rename, which sets the title alone.
    void renameKeepsAPulledVolume() {
        VolumeEntity v = *volume(QStringLiteral("v1"), {}, true);
        v.sort = 1;
        awaitTask(TBVolume().createVolume(v));
        auto session = startSession();
        auto* menu = session->bookMenu();
        awaitTask(session->bookEditor()->getBook());
        QTRY_COMPARE(menu->book().volumeList.size(), 1);
        // This pointer keeps the values read before the pull, sort 1 among them, and is handed to
        // the rename later.
        const VolumePtr held = menu->book().volumeList.first();

        // A copy of the stored row is changed and written straight to the table, so the menu gets
        // no word of it.
        VolumeEntity pulled = *awaitTask(TBVolume().findVolume(QStringLiteral("v1")));
        pulled.sort = 9;
        pulled.usn = 41;
        awaitTask(TBVolume().updateVolume(pulled, {.isSyncData = true}));

        awaitTask(menu->renameVolume(held, QStringLiteral("新卷名")));
        const auto stored = awaitTask(TBVolume().findVolume(QStringLiteral("v1")));
        QCOMPARE(stored->title, QStringLiteral("新卷名"));
        // Writing the whole held volume back would have set the sort to 1 again; 9 shows that the
        // pulled values survive.
        QCOMPARE(stored->sort, 9);
        QCOMPARE(stored->usn, 41);
        // The rename is a local change, so it marks the row dirty although the last write before
        // it was a synced one.
        QCOMPARE(stored->dirty, 1);
    }
};

// The moc code for the class is included below, as the class is declared in a source file and not
// in a header.
QUILL_TEST_MAIN(TestBookMenuLogic)
#include "tst_book_menu_logic.moc"
