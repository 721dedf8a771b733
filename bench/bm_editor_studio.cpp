#include "bench_sandbox.h"
#include "corpus.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_content_field.h"
#include "services/hotkeys/hot_key_util.h"
#include "settings/hive_util.h"
#include "support/fake_hot_key_facility.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// What an author waits for in the editor, measured on the editor page as the studio composes it
// (toolbar, catalogue, pane, status bar, highlights, the save throttle) beside a bare QTextEdit
// holding the same text in the same program: the benchmarks with "Bare" in their names are the
// floors of the ones without.
namespace {
constexpr int windowWidth = 1080;
constexpr int windowHeight = 728;

void drain() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void type(QWidget* field, int keys = 1) {
    for (int i = 0; i < keys; ++i) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("字"));
        QCoreApplication::sendEvent(field, &press);
    }
    drain();
}

// The editor page over a stored book whose one chapter holds `length` characters, 2,000
// sensitive words highlighted, the chapter open in the left pane.
class StudioEditor {
public:
    explicit StudioEditor(int length, bool open = true) {
        setUp();
        openPage(storeOneChapterBook(length, open));
    }

    // The page over a stored book, its recent chapter (if any) open in the left pane.
    explicit StudioEditor(const BookEntity& book) {
        setUp();
        openPage(book);
    }
    ~StudioEditor() {
        delete page_;
        OverlayHost::setCurrent(nullptr);
        ControllerRegistry::instance().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HiveUtil::close();
    }

    // As a click on the shelf does: the book is read with its tree, then the page opens on it.
    void openPage(const BookEntity& book) {
        BookFindOptions options;
        options.isDeleted = false;
        const BookPtr stored = bench::awaitTask(TBBook().findBook(book.id, true, options));
        book_ = stored ? *stored : book;
        book_.recentChapterId = book.recentChapterId;
        chapterId_ = book.recentChapterId;
        OverlayHost::setCurrent(&host_);
        auto& registry = ControllerRegistry::instance();
        page_ = new BookEditorPage(std::any(book_));
        host_.setContent(page_);
        host_.resize(windowWidth, windowHeight);
        host_.show();
        auto* editor = registry.find<BookEditorLogic>();
        pane_ = registry.find<EditorBodyTabLogic>(QStringLiteral("1"));
        // Until the catalogue holds the book's tree and the pane its chapter.
        auto* menu = registry.find<BookMenuLogic>();
        // (A book opened without a recent chapter only waits for the editor.)
        const auto loaded = [&] {
            if (!editor->isReady())
                return false;
            if (chapterId_.isEmpty())
                return true;
            const BookEntity& tree = menu->book();
            return (!tree.volumeList.isEmpty() || !tree.chapterList.isEmpty()) && pane_->chapter();
        };
        while (!loaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        drain();
        field_ = page_->findChild<EditorBodyWidget*>()->contentField();
    }

    // Settings, hot keys, overlays and the editor configuration as the studio sets them up.
    static void setUp() {
        if (!HiveUtil::isOpen()) {
            const QString folder = bench::sandbox() + QStringLiteral("/studio-hive");
            QDir().mkpath(folder);
            HiveUtil::initAt(folder);
        }
        static FakeHotKeyFacility facility;
        HotKeyUtil::instance().setFacility(&facility);
        OverlaySettings::init();
        OverlaySettings::current().animationMs = 0;
        if (ControllerRegistry::instance().find<EditorConfigLogic>())
            return;
        auto* config = ControllerRegistry::instance().put(new EditorConfigLogic, {}, true);
        config->setDiySensitiveList(Corpus::words(2000));
        config->setIsUseDiySensitive(true);
        config->setIsSensitiveHighlight(true);
    }

    // A new book in the writing database with one chapter of `length` characters.
    static BookEntity storeOneChapterBook(int length, bool open) {
        static int serial = 0;
        BookEntity book;
        book.id = QStringLiteral("studio-%1").arg(++serial);
        book.name = QStringLiteral("长篇");
        ChapterEntity chapter =
            ChapterEntity::newChapter(Corpus::text(length, Corpus::defaultSeed),
                                      book.id + QStringLiteral("-c"), 1, QStringLiteral("第一章"), 0);
        chapter.bookId = book.id;
        chapter.wordCount = chapter.content.size();
        bench::awaitTask(TBBook().createBook(book));
        bench::awaitTask(TBChapter().createChapter(chapter));
        book.recentChapterId = open ? chapter.id : QString();
        lastChapterId() = chapter.id;
        return book;
    }
    static QString& lastChapterId() {
        static QString id;
        return id;
    }

    EditorContentField* field() const { return field_; }
    EditorBodyTabLogic* pane() const { return pane_; }
    void caretAtEnd() {
        field_->setFocus();
        QTextCursor cursor = field_->textCursor();
        cursor.movePosition(QTextCursor::End);
        field_->setTextCursor(cursor);
        drain();
    }

private:
    OverlayHost host_;
    BookEntity book_;
    QString chapterId_;
    BookEditorPage* page_ = nullptr;
    EditorBodyTabLogic* pane_ = nullptr;
    EditorContentField* field_ = nullptr;
};

// The floor: a plain QTextEdit of the pane's size and font, with the same text.
class BareEditor {
public:
    explicit BareEditor(const QString& text) {
        edit_.resize(windowWidth - 300, windowHeight - 100);
        edit_.setPlainText(text);
        edit_.show();
        edit_.setFocus();
        drain();
    }
    QTextEdit* field() { return &edit_; }
    void caretAtEnd() {
        QTextCursor cursor = edit_.textCursor();
        cursor.movePosition(QTextCursor::End);
        edit_.setTextCursor(cursor);
        drain();
    }

private:
    QTextEdit edit_;
};

QString chapterText(int length) {
    return Corpus::text(length, Corpus::defaultSeed);
}
} // namespace

