/*
 * Clicks through the smart correction panel as a user would and checks what it shows and what it
 * does to the chapter text, with a fake server supplying the price and the findings. start()
 * builds the session, puts a chapter into the left pane and lays a panel over the session's
 * correction logic. openPanel() then opens the feature and waits for the price, and a tap on the
 * check button fills the rows. The fake's price and findings are shared by the tests, so init()
 * puts them back before each one. Teardown runs from the panel to the session to the registry, the
 * reverse of how they depend on each other.
 */
#include "base/async.h"
#include "data/local/tb_book.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "pages/book/widgets/right_sidebar_widget.h"
#include "pages/book/widgets/text_smart_correction_widget.h"
#include "support/fake_server/fake_correction.h"
#include "support/fake_server/fake_sync_fixture.h"
#include "support/recording_editor_presenter.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"

using quill_test::awaitTask;
using json = nlohmann::ordered_json;

namespace {
// The ids are fixed: b1 is the book that initTestCase() stores and start() opens. The word count
// is passed in rather than counted here, so the number the panel prints is the caller's choice.
ChapterPtr makeChapter(const QString& content, qint64 wordCount) {
    auto c = std::make_shared<ChapterEntity>();
    c->id = QStringLiteral("c1");
    c->bookId = QStringLiteral("b1");
    c->title = QStringLiteral("章");
    c->content = content;
    c->wordCount = wordCount;
    return c;
}

void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Reads what each row displays, in row order. Every row must own a RunLine whose object name is
// findingText, because the lookup result is used directly.
QStringList rowTexts(TextSmartCorrectionWidget* w) {
    QStringList out;
    for (auto* row : w->rows())
        out << row->findChild<RunLine*>(QStringLiteral("findingText"))->text();
    return out;
}
} // namespace

class TestTextSmartCorrectionWidget : public QObject {
    Q_OBJECT

    FakeSyncFixture fixture;
    // Not owned: it refers to the module added to the fixture's server in initTestCase(), and
    // tests change its price to steer the next answer.
    FakeCorrection* correction = nullptr;
    ControllerRegistry& registry = ControllerRegistry::instance();
    std::unique_ptr<EditorSession> session;
    // This pointer and pane are borrowed from session in start(), so neither may be used once
    // cleanup() has reset it.
    TextSmartCorrectionLogic* logic = nullptr;
    EditorBodyTabLogic* pane = nullptr;
    std::unique_ptr<TextSmartCorrectionWidget> panel;

    void start(const QString& content) {
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        session = std::make_unique<EditorSession>(book);
        // The editor gets ready asynchronously, so the pane is fetched and given its chapter only
        // after this wait.
        QVERIFY(QTest::qWaitFor([this] { return session->bookEditor()->isReady(); }));
        pane = session->pane(EditorBodyTabManagerLogic::leftTag);
        logic = session->smartCorrection();
        // size() counts UTF-16 units, which for the Chinese characters and punctuation used here
        // is one each: 825 copies of a character give a word count of 825.
        pane->applyChapter(makeChapter(content, content.size()));
        panel = std::make_unique<TextSmartCorrectionWidget>(logic, registry.find<EditorConfigLogic>(),
                                                            session->pane(EditorBodyTabManagerLogic::leftTag),
                                                            session->tabManager());
        panel->resize(270, 500);
        // A child widget's isVisible() stays false until its parents are shown, so the visibility
        // checks in the tests depend on this call.
        panel->show();
    }

