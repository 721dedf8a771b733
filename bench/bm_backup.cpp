#include "bench_sandbox.h"
#include "corpus.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "services/backup/bak_util.h"
#include "settings/hive_util.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>

namespace {
constexpr int bookCount = 10;
constexpr int chaptersPerBook = 200;
constexpr qsizetype charactersPerChapter = 3000; // 600,000 characters a book

// Ten books in the offline writing database (the benchmark's own, see bench::guarded), written
// for each run of the benchmark.
void seedBooks() {
    const bool seeded = [] {
        QList<BookEntity> books;
        QList<ChapterEntity> chapters;
        for (int b = 0; b < bookCount; ++b) {
            const CorpusBook source =
                Corpus::book(chaptersPerBook, charactersPerChapter, Corpus::defaultSeed + b);
            BookEntity book;
            book.id = QStringLiteral("book%1").arg(b);
            book.name = source.name.isEmpty() ? QStringLiteral("书%1").arg(b) : source.name;
            book.sort = b;
            books << book;
            qint64 sort = 0;
            for (const CorpusChapter& c : source.chapters) {
                ChapterEntity chapter;
                chapter.id = QStringLiteral("b%1c%2").arg(b).arg(sort);
                chapter.bookId = book.id;
                chapter.title = c.title;
                chapter.content = c.content;
                chapter.wordCount = c.content.size();
                chapter.sort = sort++;
                chapters << chapter;
            }
        }
        auto task = TBBase::runTransaction([books, chapters](SqlExecutor& ex) mutable {
            for (BookEntity& book : books)
                TBBook().createBook(ex, book);
            for (ChapterEntity& chapter : chapters)
                TBChapter().createChapter(ex, chapter);
        });
        return bench::awaitTask(std::move(task));
    }();
    if (!seeded)
        qFatal("could not seed the benchmark books");
}
} // namespace

// The daily backup: ten books of 600,000 characters each, read with their chapters, turned into
// marker text and written as UTF-8 files into a new folder.
static void BM_BackupAllBooks(benchmark::State& state) {
    const QString root = bench::sandbox();
    HiveUtil::initAt(QDir(root).filePath(QStringLiteral("hive")));
    const QString bakDir = QDir(root).filePath(QStringLiteral("bak"));
    BakUtil::modifyBakDirectory(bakDir);
    BakUtil::modifyBakFormat(true);
    seedBooks();

    qint64 written = 0;
    for (auto _ : state) {
        bench::awaitTask(BakUtil::doOnceBak(false));
        state.PauseTiming();
        QDirIterator files(bakDir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            written += files.nextFileInfo().size();
        QDir(bakDir).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["books"] = bookCount;
    // What went to the files: the UTF-8 marker text of every book.
    state.SetBytesProcessed(written);
}
QUILL_BENCHMARK(BM_BackupAllBooks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