// One character typed at the end of a 50,000-character chapter, through to the repaint: the CPU
// time is the UI thread's, the real time is key to pixels.
static void BM_KeystrokeAtEndInView(benchmark::State& state) {
    StudioEditor studio(50'000);
    studio.caretAtEnd();
    for (auto _ : state)
        type(studio.field());
}
BENCHMARK(BM_KeystrokeAtEndInView)->Unit(benchmark::kMicrosecond)->MinTime(2);

static void BM_KeystrokeBareTextEdit(benchmark::State& state) {
    BareEditor bare(chapterText(50'000));
    bare.caretAtEnd();
    for (auto _ : state)
        type(bare.field());
}
BENCHMARK(BM_KeystrokeBareTextEdit)->Unit(benchmark::kMicrosecond)->MinTime(2);

// Key to pixels: one character typed at the end of a 50,000-character chapter, timed alone from
// the key press until the text field's viewport has painted it (through the window's backing
// store, as on screen). The median and 90th percentile of the keys are the counters; the time
// column is their mean, which also carries the keys that met a timer's work.
namespace {
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget)
        : widget_(widget) {
        widget_->installEventFilter(this);
    }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    QWidget* widget_;
    int paints_ = 0;
};

void keysToPixels(benchmark::State& state, QTextEdit* field) {
    PaintCounter painted(field->viewport());
    std::vector<qint64> nanos;
    QElapsedTimer clock;
    for (auto _ : state) {
        const int before = painted.paints();
        clock.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("字"));
        QCoreApplication::sendEvent(field, &press);
        while (painted.paints() == before && clock.elapsed() < 1000)
            QCoreApplication::processEvents();
        nanos.push_back(clock.nsecsElapsed());
        if (painted.paints() == before)
            state.SkipWithError("the key was never painted");
        drain();
    }
    if (nanos.empty())
        return;
    std::sort(nanos.begin(), nanos.end());
    state.counters["median_us"] = double(nanos[nanos.size() / 2]) / 1000;
    state.counters["p90_us"] = double(nanos[nanos.size() * 9 / 10]) / 1000;
}
} // namespace

