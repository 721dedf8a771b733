#include "app/studio_presenters.h"
#include "appearance/theme_util.h"
#include "bench_sandbox.h"
#include "bm_stored_book.h"
#include "corpus.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "data/local/writer_db.h"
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
#include "sqlite_floor.h"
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
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

// What an author waits for in the editor, measured on the editor page as the studio composes it
// (toolbar, catalogue, pane, status bar, highlights, the save throttle, the font the studio
// installs at start-up) beside a bare QTextEdit holding the same text in the same program: the
// benchmarks with "Bare" in their names are the floors of the ones without. The bare field takes
// the pane's own font object, fixed line height, document margin, text width and visible height,
// so that both lay out and paint the same characters.
namespace {
constexpr int windowWidth = 1080;
constexpr int windowHeight = 728;
// Keys typed at a human pace: one every 200 ms for the CPU, 150 ms for key to pixels.
constexpr int paceMs = 200;
constexpr int pixelsPaceMs = 150;
constexpr int paceKeys = 40;
// How long the page may take to open its book before the benchmark fails.
constexpr int openLimitMs = 60'000;
// Untimed keys before the timed ones, on both sides: the first second of typing brings work done
// once (the status line's and the catalogue's first figures, the first save, shaping their
// words), which is not what each key costs.
constexpr int warmUpKeys = 5;

void drain() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// As the author's window is: active, so that the field has the keyboard focus and draws its
// caret. Without a window manager the window asks the X server for the focus itself.
bool activate(QWidget* window, QWidget* field) {
    window->activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!window->isActiveWindow() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    field->setFocus();
    drain();
    return field->hasFocus();
}

// The CPU time of the calling thread: the UI thread's own work, whatever the other threads do.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Lets the event loop run for `ms` as it does between two keys: timers fire, posted work runs,
// and the thread sleeps while there is nothing to do.
void idle(int ms) {
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void press(QWidget* field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(field, &event);
}

void typeKey(QWidget* field) {
    press(field, Qt::Key(0), Qt::NoModifier, QStringLiteral("字"));
}

// Whether the caret of `field` lies wholly in the part of the field the window shows.
bool caretOnScreen(QTextEdit* field) {
    // In the viewport's coordinates: a plain QTextEdit's opaque viewport hides the field itself.
    const QRect caret = field->cursorRect();
    return !caret.isEmpty() && field->viewport()->visibleRegion().boundingRect().contains(caret);
}

// Counts the paints of a widget; `afterPaint`, when set, runs once a paint has ended (the event
// loop comes back to it after the paint and the window's flush).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget)
        : widget_(widget) {
        widget_->installEventFilter(this);
    }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    int paints() const { return paints_; }
    std::function<void()> afterPaint;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints_;
            if (afterPaint)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (afterPaint)
                            afterPaint();
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* widget_;
    int paints_ = 0;
};

// Runs `keys`, then the event loop until a paint of the field with its caret on screen, and the
// window's flush, have ended, or `limitMs` passed: how long that took, or none. The paint's end
// is when the event loop takes up its next event other than a paint, or returns: the work the
// page queued to follow its paints runs right after it, in the same turn, and is no part of the
// wait for the pixels.
std::optional<qint64> timeToCaretPainted(QTextEdit* field, const std::function<void()>& keys,
                                         int limitMs = 2000) {
    class PaintEnd : public QObject {
    public:
        PaintEnd(QTextEdit* field, const QElapsedTimer& clock)
            : field_(field)
            , clock_(clock) {
            qApp->installEventFilter(this);
        }
        ~PaintEnd() override { qApp->removeEventFilter(this); }
        // After a paint with the caret on screen: the paint's end, taken now if not yet.
        void ended() {
            if (painted_ && !end_)
                end_ = clock_.nsecsElapsed();
        }
        const std::optional<qint64>& end() const { return end_; }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            // The other widgets of the same window are painted before the flush.
            if (event->type() != QEvent::Paint)
                ended();
            else if (!painted_ && watched == field_->viewport())
                painted_ = caretOnScreen(field_);
            return false;
        }

    private:
        QTextEdit* field_;
        const QElapsedTimer& clock_;
        bool painted_ = false;
        std::optional<qint64> end_;
    };
    QElapsedTimer clock;
    PaintEnd paint(field, clock);
    clock.start();
    keys();
    while (!paint.end() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents();
        paint.ended();
    }
    return paint.end();
}

// What the pane shows its text with, taken from the composed page.
struct PaneLook {
    // Whether it was taken: none when the page did not open.
    bool taken = false;
    QFont font;
    QTextBlockFormat line;
    qreal documentMargin = 0;
    int textWidth = 0;
    int visibleHeight = 0;
};
const PaneLook& paneLook();

