#include "bench_sandbox.h"
#include "corpus.h"
#include "data/local/tb_base.h"
#include "services/book_io/book_ie_util.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

// The corpus book in the shape the export reads: 3,000 chapters of 2,000 characters (6,000,000
// in all) in 30 volumes, each chapter holding its content.
const BookEntity& corpusBook() {
    static const BookEntity book = [] {
        const CorpusBook corpus = Corpus::book(3000, 2000);
        BookEntity b;
        b.id = QStringLiteral("bench");
        b.name = corpus.name;
        b.author = QStringLiteral("作者");
        for (int i = 0; i < corpus.chapters.size(); ++i) {
            if (i % 100 == 0) {
                auto volume = std::make_shared<VolumeEntity>();
                volume->title = QStringLiteral("第%1卷").arg(i / 100 + 1);
                b.volumeList << volume;
            }
            auto chapter = std::make_shared<ChapterEntity>();
            chapter->title = corpus.chapters[i].title;
            chapter->content = corpus.chapters[i].content;
            b.volumeList.last()->chapterList << chapter;
        }
        return b;
    }();
    return book;
}

} // namespace

// The backup writes every book this way once a day; the export dialog on demand: the marker text,
// its UTF-8 bytes and the file.
static void BM_ExportMarker(benchmark::State& state) {
    const BookEntity& book = corpusBook();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray utf8 = BookIEUtil::generateExportBookContent(book, true).toUtf8();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size() || !file.commit()) {
            state.SkipWithError("cannot write the export file");
            return;
        }
        bytes = utf8.size();
    }
    state.counters["bytes"] = double(bytes);
}
QUILL_BENCHMARK(BM_ExportMarker)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The worker's part of the Word export: fill the template and zip.
static void BM_ExportDocx(benchmark::State& state) {
    const QString text = BookIEUtil::generateExportBookContent(corpusBook(), true);
    QFile resource(BookIEUtil::docxTemplatePath);
    if (!resource.open(QIODevice::ReadOnly)) {
        state.SkipWithError("template resource missing");
        return;
    }
    const QByteArray templateBytes = resource.readAll();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> docx = BookIEUtil::generateDocxBytes(templateBytes, text);
        bytes = docx ? docx->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["docxBytes"] = double(bytes);
}
QUILL_BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond);

// A 10 MB GBK text of 3,000 chapters to a stored book: read, decode, split and one transaction.
static void BM_ImportTxtGbk(benchmark::State& state) {
    // Each run empties the tables of the writing database: the benchmark's own (bench::guarded).
    QTemporaryDir dir;
    const CorpusBook corpus = Corpus::book(3000, 1700);
    QString text;
    for (int i = 0; i < corpus.chapters.size(); ++i) {
        // Every heading on a line of its own, as a book's text has them.
        text += QStringLiteral("第%1章 ").arg(i + 1) + corpus.chapters[i].title + QLatin1Char('\n') +
                corpus.chapters[i].content;
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    }
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk(text);
    const QString path = dir.filePath(QStringLiteral("corpus.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the corpus file");
        return;
    }
    file.close();
    qint64 chapters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run stores into the same empty tables.
        for (const char* table : {"book", "book_volume", "book_chapter"})
            bench::awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        state.ResumeTiming();
        const bool stored = bench::awaitTask(BookIEUtil::importBook(path));
        if (!stored) {
            state.SkipWithError("import failed");
            return;
        }
        state.PauseTiming();
        chapters = TBBase::firstInt(
            bench::awaitTask(TBBase().rawQuery(QStringLiteral("SELECT COUNT(*) FROM book_chapter"))));
        state.ResumeTiming();
    }
    // A line of the prose may look like a heading too; fewer chapters than headings is a fault.
    if (chapters < corpus.chapters.size())
        state.SkipWithError("the import stored fewer chapters than the text has headings");
    state.counters["bytes"] = double(bytes.size());
    state.counters["chapters"] = double(chapters);
}
QUILL_BENCHMARK(BM_ImportTxtGbk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A hostile chapter header: one line holding 32,000 volume separators (320 KB). The header is
// read once, so the time grows with the line, not with its square.
static void BM_ImportMarkerSeparatorLine(benchmark::State& state) {
    const qsizetype separators = state.range(0);
    QString text = QStringLiteral("###书籍信息###\n书名：B\n###章节内容###\n#C#章");
    for (qsizetype i = 0; i < separators; ++i)
        text += QStringLiteral("#C# | #V#");
    text += QStringLiteral("卷\u2028#V#\n");
    for (auto _ : state) {
        const std::optional<BookEntity> book = BookIEUtil::parseImportBookContent(text, true);
        benchmark::DoNotOptimize(book);
    }
    state.counters["characters"] = double(text.size());
}
QUILL_BENCHMARK(BM_ImportMarkerSeparatorLine)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
