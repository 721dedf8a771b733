/*
 * Tests of chapter proofreading against a fake server: a check is priced, the text is sent, the
 * reply becomes findings, and the findings stay on their characters while the text changes. The
 * static helpers are tested with tables of ranges; the other tests drive an editor session and its
 * left pane. A typical test calls open(), then openPanel(), which waits for the price, and then
 * check(), and what the fake is to answer has to be set before the step that asks for it. Findings
 * live in two places that must agree, the logic's own list and the annotation layer of the content
 * controller, so several tests compare both.
 */
#include "base/async.h"
#include "base/text_diff.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "support/await_rest.h"
#include "support/fake_server/fake_correction.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/recording_editor_presenter.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

using quill_test::awaitTask;
using json = nlohmann::ordered_json;
using Fragment = CorrectedFragmentEntity;
using Ranges = QList<std::pair<int, int>>;

namespace {
// Builds the chapter in memory only. Its bookId matches the book that initTestCase() stores; a
// test that needs a chapter row creates it itself.
ChapterPtr makeChapter(const QString& id, const QString& content) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = id;
    c->bookId = QStringLiteral("b1");
    c->title = QStringLiteral("章");
    c->content = content;
    return c;
}

// Used both for the stored row and for the session in open(), so the two agree on the id "b1".
BookEntity makeBook() {
    BookEntity b;
    b.id = QStringLiteral("b1");
    b.name = QStringLiteral("书");
    return b;
}

// Cuts oriFrag out of the text over the half-open range from begin to end, so the fragment agrees
// with the text it is made for. In "他以经走了", 1 to 3 gives "以经".
Fragment fragmentIn(const QString& text, int begin, int end, const QString& correct = QStringLiteral("X")) {
    Fragment f;
    f.beginPos = begin;
    f.endPos = end;
    f.oriFrag = text.mid(begin, end - begin);
    f.correctFrag = correct;
    return f;
}

// The wire form of the same kind of finding. The strings go through std::string because the JSON
// library stores UTF-8, while begin and end still count QString characters.
json findingJson(const QString& text, int begin, int end, const QString& correct) {
    return {{"beginPos", begin},
            {"endPos", end},
            {"oriFrag", text.mid(begin, end - begin).toStdString()},
            {"correctFrag", correct.toStdString()}};
}

// Reduces findings to their bounds so that a whole list can be compared with a literal. The casts
// fix the deduced pair type at int.
Ranges rangesOf(const QList<Fragment>& list) {
    Ranges out;
    for (const auto& f : list)
        out << std::pair{int(f.beginPos), int(f.endPos)};
    return out;
}

// The same reduction for the annotation layer, so one expected value can be checked against the
// list and the layer.
Ranges rangesOf(const QList<RichTextAnnotation>& list) {
    Ranges out;
    for (const auto& a : list)
        out << std::pair{a.range.start, a.range.end};
    return out;
}

// Every content range lies on one line of 20 px per character.
class FakeViewport : public PaneViewport {
public:
    void requestContentFocus() override {}
    std::optional<QRectF> contentRangeRect(int start, int end) override {
        // The range 1 to 3 gets top 20 and height 41. The extra pixel keeps the rectangle of a
        // collapsed range from having no height.
        return QRectF(0, start * 20.0, 10, (end - start) * 20.0 + 1);
    }
    double scrollOffset() const override { return 0; }
    // Far beyond what the short test texts reach: a range ending at character 10 ends at 201 px.
    double maxScrollOffset() const override { return 100000; }
    // Does nothing, so the offset stays 0 and tests of scrolling look at the current index and the
    // selection instead.
    void scrollTo(double, int) override {}
};

// A user edit of the content as the field makes it: the old value goes on the undo list.
void type(EditorBodyTabLogic* pane, const QString& next) {
    auto* c = pane->contentController();
    // Copied before setValue(), because afterwards the controller holds only the new text and the
    // undo list would have nothing to go back to.
    const TextEditingValue old = c->value();
    TextEditingValue value{next, TextSelection::collapsed(int(next.size())), TextRange::empty()};
    pane->contentWillChange(old, value);
    c->setValue(value);
    // Comes last, when the controller already holds the new text that the findings have to follow.
    pane->contentDidChangeByUser();
}
} // namespace

class TestTextSmartCorrectionLogic : public QObject {
    Q_OBJECT