// The editor page over a stored book whose one chapter holds `length` characters, 2,000
// sensitive words highlighted, the chapter open in the left pane. A page that did not open says
// why in error(); the benchmark then fails (see failed()).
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
        ControllerRegistry::instance().reset();
        // The page's work on the pool's threads (a long chapter's sensitive-word scan) ends here:
        // left running, it would count as the CPU time of whatever is measured next.
        bench::drainPool();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HiveUtil::close();
    }

    const QString& error() const { return error_; }
    // Fails the benchmark when the page did not open.
    bool failed(benchmark::State& state) const {
        if (error_.isEmpty())
            return false;
        state.SkipWithError(error_.toStdString().c_str());
        return true;
    }

    // As a click on the shelf does: the book is read with its tree, then the page opens on it.
    void openPage(const BookEntity& book) {
        BookFindOptions options;
        options.isDeleted = false;
        const BookPtr stored = bench::awaitTask(TBBook().findBook(book.id, true, options));
        if (!stored) {
            error_ = QStringLiteral("the book %1 is not in the writing file").arg(book.id);
            return;
        }
        book_ = *stored;
        book_.recentChapterId = book.recentChapterId;
        chapterId_ = book.recentChapterId;
        auto& registry = ControllerRegistry::instance();
        page_ = new BookEditorPage(std::any(book_), std::make_shared<StudioEditorPresenter>(&host_));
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
        if (!bench::waitUntil(loaded, openLimitMs)) {
            error_ = QStringLiteral("the page did not open the book within %1 s").arg(openLimitMs / 1000);
            return;
        }
        drain();
        field_ = page_->findChild<EditorBodyWidget*>()->contentField();
    }

    // Settings, hot keys, overlays, fonts and the editor configuration as the studio's start-up
    // sets them up.
    static void setUp() {
        if (!HiveUtil::isOpen()) {
            const QString folder = bench::sandbox() + QStringLiteral("/studio-hive");
            QDir().mkpath(folder);
            HiveUtil::initAt(folder);
        }
        // The built-in families are installed fonts under other names: without this the editor
        // would draw with whatever family the name falls back to.
        ThemeUtil::refreshAllFontList();
        ThemeUtil::applyCachedDynamicFont();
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
    // The scroll area's viewport the page scrolls in.
    QWidget* scrollViewport() const { return field_->parentWidget()->parentWidget(); }
    // As an author does: Ctrl+End in the text, then the view settles.
    bool caretAtEnd() {
        if (!activate(&host_, field_))
            return false;
        press(field_, Qt::Key_End, Qt::ControlModifier);
        idle(3 * paceMs);
        return caretOnScreen(field_);
    }

private:
    OverlayHost host_;
    BookEntity book_;
    QString chapterId_;
    BookEditorPage* page_ = nullptr;
    EditorBodyTabLogic* pane_ = nullptr;
    EditorContentField* field_ = nullptr;
    QString error_;
};

const PaneLook& paneLook() {
    static const PaneLook look = [] {
        StudioEditor studio(1000);
        PaneLook taken;
        if (!studio.error().isEmpty())
            return taken;
        EditorContentField* field = studio.field();
        taken.font = field->document()->defaultFont();
        taken.line = field->document()->firstBlock().blockFormat();
        taken.documentMargin = field->document()->documentMargin();
        taken.textWidth = field->viewport()->width();
        taken.visibleHeight = studio.scrollViewport()->height();
        taken.taken = true;
        return taken;
    }();
    return look;
}

// The floor: a plain QTextEdit showing the text as the pane does (its font, line height, margin,
// text width and visible height), on its own window.
class BareEditor {
public:
    explicit BareEditor(const QString& text) {
        const PaneLook& look = paneLook();
        edit_.setFrameShape(QFrame::NoFrame);
        edit_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_.setFont(look.font);
        edit_.document()->setDefaultFont(look.font);
        edit_.document()->setDocumentMargin(look.documentMargin);
        edit_.resize(look.textWidth, look.visibleHeight);
        edit_.show();
        setText(text);
        drain();
    }
    QTextEdit* field() { return &edit_; }
    // The text in one edit, every block with the pane's line height.
    void setText(const QString& text) {
        QTextCursor c(edit_.document());
        c.beginEditBlock();
        edit_.document()->clear();
        c.setBlockFormat(paneLook().line);
        c.insertText(text);
        c.endEditBlock();
    }
    bool caretAtEnd() {
        if (!activate(&edit_, &edit_))
            return false;
        press(&edit_, Qt::Key_End, Qt::ControlModifier);
        idle(3 * paceMs);
        return caretOnScreen(&edit_);
    }

private:
    QTextEdit edit_;
};