static void BM_KeyToPixelsInView(benchmark::State& state) {
    StudioEditor studio(50'000);
    studio.caretAtEnd();
    keysToPixels(state, studio.field());
}
BENCHMARK(BM_KeyToPixelsInView)->Unit(benchmark::kMicrosecond)->MinTime(2)->UseRealTime();

static void BM_KeyToPixelsBareTextEdit(benchmark::State& state) {
    BareEditor bare(chapterText(50'000));
    bare.caretAtEnd();
    keysToPixels(state, bare.field());
}
BENCHMARK(BM_KeyToPixelsBareTextEdit)->Unit(benchmark::kMicrosecond)->MinTime(2)->UseRealTime();

// 200 keys arriving faster than the editor answers, until all are handled and painted.
static void BM_KeyBurstInView(benchmark::State& state) {
    StudioEditor studio(50'000);
    studio.caretAtEnd();
    for (auto _ : state)
        type(studio.field(), 200);
}
BENCHMARK(BM_KeyBurstInView)->Unit(benchmark::kMillisecond);

static void BM_KeyBurstBareTextEdit(benchmark::State& state) {
    BareEditor bare(chapterText(50'000));
    bare.caretAtEnd();
    for (auto _ : state)
        type(bare.field(), 200);
}
BENCHMARK(BM_KeyBurstBareTextEdit)->Unit(benchmark::kMillisecond);

// A chapter of 1M or 2M characters opened in the pane until it is painted.
static void BM_OpenBigChapterInView(benchmark::State& state) {
    const int length = int(state.range(0));
    std::unique_ptr<StudioEditor> studio;
    for (auto _ : state) {
        state.PauseTiming();
        studio.reset();
        studio = std::make_unique<StudioEditor>(length, false);
        const QString id = StudioEditor::lastChapterId();
        state.ResumeTiming();
        bench::awaitTask(studio->pane()->updateEditChapterInfo(id, true));
        drain();
    }
}
BENCHMARK(BM_OpenBigChapterInView)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

static void BM_OpenBigChapterBareTextEdit(benchmark::State& state) {
    const QString text = chapterText(int(state.range(0)));
    for (auto _ : state) {
        QTextEdit edit;
        edit.resize(windowWidth - 300, windowHeight - 100);
        edit.show();
        edit.setPlainText(text);
        drain();
    }
}
BENCHMARK(BM_OpenBigChapterBareTextEdit)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// 4 MB and 8 MB of text (in UTF-8: about 1.4M and 2.8M Chinese characters) pasted at the end of
// a 50,000-character chapter, until the pane is painted again.
namespace {
QString pasteText(qint64 bytes) {
    return Corpus::text(int(bytes / 3), Corpus::defaultSeed + 3);
}
void paste(QWidget* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(field, &press);
    drain();
}
} // namespace

static void BM_PasteInView(benchmark::State& state) {
    const QString text = pasteText(state.range(0) << 20);
    std::unique_ptr<StudioEditor> studio;
    for (auto _ : state) {
        state.PauseTiming();
        studio.reset();
        studio = std::make_unique<StudioEditor>(50'000);
        studio->caretAtEnd();
        state.ResumeTiming();
        paste(studio->field(), text);
    }
}
BENCHMARK(BM_PasteInView)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

static void BM_PasteBareTextEdit(benchmark::State& state) {
    const QString text = pasteText(state.range(0) << 20);
    std::unique_ptr<BareEditor> bare;
    for (auto _ : state) {
        state.PauseTiming();
        bare.reset();
        bare = std::make_unique<BareEditor>(chapterText(50'000));
        bare->caretAtEnd();
        state.ResumeTiming();
        paste(bare->field(), text);
    }
}
BENCHMARK(BM_PasteBareTextEdit)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The companion of BM_OpenBookTree: a 3,000-chapter, 6M-character book opened on the editor page
// until its catalogue and its recent chapter in the pane are painted.
namespace {
BookEntity storedBigBook() {
    static const BookEntity stored = [] {
        const CorpusBook source = Corpus::book(3000, 2000);
        BookEntity book;
        book.id = QStringLiteral("big-book");
        book.name = source.name;
        bench::awaitTask(TBBase::runTransaction([&source, book](SqlExecutor& txn) mutable {
            TBBook().createBook(txn, book);
            for (int v = 0; v < 30; ++v) {
                VolumeEntity volume;
                volume.id = QStringLiteral("big-v%1").arg(v);
                volume.bookId = book.id;
                volume.title = QStringLiteral("第%1卷").arg(v + 1);
                volume.sort = v + 1;
                TBVolume().createVolume(txn, volume);
            }
            qint64 n = 0;
            for (const CorpusChapter& chapter : source.chapters) {
                ChapterEntity c = ChapterEntity::newChapter(chapter.content, QStringLiteral("big-c%1").arg(n),
                                                            n % 100 + 1, chapter.title, 0);
                c.bookId = book.id;
                c.volumeId = QStringLiteral("big-v%1").arg(n / 100);
                c.wordCount = chapter.content.size();
                TBChapter().createChapter(txn, c);
                ++n;
            }
        }));
        book.recentChapterId = QStringLiteral("big-c0");
        return book;
    }();
    return stored;
}
} // namespace

static void BM_OpenBookInView(benchmark::State& state) {
    StudioEditor::setUp();
    const BookEntity book = storedBigBook();
    std::unique_ptr<StudioEditor> studio;
    for (auto _ : state) {
        state.PauseTiming();
        studio.reset();
        StudioEditor::setUp();
        state.ResumeTiming();
        studio = std::make_unique<StudioEditor>(book);
    }
}
BENCHMARK(BM_OpenBookInView)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