    FakeSyncFixture fixture;
    // Borrowed from the fixture's server. It is set once in initTestCase() and shared by the
    // tests, which is why init() puts its answers back.
    FakeCorrection* correction = nullptr;
    ControllerRegistry& registry = ControllerRegistry::instance();
    // Declared before the session, which holds a pointer to it, so that it is destroyed after the
    // session.
    RecordingEditorPresenter presenter;
    // An alias, not a copy: clearing it in init() clears the presenter's own list.
    QList<EditorAlert>& alerts = presenter.alerts;
    std::unique_ptr<EditorSession> session;
    // This pointer and the next belong to the session. They are valid from open() until cleanup()
    // resets the session.
    EditorBodyTabLogic* pane = nullptr;
    TextSmartCorrectionLogic* logic = nullptr;
    FakeViewport viewport;

    // Builds the session and hands out its left pane. The order matters: the editor gets time to
    // become ready before the pane is taken, and the pane has its viewport before the chapter
    // arrives. The chapter is applied directly and not read from the database.
    void open(const QString& content) {
        session = std::make_unique<EditorSession>(makeBook(), &presenter);
        (void)QTest::qWaitFor([&] { return session->bookEditor()->isReady(); });
        pane = session->pane(EditorBodyTabManagerLogic::leftTag);
        pane->setViewport(&viewport);
        logic = session->smartCorrection();
        pane->applyChapter(makeChapter(QStringLiteral("c1"), content));
    }

    // Opens the panel through the toolbar's entry and waits for the price.
    bool openPanel() {
        // Goes through the same switch that closes an open panel, so call this only while the
        // panel is closed. The result is false if no price arrives within 3 seconds, as when the
        // price request fails; tests of that case call the switch themselves.
        logic->switchTextSmartCorrectionPanel();
        return QTest::qWaitFor([&] { return logic->goldForCorrection().has_value(); }, 3000);
    }

    // Clicks the check button and waits for the check's reply (or the question).
    void check(bool expectQuestion = false) {
        // Both counts are taken before the click and the waits look for growth, so a text or an
        // alert left by an earlier check cannot end the wait too soon.
        const auto before = correction->checkedTexts.size();
        const auto alertsBefore = alerts.size();
        // Started without waiting for its end. The wait below needs both of its conditions: a
        // recorded text shows that the request arrived, but the findings may be read only once the
        // logic has stopped checking.
        fireAndForget(logic->onClickCheckBtn());
        if (expectQuestion)
            QVERIFY(QTest::qWaitFor([&] { return alerts.size() > alertsBefore; }, 3000));
        else
            QVERIFY(QTest::qWaitFor(
                [&] { return correction->checkedTexts.size() > before && !logic->isChecking(); }, 3000));
    }

