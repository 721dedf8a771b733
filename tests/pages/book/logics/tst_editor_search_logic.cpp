/*
 * Tests finding and replacing text in an editor pane, searching a whole book, and marking
 * sensitive words. `openWith` builds an editor session and puts a chapter into its left pane; the
 * tests then set texts and carets on the controllers and compare the highlight layers of the
 * pane's content. `init` registers the settings controller before a session needs it, and
 * `cleanup` empties the registry and restores the default word source, both of which are shared by
 * the whole process. Book searches and scans of long chapters finish later on workers, so those
 * tests wait or drain the pool before they check.
 */
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/catalogue_rows.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/editor_sensitive_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/sensitive_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QThreadPool>

using quill_test::awaitTask;

namespace {
ChapterPtr makeChapter(const QString& id, const QString& content,
                       const QString& title = QStringLiteral("章")) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = id;
    c->bookId = QStringLiteral("b1");
    c->title = title;
    c->content = content;
    return c;
}

// Uses the id of the chapters made above, and `initTestCase` stores a row under it for the
// sessions to open.
BookEntity makeBook() {
    BookEntity b;
    b.id = QStringLiteral("b1");
    b.name = QStringLiteral("书");
    return b;
}

// Every content range lies on one line of 20 px per character; the page is 100 px high.
class FakeViewport : public PaneViewport {
public:
    // Scroll targets are recorded and never applied.
    QList<double> scrolls;
    void requestContentFocus() override {}
    // The offset runs down the page: characters 12 to 13 lie at 240 with height 21, well below a
    // 100 px view, so showing them needs a scroll. The extra pixel keeps the rectangle of an empty
    // range from having no height.
    std::optional<QRectF> contentRangeRect(int start, int end) override {
        return QRectF(0, start * 20.0, 10, (end - start) * 20.0 + 1);
    }
    // Fixed at 0, so each hit is judged as if the view were still at the top, even after a
    // recorded scroll.
    double scrollOffset() const override { return 0; }
    double maxScrollOffset() const override { return 100000; }
    void scrollTo(double offset, int) override { scrolls << offset; }
};

// Reduces annotations to start and end, so a failed comparison concerns places only; tests that
// care about numbering or style check those themselves.
QList<std::pair<int, int>> ranges(const QList<RichTextAnnotation>& list) {
    QList<std::pair<int, int>> out;
    for (const auto& a : list)
        out << std::pair{a.range.start, a.range.end};
    return out;
}
} // namespace

using Ranges = QList<std::pair<int, int>>;

class TestEditorSearchLogic : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ControllerRegistry& registry = ControllerRegistry::instance();

    // `pane` and `box` come from `session` and are used only while it is alive, so the three
    // travel together.
    struct Open {
        std::unique_ptr<EditorSession> session;
        EditorBodyTabLogic* pane;
        EditorSearchBoxLogic* box;
    };
    // The chapter is applied directly to pane "1" and needs no database row. Callers can search at
    // once, without waiting for a load.
    Open openWith(const QString& content) {
        Open o{std::make_unique<EditorSession>(makeBook()), nullptr, nullptr};
        // The open-book step empties the left pane: the chapter goes in after it.
        (void)QTest::qWaitFor([&] { return o.session->bookEditor()->isReady(); });
        o.pane = o.session->pane(QStringLiteral("1"));
        o.box = o.session->searchBox();
        o.pane->applyChapter(makeChapter(QStringLiteral("c1"), content));
        return o;
    }