QString chapterText(int length) {
    return Corpus::text(length, Corpus::defaultSeed);
}

void warmUp(QWidget* field) {
    for (int i = 0; i < warmUpKeys; ++i) {
        typeKey(field);
        idle(paceMs);
    }
}

// Keys typed at the end of the text one every `paceMs`, the event loop running between them. The
// time of a key is the UI thread's CPU time from the key to the next key: its handling and first
// paint ("keyMs"), then the work it leaves behind (the typing aid, the caret check, scrolling,
// the save and history paths, the highlights: "afterMs"). "offScreen" counts keys whose caret the
// view did not show before the next key.
void keysAtHumanPace(benchmark::State& state, QTextEdit* field) {
    warmUp(field);
    PaintCounter painted(field->viewport());
    double keyNs = 0;
    double afterNs = 0;
    int offScreen = 0;
    qint64 firstPaint = 0;
    painted.afterPaint = [&firstPaint] {
        if (firstPaint == 0)
            firstPaint = threadCpuNs();
    };
    for (auto _ : state) {
        firstPaint = 0;
        const qint64 start = threadCpuNs();
        typeKey(field);
        idle(paceMs);
        const qint64 end = threadCpuNs();
        if (firstPaint == 0)
            state.SkipWithError("the key was never painted");
        if (!caretOnScreen(field))
            ++offScreen;
        keyNs += double(firstPaint - start);
        afterNs += double(end - firstPaint);
        state.SetIterationTime(double(end - start) / 1e9);
    }
    const double keys = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["keyMs"] = keyNs / keys / 1e6;
    state.counters["afterMs"] = afterNs / keys / 1e6;
    state.counters["offScreen"] = offScreen;
}

// Key to pixels at a human pace: each key timed alone from the key press until the field has
// painted with the caret on screen (through the window's backing store, as on screen), then the
// event loop runs to the next key. The time column is the mean; "median_us" and "p90_us" the
// spread.
void keysToPixels(benchmark::State& state, QTextEdit* field) {
    warmUp(field);
    std::vector<qint64> nanos;
    for (auto _ : state) {
        const std::optional<qint64> elapsed = timeToCaretPainted(field, [field] { typeKey(field); });
        if (!elapsed) {
            state.SkipWithError("the key was never painted on screen");
            break;
        }
        nanos.push_back(*elapsed);
        state.SetIterationTime(double(*elapsed) / 1e9);
        idle(pixelsPaceMs - int(*elapsed / 1'000'000));
    }
    if (nanos.empty())
        return;
    std::sort(nanos.begin(), nanos.end());
    state.counters["median_us"] = double(nanos[nanos.size() / 2]) / 1000;
    state.counters["p90_us"] = double(nanos[nanos.size() * 9 / 10]) / 1000;
}

// 200 keys arriving faster than the editor answers, until the last one is painted on screen.
void keyBurst(benchmark::State& state, QTextEdit* field) {
    for (auto _ : state) {
        const std::optional<qint64> elapsed = timeToCaretPainted(
            field,
            [field] {
                for (int i = 0; i < 200; ++i)
                    typeKey(field);
            },
            5000);
        if (!elapsed) {
            state.SkipWithError("the last key was never painted on screen");
            break;
        }
        state.SetIterationTime(double(*elapsed) / 1e9);
        state.PauseTiming();
        idle(3 * paceMs);
        state.ResumeTiming();
    }
}
} // namespace