    // Returns true once the server's price has arrived and false after 3 seconds without one. Set
    // correction->price before calling it.
    bool openPanel() {
        logic->switchTextSmartCorrectionPanel();
        return QTest::qWaitFor([&] { return logic->goldForCorrection().has_value(); }, 3000);
    }

private Q_SLOTS:
    void initTestCase() {
        FakeSyncFixture::initOnce();
        QVERIFY(fixture.start());
        correction = &fixture.server->addModule<FakeCorrection>();
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        awaitTask(TBBook().createBook(book));
    }
    void cleanupTestCase() { fixture.stop(); }
    void init() {
        // cleanup() empties the registry after every test, so the config that start() looks up has
        // to be put back each time.
        registry.put(new EditorConfigLogic, {}, true);
        correction->price = json(0);
        correction->findings.reset();
    }
    void cleanup() {
        // The panel was built on pointers taken from the session, so it has to go first.
        panel.reset();
        session.reset();
        registry.reset();
        // Objects released with deleteLater() are destroyed here, so none of them lives on into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The free rows fit one point per 550 words with halves rounded up: 825 / 550 = 1.5 gives 2,
    // 274 / 550 = 0.498 gives 0 and 275 / 550 = 0.5 gives 1. A price of 0 still prints that usual
    // cost, struck through.
    void cost_data() {
        QTest::addColumn<int>("words");
        QTest::addColumn<std::optional<int>>("gold");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("struck");
        QTest::newRow("free, 825 words: 2 struck")
            << 825 << std::optional<int>(0) << "本章共 825 字，需消耗 2 积分" << true;
        QTest::newRow("free, 274 words: 0 struck")
            << 274 << std::optional<int>(0) << "本章共 274 字，需消耗 0 积分" << true;
        QTest::newRow("free, 275 words: a half goes up")
            << 275 << std::optional<int>(0) << "本章共 275 字，需消耗 1 积分" << true;
        // A price above zero replaces the computed cost: 825 words would usually cost 2, but the
        // line says 3 and is not struck.
        QTest::newRow("priced 3") << 825 << std::optional<int>(3) << "本章共 825 字，需消耗 3 积分" << false;
        // Until the server answers the usual price shows, struck through, as for a free check.
        QTest::newRow("not priced yet")
            << 825 << std::optional<int>() << "本章共 825 字，需消耗 2 积分" << true;
        QTest::newRow("no chapter") << 0 << std::optional<int>(0) << "本章共 0 字，需消耗 0 积分" << true;
    }
    // costOf() is called on the class itself, so these rows need neither a session nor a panel.
    void cost() {
        QFETCH(int, words);
        QFETCH(std::optional<int>, gold);
        QFETCH(QString, text);
        QFETCH(bool, struck);
        const auto c = TextSmartCorrectionWidget::costOf(words, gold);
        QCOMPARE(c.text(), text);
        QCOMPARE(c.struck, struck);
    }

    // The panel reads the chapter's word count and the server's price.
    void costLineFollowsTheController() {
        start(QString(825, QChar(u'字')));
        // Checked before the panel is opened, so the 2 comes from the word count alone.
        QCOMPARE(panel->costLine()->text(), QStringLiteral("本章共 825 字，需消耗 2 积分"));
        QVERIFY(panel->costLine()->isStruck());
        correction->price = json(3);
        QVERIFY(openPanel());
        QCOMPARE(panel->costLine()->text(), QStringLiteral("本章共 825 字，需消耗 3 积分"));
        QVERIFY(!panel->costLine()->isStruck());
        // Closing and opening again makes the panel pick up the price now set on the fake, so the
        // line goes from 3 back to the struck 2.
        logic->closeTextSmartCorrectionPanel();
        correction->price = json(0);
        QVERIFY(openPanel());
        QCOMPARE(panel->costLine()->text(), QStringLiteral("本章共 825 字，需消耗 2 积分"));
        QVERIFY(panel->costLine()->isStruck());
    }

    void checkListsAndIgnoreEmpties() {
        start(QStringLiteral("他以经走了，在次回来"));
        QVERIFY(openPanel());
        QCOMPARE(panel->checkButtonText(), QStringLiteral("立即检测"));
        // Before the first check neither the result line nor the no-errors label shows, although
        // the list is empty: no rows yet is a different state from a check that found nothing.
        QVERIFY(!panel->resultLine()->isVisible());
        QVERIFY(!panel->noErrorsLabel()->isVisible());
        QVERIFY(panel->rows().isEmpty());
        tap(panel->checkButton());
        QVERIFY(QTest::qWaitFor([&] { return panel->rows().size() == 2; }, 3000));
        QCOMPARE(rowTexts(panel.get()), (QStringList{"以经 →  已经", "在次 →  再次"}));
        QCOMPARE(panel->checkButtonText(), QStringLiteral("重新检测"));
        QVERIFY(panel->resultLine()->isVisible());
        QCOMPARE(panel->resultText()->text(), QStringLiteral("发现 2 处疑是错误"));
        // Painted once with its rows (the struck cost line and the elided row texts).
        QVERIFY(!panel->grab().isNull());

        tap(panel->rows().last()->findChild<MouseHover*>(QStringLiteral("ignore")));
        // Ignoring removes just the tapped row, and the count in the result line drops from 2 to 1
        // with it.
        QCOMPARE(rowTexts(panel.get()), QStringList{"以经 →  已经"});
        QCOMPARE(panel->resultText()->text(), QStringLiteral("发现 1 处疑是错误"));
        tap(panel->rows().first()->findChild<MouseHover*>(QStringLiteral("ignore")));
        QVERIFY(panel->rows().isEmpty());
        QVERIFY(panel->noErrorsLabel()->isVisible());
        QVERIFY(!panel->resultLine()->isVisible());
        // Ignoring a finding never edits the chapter, so both mistakes are still in the text.
        QCOMPARE(pane->contentController()->text(), QStringLiteral("他以经走了，在次回来"));
    }

    void replaceAndReplaceAllChangeTheText() {
        start(QStringLiteral("因该说，他以经走了，在次回来"));
        QVERIFY(openPanel());
        tap(panel->checkButton());
        QVERIFY(QTest::qWaitFor([&] { return panel->rows().size() == 3; }, 3000));
        // A tap on the row makes it current.
        tap(panel->rows()[1]);
        QCOMPARE(logic->currentIndex(), 1);
        // Replacing the first finding changes its two characters and leaves the other two findings
        // listed. Each correction here swaps two characters for two, so the later words keep their
        // positions.
        tap(panel->rows().first()->findChild<MouseHover*>(QStringLiteral("replace")));
        QCOMPARE(pane->contentController()->text(), QStringLiteral("应该说，他以经走了，在次回来"));
        QCOMPARE(rowTexts(panel.get()), (QStringList{"以经 →  已经", "在次 →  再次"}));
        // Works on what is still listed, here the last two findings, and ends in the same empty
        // state as ignoring every row.
        tap(panel->replaceAllLink());
        QCOMPARE(pane->contentController()->text(), QStringLiteral("应该说，他已经走了，再次回来"));
        QVERIFY(panel->rows().isEmpty());
        QVERIFY(panel->noErrorsLabel()->isVisible());
    }

    // The sidebar builds the panel while the proofreading panel is open, 270 wide, and drops it.
    void sidebarHostsThePanel() {
        start(QStringLiteral("他以经走了"));
        // Declared before the sidebar, which holds its address, so that it is destroyed after it.
        RecordingEditorPresenter presenter;
        // Stands in for the page's panel factory: it builds a panel for the smart correction type
        // and returns null for any other.
        presenter.sidebarPanel = [this](FeaturePanelType type) -> QWidget* {
            if (type != FeaturePanelType::smartCorrection)
                return nullptr;
            return new TextSmartCorrectionWidget(logic, registry.find<EditorConfigLogic>(),
                                                 session->pane(EditorBodyTabManagerLogic::leftTag),
                                                 session->tabManager());
        };
        RightSidebarWidget sidebar(EditorPageParts::sidebar(*session), &presenter);
        sidebar.resize(270, 500);
        sidebar.show();
        QVERIFY(openPanel());
        QCOMPARE(sidebar.width(), 270);
        QVERIFY(qobject_cast<TextSmartCorrectionWidget*>(sidebar.panel()));
        tap(static_cast<TextSmartCorrectionWidget*>(sidebar.panel())->closeButton());
        QVERIFY(QTest::qWaitFor([&] { return !logic->isOpen(); }, 1000));
        QCOMPARE(session->rightSidebar()->currentPanelType(), FeaturePanelType::none);
        // The closed panel may still be waiting for its deferred deletion, so that is flushed
        // before the sidebar is checked for having let go of it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sidebar.panel());
    }
};

QUILL_TEST_MAIN(TestTextSmartCorrectionWidget)
#include "tst_text_smart_correction_widget.moc"