    // A check that finds these ranges of the content.
    void checkFinding(const QList<std::tuple<int, int, QString>>& found) {
        // The ranges count in the text as it is now, not as it was opened, and oriFrag is cut from
        // that text so that the reply passes validation.
        const QString text = pane->contentController()->text();
        json list = json::array();
        for (const auto& [b, e, c] : found)
            list.push_back(findingJson(text, b, e, c));
        // Stays set after this check. A later plain check() gets the same positions again until a
        // test or init() changes them.
        correction->findings = list;
        check();
    }

private Q_SLOTS:
    // The server and the book row last for the whole run; sessions and the editor config are made
    // anew for the tests.
    void initTestCase() {
        FakeSyncFixture::initOnce();
        QVERIFY(fixture.start());
        correction = &fixture.server->addModule<FakeCorrection>();
        BookEntity book = makeBook();
        awaitTask(TBBook().createBook(book));
    }
    void cleanupTestCase() { fixture.stop(); }
    void init() {
        registry.put(new EditorConfigLogic, {}, true);
        // Held as JSON rather than as a number, so that a test can also send a reply that is no
        // price.
        correction->price = json(0);
        correction->priceFailure.reset();
        correction->findings.reset();
        correction->checkFailure.reset();
        correction->checkedTexts.clear();
        fixture.server->clearRequests();
        alerts.clear();
    }
    // The session goes first, while the registry it was built with still has its entries. Objects
    // waiting on deleteLater() are then deleted at once, so they do not live on into the next
    // test.
    void cleanup() {
        session.reset();
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The findings are sorted by start, and one is kept only if it starts after the end of the
    // last kept one. Touching counts as overlapping, so {4, 6} is dropped after {2, 4}. In the
    // last row {2, 6} is dropped, and {5, 7} is then measured against the kept end 4, not against
    // 6, and stays.
    void removeOverlapping_data() {
        QTest::addColumn<Ranges>("input");
        QTest::addColumn<Ranges>("kept");
        QTest::newRow("overlapping") << Ranges{{2, 4}, {3, 5}} << Ranges{{2, 4}};
        QTest::newRow("touching") << Ranges{{2, 4}, {4, 6}} << Ranges{{2, 4}};
        QTest::newRow("unsorted, apart") << Ranges{{7, 9}, {0, 2}, {3, 5}} << Ranges{{0, 2}, {3, 5}, {7, 9}};
        QTest::newRow("a dropped one does not knock out the next")
            << Ranges{{0, 4}, {2, 6}, {5, 7}} << Ranges{{0, 4}, {5, 7}};
    }
    void removeOverlapping() {
        QFETCH(Ranges, input);
        QFETCH(Ranges, kept);
        // Only the positions matter here; the text just has to be longer than the largest end, 9.
        const QString text(20, QLatin1Char('a'));
        QList<Fragment> list;
        for (const auto& [b, e] : input)
            list << fragmentIn(text, b, e);
        QCOMPARE(rangesOf(TextSmartCorrectionLogic::removeOverlappingFragments(list)), kept);
    }

    // Findings follow an edit through the character diff: they move, or drop when their own
    // characters were touched.
    void followEdit_data() {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<Ranges>("fragments");
        QTest::addColumn<Ranges>("expected");
        // One character in front moves both ranges by one.
        QTest::newRow("insert before shifts")
            << "他以经走了，在次回来"
            << "啊他以经走了，在次回来" << Ranges{{1, 3}, {6, 8}} << Ranges{{2, 4}, {7, 9}};
        // "已" lands at position 2, between the two characters of {1, 3}, so that finding is gone.
        // {6, 8} lies behind the edit and moves by one.
        QTest::newRow("insert inside drops")
            << "他以经走了，在次回来"
            << "他以已经走了，在次回来" << Ranges{{1, 3}, {6, 8}} << Ranges{{7, 9}};
        // The insertion is at 3, the exclusive end of the range, so it touches none of the
        // finding's own characters.
        QTest::newRow("insert right after keeps") << "他以经走了"
                                                  << "他以经呀走了" << Ranges{{1, 3}} << Ranges{{1, 3}};
        // Positions 1 to 5 are deleted and {2, 4} goes with them. {7, 9} moves back by the four
        // deleted characters to {3, 5}.
        QTest::newRow("delete containing drops")
            << "他说以经走了，在次回来"
            << "他了，在次回来" << Ranges{{2, 4}, {7, 9}} << Ranges{{3, 5}};
        // Losing a single character is enough to drop a finding. Here it is the first one, in the
        // next row the last.
        QTest::newRow("delete ending inside drops") << "他说以经走了"
                                                    << "他经走了" << Ranges{{2, 4}} << Ranges{};
        QTest::newRow("delete starting inside drops") << "他说以经走了"
                                                      << "他说以了" << Ranges{{2, 4}} << Ranges{};
        QTest::newRow("delete after leaves it") << "以经走了很久"
                                                << "以经走了" << Ranges{{0, 2}} << Ranges{{0, 2}};
        // "因" becomes "应" without a change in length and "要" is added, so the net shift is one and
        // {3, 5} becomes {4, 6}.
        QTest::newRow("longer replacement elsewhere shifts by the difference")
            << "因该说以经走了"
            << "应该要说以经走了" << Ranges{{3, 5}} << Ranges{{4, 6}};
        // A line feed and two full-width spaces are three characters, so {4, 6} becomes {7, 9}.
        QTest::newRow("paragraph break before")
            << "第一句。以经走了"
            << "第一句。\n　　以经走了" << Ranges{{4, 6}} << Ranges{{7, 9}};
    }
    void followEdit() {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(Ranges, fragments);
        QFETCH(Ranges, expected);
        QList<Fragment> list;
        for (const auto& [b, e] : fragments)
            list << fragmentIn(oldText, b, e);
        QList<TextDiff::Diff> diffs = TextDiff::diff(oldText, newText);
        // The cleanup may merge small edits and the short equal stretches between them into larger
        // ones, so the findings are followed through the merged edits and not through the raw
        // diff.
        TextDiff::cleanupSemantic(diffs);
        const auto moved = TextSmartCorrectionLogic::followEdit(list, diffs, newText);
        QCOMPARE(rangesOf(moved), expected);
        // Correct bounds alone would not prove that a range still covers its own characters, so
        // the new text under it is compared with oriFrag.
        for (const auto& f : moved)
            QCOMPARE(newText.mid(f.beginPos, f.endPos - f.beginPos), f.oriFrag);
    }

    // A reply's findings count only where they read as written in the sent text.
    void validation() {
        // Five characters, so valid ends run up to 5. Each bad entry below breaks one particular
        // rule, and one bad entry must not spoil the good ones beside it.
        const QString text = QStringLiteral("他以经走了");
        json list = json::array();
        list.push_back(findingJson(text, 1, 3, QStringLiteral("已经")));                          // kept
        list.push_back({{"beginPos", -1}, {"endPos", 1}, {"oriFrag", ""}, {"correctFrag", "x"}}); // negative
        list.push_back({{"beginPos", 3}, {"endPos", 3}, {"oriFrag", ""}, {"correctFrag", "x"}});  // empty
        // QString::mid() clips at the end of the text, so reading 4 to 9 gives "了", which equals
        // oriFrag. Comparing the text is not enough to refuse this entry; the end has to be
        // checked against the length.
        list.push_back(
            {{"beginPos", 4}, {"endPos", 9}, {"oriFrag", "了"}, {"correctFrag", "x"}}); // past the end
        list.push_back({{"beginPos", 3}, {"endPos", 2}, {"oriFrag", ""}, {"correctFrag", "x"}}); // reversed
        list.push_back(
            {{"beginPos", 0}, {"endPos", 1}, {"oriFrag", "她"}, {"correctFrag", "x"}}); // other text
        // Too large for an int, and above 2^53, where a double no longer holds each integer. Cut
        // to 32 bits the bounds would read 1 and 3, so the range has to be checked before it is
        // narrowed.
        list.push_back(
            {{"beginPos", 9007199254740993LL}, {"endPos", 9007199254740995LL}, {"oriFrag", "走了"}});
        list.push_back("not an object");
        // Positions sent as strings of digits are accepted and converted.
        list.push_back(
            {{"beginPos", "3"}, {"endPos", "5"}, {"oriFrag", "走了"}, {"correctFrag", "离开"}}); // lenient
        const auto valid = TextSmartCorrectionLogic::validFragments(list, text);
        // {1, 3} and {3, 5} touch and both stay: this step only validates, and overlaps are
        // removed separately.
        QCOMPARE(rangesOf(valid), (Ranges{{1, 3}, {3, 5}}));
        QCOMPARE(valid[1].correctFrag, QStringLiteral("离开"));
        // A reply that is no array gives an empty list.
        QVERIFY(TextSmartCorrectionLogic::validFragments(json::object(), text).isEmpty());
    }

    void loggedOutShowsTheLoginAlert() {
        open(QStringLiteral("他以经走了"));
        // init() does not reset this counter, so it is set here before the login is counted.
        presenter.logins = 0;
        // Kept before clear() wipes it, because the later tests need the login back.
        const QString token = Account::_getInstance().token.value_or(QString());
        awaitTask(Account::_getInstance().clear());
        logic->switchTextSmartCorrectionPanel();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].content, QStringLiteral("此功能需要登录后才能使用"));
        QCOMPARE(alerts[0].confirmText, QStringLiteral("立即登录"));
        QCOMPARE(alerts[0].cancelText, QStringLiteral("取消"));
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::none);
        alerts[0].onConfirm();
        QCOMPARE(presenter.logins, 1);
        // The refusal comes before any request, so no price was asked for.
        QVERIFY(fixture.server->requestsTo(QStringLiteral("/app/correction/gold")).isEmpty());
        // Back in for the other tests.
        awaitTask(Account::_getInstance().saveToken(token));
        QVERIFY(!awaitTask(Account::_getInstance().updateUserInfo(true)).has_value());
    }

    // Here the second pane is open before the panel is asked for. The opposite order is tested in
    // rightPaneClosesThePanel().
    void splitScreenRefuses() {
        RecordingHud hud;
        open(QStringLiteral("他以经走了"));
        session->tabManager()->openDoubleTab();
        logic->switchTextSmartCorrectionPanel();
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("双屏编辑不能使用智能纠错")});
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::none);
        QVERIFY(!logic->isOpen());
    }

    void switchOpensAndCloses() {
        open(QStringLiteral("他以经走了"));
        correction->price = json(3);
        QVERIFY(openPanel());
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::smartCorrection);
        QVERIFY(logic->isOpen());
        QCOMPARE(logic->goldForCorrection(), std::optional<int>(3));
        const auto asked = fixture.server->lastRequest(QStringLiteral("/app/correction/gold"));
        QVERIFY(asked);
        // The price is asked for by length: "他以经走了" has 5 characters.
        QCOMPARE(asked->query.queryItemValue(QStringLiteral("textLength")), QStringLiteral("5"));
        // Another panel in its place closes the proofreading with its findings.
        session->rightSidebar()->togglePanel(FeaturePanelType::settingFont);
        QVERIFY(!logic->isOpen());
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::settingFont);
        // The old price has to be gone, or the wait in the next openPanel() would end at once
        // without a new reply.
        QVERIFY(!logic->goldForCorrection());
        QVERIFY(openPanel());
        logic->switchTextSmartCorrectionPanel();
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::none);
        QVERIFY(!logic->isOpen());
    }

    // Price 0: no question. The check sends the text as it is, and the findings come sorted,
    // without overlaps, onto the correction layer of the left pane.
    void freeCheckMarksFindings() {
        RecordingHud hud;
        const QString text = QStringLiteral("他以经走了，在次回来，即然如此");
        open(text);
        QVERIFY(openPanel());
        correction->findings.reset(); // the server's own finder
        check();
        QVERIFY(alerts.isEmpty());
        QCOMPARE(correction->checkedTexts, QStringList{text});
        const auto request = fixture.server->lastRequest(QStringLiteral("/app/correction/correct"));
        QVERIFY(request && request->hasSignature && request->signatureValid);
        QCOMPARE(hud.loadingTexts, QStringList{QStringLiteral("检测中")});
        QVERIFY(!hud.loading);
        // The fake's finder reports "以经", "在次" and "即然" at their places in the sent text.
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{1, 3}, {6, 8}, {11, 13}}));
        auto* content = pane->contentController();
        QVERIFY(content->isEnableCorrection());
        QCOMPARE(rangesOf(*content->correctionAnnotations()), (Ranges{{1, 3}, {6, 8}, {11, 13}}));
        // A reference into the layer's own list, so it is read before the second check changes
        // that list.
        const auto& first = content->correctionAnnotations()->first();
        QCOMPARE(first.type, AnnotationType::correction);
        // An alpha of 89 out of 255 is about 35 percent, so the text stays readable through the
        // red.
        QCOMPARE(first.style->background, QColor(255, 82, 82, 89));
        QCOMPARE(first.style->underline, HighlightStyle::Underline::wavy);
        QCOMPARE(first.style->underlineColor, QColor(244, 67, 54));
        // Overlapping and unsorted findings of a second check.
        checkFinding(
            {{6, 8, QStringLiteral("再次")}, {1, 3, QStringLiteral("已经")}, {2, 4, QStringLiteral("x")}});
        // Sorted, the starts are 1, 2 and 6. The one at 2 lies inside {1, 3} and is dropped.
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{1, 3}, {6, 8}}));
        // Closing turns the layer off and empties it.
        logic->closeTextSmartCorrectionPanel();
        QVERIFY(!content->isEnableCorrection());
        QVERIFY(content->correctionAnnotations()->isEmpty());
    }

    void pricedCheckAsksFirst() {
        open(QStringLiteral("他以经走了"));
        // Set before the panel opens, because opening it is what fetches the price.
        correction->price = json(3);
        QVERIFY(openPanel());
        check(true);
        QCOMPARE(alerts.last().content, QStringLiteral("本次检测需消耗 3 积分，是否继续"));
        QCOMPARE(alerts.last().confirmText, QStringLiteral("确定"));
        QCOMPARE(alerts.last().cancelText, QStringLiteral("取消"));
        // The question alone sends nothing; the text goes out only after the confirmation below.
        QVERIFY(correction->checkedTexts.isEmpty());
        alerts.last().onConfirm();
        QVERIFY(QTest::qWaitFor([&] { return logic->isChecked(); }, 3000));
        QCOMPARE(correction->checkedTexts.size(), 1);
    }

    // The price counts only for the chapter at the length it was given for; a failed or stale
    // price never lets a check run unasked.
    void unknownPriceNeverSpendsUnasked() {
        // Walks through the ways a price can be missing or outdated: a failed request, an
        // unreadable reply, and text that changed after the price was given. The count of checked
        // texts shows after each step whether a check ran.
        RecordingHud hud;
        open(QStringLiteral("他以经走了"));
        correction->priceFailure = FakeCorrection::Failure{500, QStringLiteral("服务繁忙")};
        logic->switchTextSmartCorrectionPanel();
        QVERIFY(QTest::qWaitFor([&] { return !hud.toasts.isEmpty(); }, 3000));
        QCOMPARE(hud.toasts.last(), QStringLiteral("服务繁忙"));
        QVERIFY(!logic->goldForCorrection());
        // The click asks again; failing again it runs nothing.
        const auto asked = fixture.server->requestsTo(QStringLiteral("/app/correction/gold")).size();
        awaitTask(logic->onClickCheckBtn());
        // Exactly one more request: the click retries the price once and then gives up.
        QCOMPARE(fixture.server->requestsTo(QStringLiteral("/app/correction/gold")).size(), asked + 1);
        QVERIFY(alerts.isEmpty());
        QVERIFY(correction->checkedTexts.isEmpty());
        // A reply that is no price at all.
        correction->priceFailure.reset();
        correction->price = json("很多");
        awaitTask(logic->onClickCheckBtn());
        // The server sent no error text this time, so the message is the client's own.
        QCOMPARE(hud.toasts.last(), QStringLiteral("获取检测所需积分失败"));
        QVERIFY(correction->checkedTexts.isEmpty());
        // Given for 5 characters, free; after typing, the price is asked for again and now costs.
        correction->price = json(0);
        awaitTask(logic->onClickCheckBtn());
        QVERIFY(QTest::qWaitFor([&] { return logic->isChecked(); }, 3000));
        // The length goes from 5 to 6, so the free price given for 5 no longer counts.
        type(pane, QStringLiteral("他以经走了吗"));
        correction->price = json(2);
        awaitTask(logic->onClickCheckBtn());
        const auto last = fixture.server->lastRequest(QStringLiteral("/app/correction/gold"));
        QCOMPARE(last->query.queryItemValue(QStringLiteral("textLength")), QStringLiteral("6"));
        // The free check before raised no alert, so this first one belongs to the new price.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].content, QStringLiteral("本次检测需消耗 2 积分，是否继续"));
        QCOMPARE(correction->checkedTexts.size(), 1);
        // Confirmed for 6, but the text changed again before the click: asked once more.
        type(pane, QStringLiteral("他以经走了吗？"));
        // The user agreed to a price for 6 characters, but there are now 7. Confirming therefore
        // leads to a second question, and the count below stays at the one free check.
        alerts[0].onConfirm();
        QVERIFY(QTest::qWaitFor([&] { return alerts.size() == 2; }, 3000));
        QCOMPARE(correction->checkedTexts.size(), 1);
    }

    void failedCheckKeepsFindings() {
        RecordingHud hud;
        open(QStringLiteral("他以经走了，在次回来"));
        QVERIFY(openPanel());
        // Gives the later failures a finding that they could wrongly remove.
        checkFinding({{1, 3, QStringLiteral("已经")}});
        correction->checkFailure = FakeCorrection::Failure{4001, QStringLiteral("积分不足")};
        awaitTask(logic->onClickCheckBtn());
        QVERIFY(QTest::qWaitFor([&] { return !hud.toasts.isEmpty(); }, 3000));
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("积分不足")});
        QVERIFY(!hud.loading);
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{1, 3}}));
        // A reply whose data is no list is refused the same way.
        correction->checkFailure.reset();
        // The request itself succeeds here; only the shape of its data is wrong. It still counts
        // as a failure and adds a second toast.
        correction->findings = json::object();
        awaitTask(logic->onClickCheckBtn());
        QVERIFY(QTest::qWaitFor([&] { return hud.toasts.size() == 2; }, 3000));
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{1, 3}}));
        // A hostile reply marks nothing it does not match.
        correction->findings =
            json::array({{{"beginPos", 0}, {"endPos", 3}, {"oriFrag", "她以经"}, {"correctFrag", "x"}},
                         {{"beginPos", 7}, {"endPos", 900}, {"oriFrag", "回来"}, {"correctFrag", "x"}}});
        awaitTask(logic->onClickCheckBtn());
        // Unlike the failures above, this is a proper list that merely has no usable entry, so it
        // replaces the old findings with none.
        QVERIFY(QTest::qWaitFor([&] { return logic->fragments().isEmpty(); }, 3000));
        QCOMPARE(pane->contentController()->text(), QStringLiteral("他以经走了，在次回来"));
    }

    // A check reply arriving after typing lands where its text now is; one arriving after the
    // panel was closed marks nothing.
    void replyAfterEdits() {
        const QString text = QStringLiteral("他以经走了，在次回来");
        open(text);
        QVERIFY(openPanel());
        // Both findings are placed in the text as it is sent, before the typing below.
        correction->findings = json::array({findingJson(text, 1, 3, QStringLiteral("已经")),
                                            findingJson(text, 6, 8, QStringLiteral("再次"))});
        // Closed while the check runs: its answer marks nothing.
        fireAndForget(logic->onClickCheckBtn());
        // Runs right after the click, before the reply has been waited for.
        logic->closeTextSmartCorrectionPanel();
        QVERIFY(QTest::qWaitFor([&] { return correction->checkedTexts.size() == 1; }, 3000));
        // Waits until no request is running, so that a reply applied by mistake would already show
        // in the checks below.
        QVERIFY(quill_test::awaitRequestsAtRest());
        QVERIFY(logic->fragments().isEmpty());
        QVERIFY(!logic->isChecked());
        QVERIFY(!pane->contentController()->isEnableCorrection());

        QVERIFY(openPanel());
        fireAndForget(logic->onClickCheckBtn());
        type(pane, QStringLiteral("嗯，") + text);
        QVERIFY(QTest::qWaitFor([&] { return logic->isChecked(); }, 3000));
        // The server got the text as it was at the click, without the typed prefix. The reply's
        // positions count in that text and have to be carried over to the current one.
        QCOMPARE(correction->checkedTexts.last(), text);
        // The prefix "嗯，" is two characters long, so {1, 3} becomes {3, 5} and {6, 8} becomes {8,
        // 10}.
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{3, 5}, {8, 10}}));
        QCOMPARE(rangesOf(*pane->contentController()->correctionAnnotations()), (Ranges{{3, 5}, {8, 10}}));
    }

    // Typing moves the highlights with the text, and drops the one typed into.
    void editsMoveTheLayer() {
        open(QStringLiteral("他以经走了，在次回来"));
        QVERIFY(openPanel());
        checkFinding({{1, 3, QStringLiteral("已经")}, {6, 8, QStringLiteral("再次")}});
        type(pane, QStringLiteral("啊他以经走了，在次回来"));
        QCOMPARE(rangesOf(*pane->contentController()->correctionAnnotations()), (Ranges{{2, 4}, {7, 9}}));
        // "再" goes in at 8, inside {7, 9}, so that finding drops. {2, 4} lies before the edit and
        // keeps its place.
        type(pane, QStringLiteral("啊他以经走了，在再次回来"));
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{2, 4}}));
        QCOMPARE(rangesOf(*pane->contentController()->correctionAnnotations()), (Ranges{{2, 4}}));
    }

    void replaceOneShiftsTheRest() {
        open(QStringLiteral("他以经走了，在次回来"));
        QVERIFY(openPanel());
        // The first correction is two characters longer than what it replaces, so the second
        // finding has to move from {6, 8} to {8, 10}.
        checkFinding({{1, 3, QStringLiteral("已然已经")}, {6, 8, QStringLiteral("再次")}});
        const int undoBefore = pane->undoCount();
        logic->replace(logic->fragments().first());
        QCOMPARE(pane->contentController()->text(), QStringLiteral("他已然已经走了，在次回来"));
        QCOMPARE(pane->undoCount(), undoBefore + 1);
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{8, 10}}));
        QCOMPARE(logic->currentIndex(), -1);
        logic->replace(logic->fragments().first());
        QCOMPARE(pane->contentController()->text(), QStringLiteral("他已然已经走了，再次回来"));
        QVERIFY(logic->fragments().isEmpty());
        // An empty list after a check still counts as checked, which keeps "nothing left to
        // correct" apart from "not checked yet".
        QVERIFY(logic->isChecked());
    }

    void ignoreRemovesOnlyItsHighlight() {
        const QString text = QStringLiteral("他以经走了，在次回来");
        open(text);
        QVERIFY(openPanel());
        checkFinding({{1, 3, QStringLiteral("已经")}, {6, 8, QStringLiteral("再次")}});
        logic->ignore(logic->fragments().last());
        QCOMPARE(rangesOf(*pane->contentController()->correctionAnnotations()), (Ranges{{1, 3}}));
        QCOMPARE(pane->contentController()->text(), text);
        // Nothing remembers it: the next check reports it again.
        check();
        QCOMPARE(rangesOf(logic->fragments()), (Ranges{{1, 3}, {6, 8}}));
    }

    // Every finding replaced at its own place in one undo step, the list empty afterwards.
    void replaceAllInOneStep() {
        const QString text = QStringLiteral("因该说，他以经走了，在次回来");
        open(text);
        QVERIFY(openPanel());
        // The corrections differ in length from the originals by 0, -1 and +1, while all the
        // positions count in the original text. After the second replacement the third place has
        // moved from 10 to 9, so using the positions unadjusted from left to right would miss it.
        checkFinding({{0, 2, QStringLiteral("应该")},
                      {5, 7, QStringLiteral("已")},
                      {10, 12, QStringLiteral("又一次")}});
        const int undoBefore = pane->undoCount();
        logic->replaceAll();
        QCOMPARE(pane->contentController()->text(), QStringLiteral("应该说，他已走了，又一次回来"));
        QVERIFY(logic->fragments().isEmpty());
        QVERIFY(pane->contentController()->correctionAnnotations()->isEmpty());
        QCOMPARE(pane->undoCount(), undoBefore + 1);
        // One undo brings back the whole text, not just the last replacement.
        pane->undo();
        QCOMPARE(pane->contentController()->text(), text);
    }

    void scrollMakesItCurrent() {
        open(QStringLiteral("他以经走了，在次回来"));
        QVERIFY(openPanel());
        checkFinding({{1, 3, QStringLiteral("已经")}, {6, 8, QStringLiteral("再次")}});
        logic->scroll(logic->fragments().last());
        QCOMPARE(logic->currentIndex(), 1);
        QCOMPARE(pane->contentController()->correctionCurrentIndex(), 1);
        // The caret goes to the end of the finding, position 8, with nothing selected.
        QCOMPARE(pane->contentController()->selection(), TextSelection::collapsed(8));
        Fragment gone = logic->fragments().last();
        // The copy now matches no finding in the list, so scrolling to it leaves no current one.
        gone.beginPos = 0;
        logic->scroll(gone);
        QCOMPARE(logic->currentIndex(), -1);
    }

    // Opening a chapter in the right pane refuses proofreading and clears its marks.
    void rightPaneClosesThePanel() {
        RecordingHud hud;
        // Sends the editor's toasts to the HUD that this test records. The port is shared and
        // cleanup() does not reset it, so the test clears it again at its end.
        BookEditorLogic::windowPort().toast = [](const QString& t) { HUDUtil::showToast(t); };
        ChapterEntity other = *makeChapter(QStringLiteral("c2"), QStringLiteral("别的章节"));
        // Stored in the database, unlike the chapter from open(), before the menu opens it by its
        // id.
        awaitTask(TBChapter().createChapter(other));
        open(QStringLiteral("他以经走了"));
        // The menu learns through this probe whether the panel is open. The sidebar is read when
        // the probe is called, so it may be set before the panel opens.
        session->bookMenu()->setCorrectionPanelProbe([this] {
            return session->rightSidebar()->currentPanelType() == FeaturePanelType::smartCorrection;
        });
        QVERIFY(openPanel());
        checkFinding({{1, 3, QStringLiteral("已经")}});
        awaitTask(session->bookMenu()->rightTabOpenChapter(makeChapter(other.id, other.content)));
        QCOMPARE(hud.toasts, QStringList{QStringLiteral("双屏编辑不能使用智能纠错")});
        QVERIFY(!logic->isOpen());
        QVERIFY(logic->fragments().isEmpty());
        QVERIFY(!pane->contentController()->isEnableCorrection());
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::none);
        BookEditorLogic::windowPort().toast = nullptr;
    }
};

QUILL_TEST_MAIN(TestTextSmartCorrectionLogic)
#include "tst_text_smart_correction_logic.moc"