// One character typed at the end of a 50,000-character chapter at a human pace, the caret on
// screen: the UI thread's CPU time per key, its deferred work included.
static void BM_KeyAtHumanPaceInView(benchmark::State& state) {
    StudioEditor studio(50'000);
    if (studio.failed(state))
        return;
    if (!studio.caretAtEnd()) {
        state.SkipWithError("the field took no focus, or Ctrl+End did not bring the caret on screen");
        return;
    }
    keysAtHumanPace(state, studio.field());
}
QUILL_BENCHMARK(BM_KeyAtHumanPaceInView)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(paceKeys)
    ->UseManualTime();

static void BM_KeyAtHumanPaceBareTextEdit(benchmark::State& state) {
    if (!paneLook().taken) {
        state.SkipWithError("the pane's look could not be taken: the page did not open");
        return;
    }
    BareEditor bare(chapterText(50'000));
    if (!bare.caretAtEnd()) {
        state.SkipWithError("the field took no focus, or Ctrl+End did not bring the caret on screen");
        return;
    }
    keysAtHumanPace(state, bare.field());
}
QUILL_BENCHMARK(BM_KeyAtHumanPaceBareTextEdit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(paceKeys)
    ->UseManualTime();

static void BM_KeyToPixelsInView(benchmark::State& state) {
    StudioEditor studio(50'000);
    if (studio.failed(state))
        return;
    if (!studio.caretAtEnd()) {
        state.SkipWithError("the field took no focus, or Ctrl+End did not bring the caret on screen");
        return;
    }
    keysToPixels(state, studio.field());
}
QUILL_BENCHMARK(BM_KeyToPixelsInView)->Unit(benchmark::kMicrosecond)->Iterations(paceKeys)->UseManualTime();

static void BM_KeyToPixelsBareTextEdit(benchmark::State& state) {
    if (!paneLook().taken) {
        state.SkipWithError("the pane's look could not be taken: the page did not open");
        return;
    }
    BareEditor bare(chapterText(50'000));
    if (!bare.caretAtEnd()) {
        state.SkipWithError("the field took no focus, or Ctrl+End did not bring the caret on screen");
        return;
    }
    keysToPixels(state, bare.field());
}
QUILL_BENCHMARK(BM_KeyToPixelsBareTextEdit)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(paceKeys)
    ->UseManualTime();

static void BM_KeyBurstInView(benchmark::State& state) {
    StudioEditor studio(50'000);
    if (studio.failed(state))
        return;
    if (!studio.caretAtEnd()) {
        state.SkipWithError("the field took no focus, or Ctrl+End did not bring the caret on screen");
        return;
    }
    keyBurst(state, studio.field());
}
QUILL_BENCHMARK(BM_KeyBurstInView)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

static void BM_KeyBurstBareTextEdit(benchmark::State& state) {
    if (!paneLook().taken) {
        state.SkipWithError("the pane's look could not be taken: the page did not open");
        return;
    }
    BareEditor bare(chapterText(50'000));
    if (!bare.caretAtEnd()) {
        state.SkipWithError("the field took no focus, or Ctrl+End did not bring the caret on screen");
        return;
    }
    keyBurst(state, bare.field());
}
QUILL_BENCHMARK(BM_KeyBurstBareTextEdit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// A chapter of 1M or 2M characters opened in a shown pane, timed until the pane has painted it.
// The window is made and shown before the clock starts and closed after it stops, on both sides.
// After the first paint the event loop runs on until the whole text is laid out: "busyMaxMs" is
// the longest the UI thread was then busy at once (the author's keys wait that long), "laidOutMs"
// when the layout was done.
namespace {
struct AfterPaint {
    double busyMaxMs = 0;
    double laidOutMs = 0;
};

AfterPaint afterFirstPaint(QTextEdit* field) {
    AfterPaint figures;
    QElapsedTimer clock;
    clock.start();
    const auto laidOut = [field] { return field->document()->lastBlock().layout()->lineCount() > 0; };
    while (clock.elapsed() < 10'000) {
        QElapsedTimer busy;
        busy.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        figures.busyMaxMs = std::max(figures.busyMaxMs, double(busy.nsecsElapsed()) / 1e6);
        if (laidOut() && figures.laidOutMs == 0)
            figures.laidOutMs = double(clock.nsecsElapsed()) / 1e6;
        // Past the layout, a while longer for what it set off.
        if (figures.laidOutMs > 0 && clock.elapsed() > figures.laidOutMs + 500)
            break;
        if (!laidOut())
            continue;
        QThread::msleep(1);
    }
    return figures;
}

void reportAfterPaint(benchmark::State& state, const std::vector<AfterPaint>& runs) {
    double busy = 0;
    double laid = 0;
    for (const AfterPaint& run : runs) {
        busy = std::max(busy, run.busyMaxMs);
        laid = std::max(laid, run.laidOutMs);
    }
    state.counters["busyMaxMs"] = busy;
    state.counters["laidOutMs"] = laid;
}
} // namespace

static void BM_OpenBigChapterInView(benchmark::State& state) {
    const int length = int(state.range(0));
    std::unique_ptr<StudioEditor> studio;
    std::vector<AfterPaint> after;
    for (auto _ : state) {
        state.PauseTiming();
        studio.reset();
        studio = std::make_unique<StudioEditor>(length, false);
        if (studio->failed(state))
            break;
        const QString id = StudioEditor::lastChapterId();
        PaintCounter painted(studio->field()->viewport());
        QElapsedTimer clock;
        clock.start();
        state.ResumeTiming();
        bench::awaitTask(studio->pane()->updateEditChapterInfo(id, true));
        // The pane shows the text once a paint has come after it was set.
        const int before = painted.paints();
        while (painted.paints() == before && clock.elapsed() < 10'000)
            QCoreApplication::processEvents();
        state.PauseTiming();
        if (studio->field()->document()->characterCount() < length || painted.paints() == before) {
            state.SkipWithError("the chapter did not open, or was never painted");
            break;
        }
        after.push_back(afterFirstPaint(studio->field()));
        state.ResumeTiming();
    }
    reportAfterPaint(state, after);
}
QUILL_BENCHMARK(BM_OpenBigChapterInView)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

static void BM_OpenBigChapterBareTextEdit(benchmark::State& state) {
    const int length = int(state.range(0));
    if (!paneLook().taken) {
        state.SkipWithError("the pane's look could not be taken: the page did not open");
        return;
    }
    StudioEditor::setUp();
    std::unique_ptr<floor_sql::Connection> db;
    std::unique_ptr<floor_sql::Statement> read;
    std::unique_ptr<floor_sql::Statement> warm;
    std::unique_ptr<BareEditor> bare;
    std::vector<AfterPaint> after;
    for (auto _ : state) {
        state.PauseTiming();
        bare.reset();
        // A new row of the same text in the same file, as the studio's side stores one for each
        // open; read here through the C API alone.
        StudioEditor::storeOneChapterBook(length, false);
        if (!db) {
            db = std::make_unique<floor_sql::Connection>(WriterDB::instance().currentPath());
            read = std::make_unique<floor_sql::Statement>(*db, "SELECT content FROM book_chapter WHERE id=?");
            warm = std::make_unique<floor_sql::Statement>(
                *db, "SELECT length(content) FROM book_chapter WHERE id=?");
        }
        const std::string id = StudioEditor::lastChapterId().toStdString();
        // The studio's connection wrote the row and holds its pages; this one reads them once
        // before the clock, so that both read the text from their page cache.
        while (warm->ok() && warm->bind(1, id).step()) {
        }
        bare = std::make_unique<BareEditor>(QString());
        PaintCounter painted(bare->field()->viewport());
        QElapsedTimer clock;
        clock.start();
        state.ResumeTiming();
        QString text;
        while (read->ok() && read->bind(1, id).step())
            text = read->string(0);
        bare->setText(text);
        const int before = painted.paints();
        while (painted.paints() == before && clock.elapsed() < 10'000)
            QCoreApplication::processEvents();
        state.PauseTiming();
        if (bare->field()->document()->characterCount() < length || painted.paints() == before) {
            state.SkipWithError("the chapter was not read, or was never painted");
            break;
        }
        after.push_back(afterFirstPaint(bare->field()));
        state.ResumeTiming();
    }
    reportAfterPaint(state, after);
}
QUILL_BENCHMARK(BM_OpenBigChapterBareTextEdit)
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
        if (studio->failed(state))
            break;
        studio->caretAtEnd();
        state.ResumeTiming();
        paste(studio->field(), text);
    }
}
QUILL_BENCHMARK(BM_PasteInView)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

static void BM_PasteBareTextEdit(benchmark::State& state) {
    if (!paneLook().taken) {
        state.SkipWithError("the pane's look could not be taken: the page did not open");
        return;
    }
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
QUILL_BENCHMARK(BM_PasteBareTextEdit)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The companion of BM_OpenBookTree: a 3,000-chapter, 6M-character book opened on the editor page
// until its catalogue and its recent chapter in the pane are painted.
namespace {
// The book stored in the benchmark's own writing file (see bench::guarded).
BookEntity storeBigBook() {
    static const CorpusBook source = Corpus::book(3000, 2000);
    BookEntity book;
    book.id = QStringLiteral("big-book");
    book.name = source.name;
    bench::awaitTask(TBBase::runTransaction([book](SqlExecutor& txn) mutable {
        TBBook().createBook(txn, book);
        writeCorpusBook(txn, source, book.id, QStringLiteral("big-"));
    }));
    book.recentChapterId = QStringLiteral("big-c0");
    return book;
}
} // namespace

static void BM_OpenBookInView(benchmark::State& state) {
    StudioEditor::setUp();
    const BookEntity book = storeBigBook();
    std::unique_ptr<StudioEditor> studio;
    for (auto _ : state) {
        state.PauseTiming();
        studio.reset();
        StudioEditor::setUp();
        state.ResumeTiming();
        studio = std::make_unique<StudioEditor>(book);
        if (studio->failed(state))
            break;
    }
}
QUILL_BENCHMARK(BM_OpenBookInView)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