private Q_SLOTS:
    // The store and the database stay open for the whole class, so chapters or settings written by
    // one test are still there for the next.
    void initTestCase() {
        QCOMPARE(HiveUtil::initAt(dir.path()), HiveBox::OpenStatus::opened);
        BookEntity book = makeBook();
        awaitTask(TBBook().createBook(book));
    }
    void init() {
        // A new controller for each test, but not new settings: it reads the values earlier tests
        // left in the store.
        registry.put(new EditorConfigLogic, {}, true);
        // Removes the minimum time the loading indicator stays up, so waits on `isLoading` end
        // with the search itself.
        BookFullSearchLogic::indicatorMinMs = 0;
    }
    void cleanup() {
        registry.reset();
        // Runs the deletions the reset has posted now; otherwise the old controllers would live on
        // into the next test until the event loop got to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SensitiveUtil::instance().setReader({});
    }

    // The hits and the current hit: overlapping occurrences, wrap both ways, an edit that removes
    // the current number, a caret inside a hit.
    void hitsAndIndex_data() {
        // `steps` run in order once the word is set: "next", "prev", "edit" with the new text,
        // "caret" with a start and an end. `current` counts from 0, while `position` is the shown
        // text and counts from 1, with "0/0" for no hits.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Ranges>("hits");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("position");
        // The search goes on behind the previous hit, so "aaaa" gives 0 to 2 and 2 to 4 but not 1
        // to 3.
        QTest::newRow("overlapping occurrences")
            << "aaaa"
            << "aa" << QStringList{} << Ranges{{0, 2}, {2, 4}} << 0 << "1/2";
        QTest::newRow("case-sensitive") << "ab"
                                        << "Ab" << QStringList{} << Ranges{} << 0 << "0/0";
        // "prev" goes from hit 0 round to hit 4, and "next" from there round to 0.
        QTest::newRow("next after the last wraps")
            << "x.x.x.x.x"
            << "x" << QStringList{"prev", "next"} << Ranges{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}} << 0
            << "1/5";
        QTest::newRow("prev from the first wraps")
            << "x.x.x.x.x"
            << "x" << QStringList{"prev"} << Ranges{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}} << 4 << "5/5";
        // "prev" makes hit 4 current. The edit leaves two hits, so the number drops to the last
        // one left, 1.
        QTest::newRow("edit removing hits makes the last current")
            << "x.x.x.x.x"
            << "x" << QStringList{"prev", "edit x.x"} << Ranges{{0, 1}, {2, 3}} << 1 << "2/2";
        QTest::newRow("edit removing every hit")
            << "x.x"
            << "x" << QStringList{"next", "edit ..."} << Ranges{} << 0 << "0/0";
        // The selection from 4 to 5 lies within the hit from 3 to 5, so that one becomes current.
        QTest::newRow("caret inside a hit")
            << "ab ab ab"
            << "ab" << QStringList{"caret 4 5"} << Ranges{{0, 2}, {3, 5}, {6, 8}} << 1 << "2/3";
        // Two steps make hit 2 current. The selection from 2 to 3 covers the space between two
        // hits and belongs to neither, although it touches both.
        QTest::newRow("caret outside every hit keeps the index")
            << "ab ab ab"
            << "ab" << QStringList{"next", "next", "caret 2 3"} << Ranges{{0, 2}, {3, 5}, {6, 8}} << 2
            << "3/3";
    }
    void hitsAndIndex() {
        QFETCH(QString, content);
        QFETCH(QString, word);
        QFETCH(QStringList, steps);
        auto o = openWith(content);
        o.box->openSearchBox();
        // The search runs inside `setText`; the steps and checks below follow without a wait.
        o.box->searchController()->setText(word);
        for (const QString& step : steps) {
            if (step == QLatin1String("next"))
                o.box->selectNext();
            else if (step == QLatin1String("prev"))
                o.box->selectPrev();
            else if (step.startsWith(QLatin1String("edit ")))
                o.pane->contentController()->setText(step.mid(5));
            else {
                // "caret 4 5" splits into three parts, with the numbers second and third.
                const QStringList p = step.split(u' ');
                o.pane->contentController()->setSelection({p[1].toInt(), p[2].toInt()});
            }
        }
        QTEST(ranges(o.box->searchHits()), "hits");
        QTEST(o.box->currentIndex(), "current");
        QTEST(o.box->positionText(), "position");
        // The pane's layer is the box's, and never points past the text.
        const auto* model = o.pane->contentController();
        // The layer is optional, and a missing one counts as empty, which matches a box without
        // hits.
        QCOMPARE(ranges(model->searchAnnotations().value_or(QList<RichTextAnnotation>{})),
                 ranges(o.box->searchHits()));
        QCOMPARE(model->searchCurrentIndex(), o.box->currentIndex());
        for (const auto& hit : o.box->searchHits())
            QVERIFY(hit.range.end <= model->text().size());
    }

    // Replacing the current hit and replacing all, each one undo step.
    void replace() {
        auto o = openWith(QStringLiteral("猫和猫和猫"));
        o.box->openSearchBox();
        o.box->searchController()->setText(QStringLiteral("猫"));
        o.box->replaceController()->setText(QStringLiteral("猫"));
        // The word stands at 0, 2 and 4; this makes the one at 2 current, so a replacement that
        // hit the first or the last would show.
        o.box->selectNext();
        // A baseline, as the steps counted before this point are not what is tested; each
        // replacement below must add exactly one.
        const int undoBefore = o.pane->undoCount();
        // With the word itself: a hit stays at the same place, selected and current.
        o.box->replace();
        QCOMPARE(o.pane->contentController()->text(), QStringLiteral("猫和猫和猫"));
        QCOMPARE(o.box->currentIndex(), 1);
        QCOMPARE(o.pane->contentController()->selection(), (TextSelection{2, 3}));
        QCOMPARE(o.pane->undoCount(), undoBefore + 1);

        // Another word: the current number now names the next occurrence.
        o.box->replaceController()->setText(QStringLiteral("狗狗"));
        o.box->replace();
        QCOMPARE(o.pane->contentController()->text(), QStringLiteral("猫和狗狗和猫"));
        // After the replacement the text is 猫0 和1 狗2 狗3 和4 猫5. The old third hit has moved from 4
        // to 5 and inherits number 1.
        QCOMPARE(ranges(o.box->searchHits()), (Ranges{{0, 1}, {5, 6}}));
        QCOMPARE(o.box->currentIndex(), 1);
        QCOMPARE(o.pane->undoCount(), undoBefore + 2);

        // All at once: one undo step; the box keeps the new count, the pane shows no highlight
        // until the caret moves.
        o.box->searchController()->setText(QStringLiteral("和"));
        o.box->replaceController()->setText(QStringLiteral("与与"));
        o.box->replaceAll();
        QCOMPARE(o.pane->contentController()->text(), QStringLiteral("猫与与狗狗与与猫"));
        QCOMPARE(o.pane->undoCount(), undoBefore + 3);
        // The replacement does not contain 和, so the box counts nothing; compare the test below,
        // where it contains the searched word.
        QCOMPARE(o.box->positionText(), QStringLiteral("0/0"));
        QVERIFY(
            o.pane->contentController()->searchAnnotations().value_or(QList<RichTextAnnotation>{}).isEmpty());
        o.box->searchController()->setText(QStringLiteral("与"));
        // In 猫与与狗狗与与猫 the word stands at 1, 2, 5 and 6.
        QCOMPARE(o.box->searchHits().size(), 4);
        // An empty replacement deletes the hits.
        o.box->replaceController()->setText(QString());
        o.box->replaceAll();
        QCOMPARE(o.pane->contentController()->text(), QStringLiteral("猫狗狗猫"));
        QCOMPARE(o.box->positionText(), QStringLiteral("0/0"));
        o.pane->undo();
        QCOMPARE(o.pane->contentController()->text(), QStringLiteral("猫与与狗狗与与猫"));
        // Undo brings back the text and, without a new search from the test, its four hits too.
        QCOMPARE(o.box->searchHits().size(), 4);
    }

    // The new word contains the searched one. Only the three hits found beforehand are replaced,
    // so the replacement does not feed on itself, and the box then counts six in the new text. The
    // pane's layer stays empty until the caret moves.
    void replaceAllKeepsCountUntilCaretMoves() {
        auto o = openWith(QStringLiteral("ab ab ab"));
        o.box->openSearchBox();
        o.box->searchController()->setText(QStringLiteral("ab"));
        o.box->replaceController()->setText(QStringLiteral("abab"));
        o.box->replaceAll();
        QCOMPARE(o.pane->contentController()->text(), QStringLiteral("abab abab abab"));
        QCOMPARE(o.box->searchHits().size(), 6);
        auto* model = o.pane->contentController();
        QVERIFY(model->searchAnnotations().value_or(QList<RichTextAnnotation>{}).isEmpty());
        model->setSelection(TextSelection::collapsed(1));
        QCOMPARE(model->searchAnnotations().value_or(QList<RichTextAnnotation>{}).size(), 6);
    }

    // Closing empties both fields and the layer; reopening shows "0/0"; the full search's
    // hand-off opens the box and scrolls to the first hit.
    void closeReopenAndHandOff() {
        auto o = openWith(QStringLiteral("一二三\n四五六七八九十\n龙"));
        FakeViewport viewport;
        o.pane->setViewport(&viewport);
        // The same 100 px page height that the fake viewport's geometry assumes.
        o.pane->setViewSize(300, 100);
        o.box->openSearchBox();
        o.box->searchController()->setText(QStringLiteral("二"));
        o.box->replaceController()->setText(QStringLiteral("x"));
        o.box->closeSearchBox();
        QVERIFY(!o.box->isShow());
        QVERIFY(o.box->searchController()->text().isEmpty());
        QVERIFY(o.box->replaceController()->text().isEmpty());
        QVERIFY(!o.pane->contentController()->isEnableSearch());
        o.box->openSearchBox();
        // The word was cleared by closing, so reopening does not bring the earlier search back.
        QCOMPARE(o.box->positionText(), QStringLiteral("0/0"));
        o.box->closeSearchBox();

        o.box->fullSearchHandle(QStringLiteral("龙"));
        QVERIFY(o.box->isShow());
        // The box is shown at once, but the word arrives in a later turn of the event loop, hence
        // the wait.
        QTRY_COMPARE(o.box->searchController()->text(), QStringLiteral("龙"));
        QCOMPARE(o.box->positionText(), QStringLiteral("1/1"));
        QVERIFY(!viewport.scrolls.isEmpty());
        // 龙 is character 12, counting both line breaks, and the caret is placed behind it.
        QCOMPARE(o.pane->contentController()->selection(), TextSelection::collapsed(13));
        QVERIFY(o.pane->contentController()->isEnableSearch());
        // `viewport` was declared after `o` and is destroyed before it, so the pane must let go of
        // the pointer first.
        o.pane->setViewport(nullptr);
    }

    // A result click: the chapter opens in the left pane (or the pane showing it becomes active),
    // the catalogue marks and scrolls to it, the find box takes the word, the row is selected.
    void resultClickSequence() {
        ChapterEntity stored;
        stored.id = QStringLiteral("rc1");
        stored.bookId = QStringLiteral("b1");
        stored.title = QStringLiteral("第一章");
        stored.content = QStringLiteral("山中有龙\n龙在水里");
        stored.sort = 1;
        awaitTask(TBChapter().createChapter(stored));
        // A copy that differs in id, text and type; type 1 is what puts it in the outline.
        ChapterEntity outline = stored;
        outline.id = QStringLiteral("ro1");
        outline.type = 1;
        outline.content = QStringLiteral("大纲里的龙");
        awaitTask(TBChapter().createChapter(outline));

        auto o = openWith(QStringLiteral("别的章节"));
        auto* search = o.session->fullSearch();
        auto* menu = o.session->bookMenu();
        auto* manager = o.session->tabManager();
        QStringList journal;
        CatalogueScrollPort port;
        // Scrolled far below the rows, so that the catalogue has to come back to the chapter.
        port.position = [] { return 5000.0; };
        // With the view at 5000 and 100 px high, the rows near the top are out of sight.
        port.viewportHeight = [] { return 100.0; };
        port.maxExtent = [] { return 10000.0; };
        port.scrollTo = [&](double, bool) { journal << "catalogue scroll"; };
        port.showOutlineTab = [&] { journal << "outline tab"; };
        menu->setScrollPort(port);
        // The route's book has no tree: read it as a reload would.
        awaitTask(o.session->bookEditor()->getBook(false));
        // A precondition: without a row for the chapter there would be nothing to scroll to, and
        // the wait for the scroll below could not succeed.
        QVERIFY(catalogueRowOffset(menu->rows(), QStringLiteral("rc1")).has_value());
        // `changed` can fire many times and for other reasons, so each handler looks at the state
        // and notes it once. The journal thus holds the order in which the states were first
        // reached.
        connect(o.pane, &BaseLogic::changed, this, [&] {
            if (o.pane->chapter() && QString(o.pane->chapter()->id) == "rc1" && !journal.contains("opened"))
                journal << "opened";
        });
        connect(menu, &BaseLogic::changed, this, [&] {
            if (menu->activeChapterId() == std::optional<QString>("rc1") && !journal.contains("marked"))
                journal << "marked";
        });
        connect(o.box, &BaseLogic::changed, this, [&] {
            if (o.box->isShow() && !journal.contains("box"))
                journal << "box";
        });
        connect(search, &BaseLogic::changed, this, [&] {
            if (search->selectedChapterId() && !journal.contains("selected"))
                journal << "selected";
        });

        search->searchController()->setText(QStringLiteral("龙"));
        // One result from each stored chapter. The loose chapter comes before the outline, so the
        // first is rc1 and the last ro1.
        QTRY_COMPARE(search->searchResultList().size(), 2);
        const ChapterPtr hit = search->searchResultList().first().chapter;
        awaitTask(search->onClickResultItem(hit));
        // The exact comparison also shows that the catalogue has not scrolled by the time the task
        // ends; that follows later and is waited for below.
        QCOMPARE(journal, (QStringList{"opened", "marked", "box", "selected"}));
        QCOMPARE(search->selectedChapterId(), std::optional<QString>("rc1"));
        QTRY_COMPARE(o.box->searchController()->text(), QStringLiteral("龙"));
        // The chapter holds 龙 twice, and the first one is current.
        QCOMPARE(o.box->positionText(), QStringLiteral("1/2"));
        QTRY_VERIFY(journal.contains("catalogue scroll"));

        // Already open in the right pane: that pane becomes active, nothing is reloaded.
        manager->openDoubleTab();
        auto* right = o.session->pane(QStringLiteral("2"));
        awaitTask(right->updateEditChapterInfo(QStringLiteral("ro1"), true));
        // Makes the left pane active again, so that the active tag can only change through the
        // click.
        manager->switchTab(QStringLiteral("1"));
        // Kept to compare pointers: the same object afterwards means the left pane loaded nothing.
        const auto leftChapter = o.pane->chapter();
        // The handlers skip names already in the journal, so it must be empty before a second
        // sequence can be recorded.
        journal.clear();
        awaitTask(search->onClickResultItem(search->searchResultList().last().chapter));
        QCOMPARE(manager->activeTag(), QStringLiteral("2"));
        QCOMPARE(o.pane->chapter(), leftChapter);
        QCOMPARE(search->selectedChapterId(), std::optional<QString>("ro1"));
        QVERIFY(journal.contains("outline tab"));
        QCOMPARE(menu->tabIndex(), 1);

        // A null result does nothing.
        awaitTask(search->onClickResultItem(nullptr));
        QCOMPARE(search->selectedChapterId(), std::optional<QString>("ro1"));
    }

    // The excerpt and the hit list of one chapter.
    void chapterMatch_data() {
        // The snippet puts ⟦ and ⟧ around its hit. A `count` of 0 expects no result at all.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("snippet");
        QTest::newRow("ab in ababab") << "ababab"
                                      << "ab" << 3 << "⟦ab⟧abab";
        QTest::newRow("aa in aaaa") << "aaaa"
                                    << "aa" << 2 << "⟦aa⟧aa";
        QTest::newRow("Ab in ab") << "ab"
                                  << "Ab" << 0 << "";
        // The excerpt starts behind the line break and takes nothing from the paragraph before it.
        QTest::newRow("paragraph start") << "第一行\n龙在此"
                                         << "龙" << 1 << "⟦龙⟧在此";
        QTest::newRow("short paragraph never shows the next line")
            << QString("0123456789abcdefghij\n下一行") << "5" << 1 << "01234⟦5⟧6789abcdefghij";
        // Twenty characters stand before the hit and 150 after it; the excerpt keeps 10 and 100 of
        // them.
        QTest::newRow("ten before, a hundred after")
            << QString(20, u'前') + "龙" + QString(150, u'后') << "龙" << 1
            << QString(10, u'前') + "⟦龙⟧" + QString(100, u'后');
        // One hit in each of the first two paragraphs and two in the third make four, while the
        // excerpt covers the first paragraph alone.
        QTest::newRow("several paragraphs: first excerpt, every hit") << "甲龙\n乙龙\n丙龙龙"
                                                                      << "龙" << 4 << "甲⟦龙⟧";
        QTest::newRow("empty word") << "abc"
                                    << "" << 0 << "";
    }
    void chapterMatch() {
        QFETCH(QString, content);
        QFETCH(QString, word);
        QFETCH(int, count);
        // The word is also passed as the title, so the rows with count 0 show that a title does
        // not make a match.
        const auto r = BookFullSearchLogic::chapterMatch(makeChapter("c", content, word), word);
        QCOMPARE(r.has_value(), count > 0);
        if (r) {
            QCOMPARE(r->annotationList.size(), count);
            QTEST(r->snippet, "snippet");
        }
    }

    // Loose chapters, then the volumes' chapters, then the outline; a title hit alone gives no
    // result; only the latest word's results show; an empty word empties at once.
    void fullSearchOrderAndLatest() {
        auto book = std::make_shared<BookEntity>(makeBook());
        // The book is filled in the reverse of the expected order, so that order must come from
        // the search and not from the sequence of insertions.
        book->outlineList << makeChapter("o1", "大纲有龙");
        auto volume = std::make_shared<VolumeEntity>();
        volume->chapterList << makeChapter("v1", "卷中龙") << makeChapter("v2", "卷中无", "龙的标题");
        book->volumeList << volume;
        book->chapterList << makeChapter("l1", "龙龙") << makeChapter("l2", "凤");
        // No session is opened here: the search controller stands alone and gets its book from the
        // reader below.
        registry.put(new BookFullSearchLogic, {}, true);
        auto* search = registry.find<BookFullSearchLogic>();
        int reads = 0;
        search->setBookReader([&]() -> QCoro::Task<BookPtr> {
            ++reads;
            // A copy: the task's promise moves from what it is handed.
            co_return BookPtr(book);
        });
        search->searchController()->setText(QStringLiteral("龙"));
        QTRY_COMPARE(search->searchResultList().size(), 3);
        QStringList ids;
        for (const auto& r : search->searchResultList())
            ids << r.chapter->id;
        // v2 has 龙 only in its title and is left out.
        QCOMPARE(ids, (QStringList{"l1", "v1", "o1"}));
        QCOMPARE(search->searchResultList().first().annotationList.size(), 2);
        // The results may show before the loading flag drops, and the next checks need a search
        // that is over.
        QTRY_VERIFY(!search->isLoading());

        // A caret move alone searches nothing.
        search->searchController()->setSelection(TextSelection::collapsed(1));
        QCOMPARE(reads, 1);

        // Two words in a row: the earlier one's results never replace the later one's.
        search->searchController()->setText(QStringLiteral("凤"));
        search->searchController()->setText(QStringLiteral("卷中"));
        QTRY_VERIFY(!search->isLoading());
        // The earlier word's match may still run on the pool: it comes back before this looks.
        QThreadPool::globalInstance()->waitForDone();
        // With the pool idle, results still queued for this thread are delivered here; sending
        // them before the pool had finished could miss the late one.
        QCoreApplication::sendPostedEvents();
        // 卷中 is in v1 and v2, whereas 凤 is in l2 only, so a late result of the earlier word would
        // show in both the count and the id.
        QCOMPARE(search->searchResultList().size(), 2);
        QCOMPARE(QString(search->searchResultList().first().chapter->id), QStringLiteral("v1"));

        search->searchController()->setText(QString());
        // Checked without a wait: an empty word must clear the list within the call.
        QVERIFY(search->searchResultList().isEmpty());
        QVERIFY(!search->isLoading());

        search->searchController()->setText(QStringLiteral("凤"));
        QTRY_COMPARE(search->searchResultList().size(), 1);
        const int before = reads;
        search->resetFullSearchPanel();
        QVERIFY(search->searchResultList().isEmpty());
        QVERIFY(search->searchController()->text().isEmpty());
        // Gives a search that the clearing of the field might have queued the chance to run; the
        // unchanged read count shows there was none.
        QCoreApplication::processEvents();
        QCOMPARE(reads, before);
    }

    // Own words before the built-in ones, each once; overlapping words keep the earlier start.
    void sensitiveDetection_data() {
        // `asset` is the built-in list as text, one word a line, `own` the user's words, `words`
        // the merged list in order, and `hits` the places found in `text`.
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<bool>("useBuiltIn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<Ranges>("hits");
        // 中国 takes 0 to 2, and 国人 would start inside it at 1, so it is dropped.
        QTest::newRow("overlapping words") << "中国\n国人" << QStringList{} << true << "中国人"
                                           << QStringList{"中国", "国人"} << Ranges{{0, 2}};
        // The second 乙 of the own list and the 乙 of the built-in one both fall away, which leaves
        // 甲 as the only built-in addition. The line ends are CR LF and must not stick to the
        // words.
        QTest::newRow("own first, duplicates once")
            << "甲\r\n乙\r\n"
            << QStringList{"乙", "丙", "乙"} << true << "甲乙丙" << QStringList{"乙", "丙", "甲"}
            << Ranges{{0, 1}, {1, 2}, {2, 3}};
        QTest::newRow("built-in off")
            << "甲" << QStringList{"丙"} << false << "甲丙" << QStringList{"丙"} << Ranges{{1, 2}};
        QTest::newRow("blank asset") << " \n\r\n"
                                     << QStringList{} << true << "甲" << QStringList{} << Ranges{};
        // Neither the capitals at 0 nor the full-width letters at 3 match; only the plain "ab" at
        // 6 does.
        QTest::newRow("case and width kept")
            << "ab" << QStringList{} << true << "AB ａｂ ab" << QStringList{"ab"} << Ranges{{6, 8}};
    }
    void sensitiveDetection() {
        QFETCH(QString, asset);
        SensitiveUtil& util = SensitiveUtil::instance();
        // Setting a reader also has to drop words read before, or a row would be tested against
        // the list of the previous one.
        util.setReader([asset] { return asset; });
        QFETCH(QStringList, own);
        QFETCH(bool, useBuiltIn);
        QFETCH(QString, text);
        QTEST(util.wordList(own, useBuiltIn), "words");
        QTEST(ranges(util.detectSensitive(text, own, useBuiltIn)), "hits");
    }

    // A list that comes out empty is not remembered, so each call reads again; the first list with
    // words in it is kept.
    void sensitiveAssetReads() {
        SensitiveUtil& util = SensitiveUtil::instance();
        int reads = 0;
        // Captured by reference, so assigning it below changes what the same reader returns,
        // without a new `setReader` that would reset the cache itself.
        QString asset = QStringLiteral("  \n");
        util.setReader([&] {
            ++reads;
            return asset;
        });
        QVERIFY(util.sensitiveList().isEmpty());
        QVERIFY(util.sensitiveList().isEmpty());
        QCOMPARE(reads, 2);
        asset = QStringLiteral("甲\r\n乙");
        QCOMPARE(util.sensitiveList(), (QStringList{"甲", "乙"}));
        QCOMPARE(util.sensitiveList(), (QStringList{"甲", "乙"}));
        // Two reads for the two blank calls and one for the two calls with words.
        QCOMPARE(reads, 3);
        // The shipped list is one word a line, none blank.
        util.setReader({});
        const QStringList shipped = util.sensitiveList();
        QVERIFY(!shipped.isEmpty());
        for (const QString& w : shipped)
            QVERIFY2(w.isEmpty() || !w.trimmed().isEmpty(), qPrintable(w));
    }

    // The pane's layer, the caret-current rule and the jump to the first hit.
    void sensitivePane() {
        SensitiveUtil::instance().setReader([] { return QStringLiteral("坏词\n恶"); });
        auto* config = registry.find<EditorConfigLogic>();
        config->setIsSensitiveHighlight(true);
        config->setIsUseLocalSensitive(true);
        auto o = openWith(QStringLiteral("好坏词好恶"));
        FakeViewport viewport;
        o.pane->setViewport(&viewport);
        o.pane->setViewSize(300, 100);
        o.pane->detectAllSensitive();
        auto* model = o.pane->contentController();
        QCOMPARE(ranges(model->sensitiveAnnotations()), (Ranges{{1, 3}, {4, 5}}));
        // -1 means that no hit is current. Detection alone marks none, wherever the caret is; a
        // caret move does.
        QCOMPARE(model->sensitiveCurrentIndex(), -1);

        model->setSelection({1, 3});
        QCOMPARE(model->sensitiveCurrentIndex(), 0);
        model->setSelection(TextSelection::collapsed(5));
        // A caret right behind a hit still belongs to it, here at the end of the one from 4 to 5.
        QCOMPARE(model->sensitiveCurrentIndex(), 1);
        model->setSelection({2, 5});
        // The selection from 2 to 5 reaches from one hit into the other and so belongs to neither.
        QCOMPARE(model->sensitiveCurrentIndex(), -1);
        model->setSelection(TextSelection::collapsed(2));
        QCOMPARE(model->sensitiveCurrentIndex(), 0);
        // An edit clears the current word until the caret moves again.
        model->setValue({QStringLiteral("好坏词x好恶"), TextSelection::collapsed(2), {}});
        // The caret at 2 lies in 坏词, but it came with an edit. The next move, to 6, finds 恶
        // shifted from 4 to 5 by the inserted character.
        QCOMPARE(model->sensitiveCurrentIndex(), -1);
        model->setSelection(TextSelection::collapsed(6));
        QCOMPARE(model->sensitiveCurrentIndex(), 1);
        // Hits that touch: the caret between them belongs to the later one.
        model->setValue({QStringLiteral("好坏词恶好"), TextSelection::collapsed(0), {}});
        o.pane->detectAllSensitive();
        QCOMPARE(ranges(model->sensitiveAnnotations()), (Ranges{{1, 3}, {3, 4}}));
        // Hits are 1 to 3 and 3 to 4. A caret at 1 or 2 belongs to the first and at 3 to the
        // second; a backward selection from 4 to 3 counts like a forward one; 1 to 4 spans both; 5
        // is past the end of the second.
        const QList<std::pair<TextSelection, int>> touching{
            {TextSelection::collapsed(2), 0},  {TextSelection::collapsed(3), 1}, {{4, 3}, 1}, {{1, 4}, -1},
            {TextSelection::collapsed(5), -1}, {TextSelection::collapsed(1), 0}};
        for (const auto& [selection, index] : touching) {
            model->setSelection(selection);
            QCOMPARE(model->sensitiveCurrentIndex(), index);
        }

        // Content hits only: the caret goes to the end of the first one.
        auto* sensitive = o.session->sensitive(QStringLiteral("1"));
        sensitive->scrollToFirstSensitive();
        // The first hit runs from 1 to 3, so the caret ends up at 3.
        QCOMPARE(model->selection(), TextSelection::collapsed(3));
        // A title hit wins: the view goes to the top, the title caret to the end of that hit.
        o.pane->titleController()->setText(QStringLiteral("恶人"));
        // Drops the scrolls of the call before, so that the comparison below sees those of the
        // title case alone.
        viewport.scrolls.clear();
        sensitive->scrollToFirstSensitive();
        QCOMPARE(viewport.scrolls, QList<double>{0});
        QCOMPARE(o.pane->titleController()->selection(), TextSelection::collapsed(1));

        // Off: no layer, whatever the lists hold.
        config->setIsSensitiveHighlight(false);
        // Detection with the setting off has to take away the layer that the runs above put there.
        o.pane->detectAllSensitive();
        QVERIFY(!model->isEnableSensitive());
        QVERIFY(model->sensitiveAnnotations().isEmpty());
        o.pane->setViewport(nullptr);
    }

    // After each keystroke the hits match a fresh search of the whole text, numbered in order,
    // none current, also when the caret ends in a word the key completed: the edit's paragraphs
    // are searched again and the other hits kept or moved.
    void sensitiveMarksFollowKeystrokes_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        // The text has 17 characters: line breaks at 6, 13 and 16, and hits at 1, 4, 10, 14 and
        // 15. The offsets in the rows below count on this.
        const QString text = QStringLiteral("好坏词好恶。\n第二行坏词。\n恶恶\n");
        const int end = int(text.size());
        QTest::newRow("a character at the end") << end << 0 << "好";
        QTest::newRow("a word at the end") << end << 0 << "坏词";
        // Goes in at 16, before the last line break, where it also completes 恶坏 with the 恶 at 15.
        QTest::newRow("the second half of a word at the end") << end - 1 << 0 << "坏";
        QTest::newRow("a character before the hits") << 0 << 0 << "x";
        // Splits 坏词 into 坏x词, so a hit must vanish and those behind it move by one.
        QTest::newRow("inside a hit") << 2 << 0 << "x";
        QTest::newRow("a hit deleted") << 1 << 2 << "";
        // Removes the line break at 6, which makes one paragraph of two; hits of the second move
        // back by one.
        QTest::newRow("a line break joining a word") << 6 << 1 << "";
        // One edit that turns a paragraph into three, with new hits in more than one of them.
        QTest::newRow("lines pasted in the middle") << 8 << 0 << "坏词\n恶\n词";
        // Leaves only the first character, 好, and therefore no hits: annotations past the new end
        // must not survive.
        QTest::newRow("all but one character deleted") << 1 << end - 1 << "";
    }
    void sensitiveMarksFollowKeystrokes() {
        QFETCH(int, from);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        auto* config = registry.find<EditorConfigLogic>();
        // 恶坏 overlaps with both other words, so a key can change which word wins at a place and
        // not only add or remove a hit.
        config->setDiySensitiveList({QStringLiteral("坏词"), QStringLiteral("恶"), QStringLiteral("恶坏")});
        config->setIsUseDiySensitive(true);
        // With the built-in list off, the result depends on these three words alone.
        config->setIsUseLocalSensitive(false);
        config->setIsSensitiveHighlight(true);
        // Must stay the same text as in the data function, whose offsets were counted in it.
        auto o = openWith(QStringLiteral("好坏词好恶。\n第二行坏词。\n恶恶\n"));
        o.pane->detectAllSensitive();
        auto* model = o.pane->contentController();
        QVERIFY(!model->sensitiveAnnotations().isEmpty());
        // Makes a hit current first; otherwise the -1 at the end would hold even if the edit
        // cleared nothing.
        model->setSelection(TextSelection::collapsed(2));
        QCOMPARE(model->sensitiveCurrentIndex(), 0);
        const QString text = model->text();
        // Imitates a key or a paste: `removed` characters at `from` give way to `inserted`, and
        // the caret ends behind it.
        model->setValue({text.left(from) + inserted + text.mid(from + removed),
                         TextSelection::collapsed(from + int(inserted.size())),
                         {}});
        // The reference is a full search with the same words and style, so the test holds no hit
        // positions that would need upkeep.
        const auto fresh =
            RichTextAnnotation::matchWordList(model->text(), SensitiveUtil::sensitiveStyle(),
                                              AnnotationType::sensitive, EditorSensitiveLogic::activeWords());
        const auto shown = model->sensitiveAnnotations();
        QCOMPARE(ranges(shown), ranges(fresh));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Kept and newly found hits must be renumbered as one sequence, without gaps or
            // repeats.
            QCOMPARE(shown[i].index, int(i));
            QVERIFY(shown[i].style == SensitiveUtil::sensitiveStyle());
        }
        QCOMPARE(model->sensitiveCurrentIndex(), -1);
    }

    // A long chapter shows before its hits: they arrive from the worker afterwards and match a
    // fresh scan of whatever the field holds by then, whatever happened in between.
    void sensitiveMarksOfLongChapter_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("typed a word at the end") << "type end";
        QTest::newRow("typed inside a hit") << "type inside";
        QTest::newRow("deleted from the start and typed far away") << "two edits";
        QTest::newRow("another long chapter") << "reopen";
        QTest::newRow("a short chapter") << "short";
        QTest::newRow("other words") << "words";
        QTest::newRow("highlighting off") << "off";
    }
    void sensitiveMarksOfLongChapter() {
        QFETCH(QString, meanwhile);
        auto* config = registry.find<EditorConfigLogic>();
        config->setDiySensitiveList({QStringLiteral("坏词"), QStringLiteral("恶")});
        config->setIsUseDiySensitive(true);
        config->setIsSensitiveHighlight(true);
        const QString line = QStringLiteral("好坏词好恶。\n");
        // Just long enough for the background scan: lines of 7 characters, rounded down, plus ten.
        // A threshold of 7000 would give 1010 lines, or 7070 characters.
        const int lines = EditorSensitiveLogic::backgroundFrom / int(line.size()) + 10;
        auto o = openWith(line.repeated(lines));
        // As opening a chapter does once its text is in.
        o.pane->detectAllSensitive();
        auto* model = o.pane->contentController();
        auto* sensitive = o.session->sensitive(QStringLiteral("1"));
        // Nothing has run the event loop since detection began, so the scan must still count as
        // running and the layer must be empty.
        QVERIFY(sensitive->isScanning(model));
        QVERIFY(model->sensitiveAnnotations().isEmpty());

        const auto edit = [model](int from, int removed, const QString& inserted) {
            const QString text = model->text();
            model->setValue({text.left(from) + inserted + text.mid(from + removed),
                             TextSelection::collapsed(from + int(inserted.size())),
                             {}});
        };
        if (meanwhile == QLatin1String("type end")) {
            // Adds a hit behind the text the worker was given.
            edit(int(model->text().size()), 0, QStringLiteral("又一坏词"));
        } else if (meanwhile == QLatin1String("type inside")) {
            edit(2, 0, QStringLiteral("x"));
        } else if (meanwhile == QLatin1String("two edits")) {
            // Moves the hits behind it back by five, then changes the far end, so hits found in
            // the old text need different corrections at either side.
            edit(0, 5, {});
            edit(int(model->text().size()) - 3, 0, QStringLiteral("恶坏"));
            edit(int(model->text().size()), 0, QStringLiteral("词"));
        } else if (meanwhile == QLatin1String("reopen")) {
            // Twice as many lines of 6 characters are again long enough for a background scan, so
            // a second scan replaces one still running.
            o.pane->applyChapter(
                makeChapter(QStringLiteral("c2"), QStringLiteral("恶人坏了。\n").repeated(lines * 2)));
            o.pane->detectAllSensitive();
        } else if (meanwhile == QLatin1String("short")) {
            // Hits of the long chapter that arrive late must not land in this text of two
            // characters.
            o.pane->applyChapter(makeChapter(QStringLiteral("c2"), QStringLiteral("坏词")));
            o.pane->detectAllSensitive();
        } else if (meanwhile == QLatin1String("words")) {
            // The text stays, the words change: hits of the old words still on their way must not
            // be shown.
            config->setDiySensitiveList({QStringLiteral("好")});
            o.pane->detectAllSensitive();
        } else if (meanwhile == QLatin1String("off")) {
            config->setIsSensitiveHighlight(false);
            o.pane->detectAllSensitive();
        }
        // Passes at once where the step in between ended the scan; the long limit is for slow
        // machines.
        QTRY_VERIFY_WITH_TIMEOUT(!sensitive->isScanning(model), 20000);
        // What the worker still sends for a scan nobody waits for any more changes nothing.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (meanwhile == QLatin1String("off")) {
            QVERIFY(!model->isEnableSensitive());
            QVERIFY(model->sensitiveAnnotations().isEmpty());
            return;
        }
        const auto fresh =
            RichTextAnnotation::matchWordList(model->text(), SensitiveUtil::sensitiveStyle(),
                                              AnnotationType::sensitive, EditorSensitiveLogic::activeWords());
        // Without this, two empty lists would compare equal and the test would prove nothing.
        QVERIFY(!fresh.isEmpty());
        QCOMPARE(ranges(model->sensitiveAnnotations()), ranges(fresh));
        // The numbering has to run on to the last hit, however the hits arrived.
        QCOMPARE(model->sensitiveAnnotations().last().index, int(fresh.size()) - 1);
        // The next keystroke searches only its paragraph again, from the hits that arrived.
        const QString word = EditorSensitiveLogic::activeWords().first();
        // Puts a whole word at the very start. No new background scan may begin, and the first hit
        // must cover exactly that word, 0 to 2 for 坏词.
        edit(0, 0, word);
        QVERIFY(!sensitive->isScanning(model));
        QCOMPARE(ranges(model->sensitiveAnnotations()).first(), (std::pair{0, int(word.size())}));
    }
};

QUILL_TEST_MAIN(TestEditorSearchLogic)
#include "tst_editor_search_logic.moc"
