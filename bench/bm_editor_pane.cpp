#include "bench_sandbox.h"
#include "corpus.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_content_field.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "settings/hive_util.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTextCursor>

#include <benchmark/benchmark.h>

namespace {
// An editor session over a 50,000-character chapter with 2,000 sensitive words highlighted.
struct PaneFixture {
    std::unique_ptr<EditorSession> session;
    EditorBodyTabLogic* pane = nullptr;

    static ChapterPtr chapter(std::uint64_t seed) {
        auto c = std::make_shared<ChapterEntity>();
        c->id = QStringLiteral("bench-") + QString::number(seed); // not stored: saves find no row
        c->bookId = QStringLiteral("bench");
        c->title = QStringLiteral("第一章");
        c->content = Corpus::text(50000, seed);
        return c;
    }

    PaneFixture() {
        const QString folder = bench::sandbox() + QStringLiteral("/editor-hive");
        QDir().mkpath(folder);
        HiveUtil::initAt(folder);
        auto& registry = ControllerRegistry::instance();
        auto* config = registry.put(new EditorConfigLogic, {}, true);
        const QStringList words = Corpus::words(2000);
        config->setDiySensitiveList(words);
        config->setIsUseDiySensitive(true);
        config->setIsSensitiveHighlight(true);
        BookEntity book;
        book.id = QStringLiteral("bench");
        session = std::make_unique<EditorSession>(book);
        // The ready steps first: opening the book empties the left pane (the book has no recent
        // chapter).
        if (!bench::waitUntil([this] { return session->bookEditor()->isReady(); }))
            throw bench::WaitTimedOut("the editor did not become ready");
        QCoreApplication::processEvents();
        pane = session->pane(QStringLiteral("1"));
        pane->setContentFocused(true);
    }
    ~PaneFixture() {
        session.reset();
        ControllerRegistry::instance().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HiveUtil::close();
    }
};
} // namespace

// One typed character in the middle of a 50,000-character chapter, the whole road behind the
// field: the formatter (count, undo splice), the model, word count, sensitive and search layers,
// the save throttle. Must stay far below a frame.
static void BM_KeystrokeLargeChapter(benchmark::State& state) {
    PaneFixture fixture;
    fixture.pane->applyChapter(PaneFixture::chapter(Corpus::defaultSeed));
    auto* model = fixture.pane->contentController();
    int at = 25000;
    for (auto _ : state) {
        const TextEditingValue old = model->value();
        TextEditingValue next{old.text.left(at) + QStringLiteral("字") + old.text.mid(at),
                              TextSelection::collapsed(at + 1),
                              {}};
        fixture.pane->contentWillChange(old, next);
        model->setValue(next);
        ++at;
    }
    state.counters["hits"] = double(model->sensitiveAnnotations().size());
}
QUILL_BENCHMARK(BM_KeystrokeLargeChapter)->Unit(benchmark::kMicrosecond);

// Showing a 50,000-character chapter in a pane view (the text field laid out, highlights drawn).
static void BM_OpenChapterInPane(benchmark::State& state) {
    PaneFixture fixture;
    EditorBodyWidget view(QStringLiteral("1"), EditorPageParts::pane(*fixture.session, QStringLiteral("1")));
    view.resize(900, 800);
    view.show();
    const ChapterPtr chapters[] = {PaneFixture::chapter(Corpus::defaultSeed),
                                   PaneFixture::chapter(Corpus::defaultSeed + 7)};
    int i = 0;
    for (auto _ : state) {
        fixture.pane->applyChapter(chapters[i++ % 2]);
        QCoreApplication::processEvents();
    }
}
QUILL_BENCHMARK(BM_OpenChapterInPane)->Unit(benchmark::kMillisecond);

// The same keystroke typed into the pane view: the text field, the bridge to the model, the
// highlights handed back to the field, one pass of the event loop.
static void BM_KeystrokeLargeChapterInView(benchmark::State& state) {
    PaneFixture fixture;
    EditorBodyWidget view(QStringLiteral("1"), EditorPageParts::pane(*fixture.session, QStringLiteral("1")));
    view.resize(900, 800);
    view.show();
    fixture.pane->applyChapter(PaneFixture::chapter(Corpus::defaultSeed));
    QCoreApplication::processEvents();
    auto* field = view.contentField();
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(25000);
    field->setTextCursor(cursor);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("字"));
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::processEvents();
    }
    state.counters["typed"] = double(fixture.pane->contentController()->text().size() - 50000);
}
QUILL_BENCHMARK(BM_KeystrokeLargeChapterInView)->Unit(benchmark::kMicrosecond);
