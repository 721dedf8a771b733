#include "corpus.h"
#include "services/book_io/book_ie_util.h"

#include <QDir>
#include <QFile>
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

// The backup writes every book this way once a day; the export dialog on demand.
static void BM_ExportMarker(benchmark::State& state) {
    const BookEntity& book = corpusBook();
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = BookIEUtil::generateExportBookContent(book, true);
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["characters"] = double(size);
}
BENCHMARK(BM_ExportMarker)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond);

// A 10 MB GBK text of 3,000 chapters to a stored book: decode, split and one transaction.
static void BM_ImportTxtGbk(benchmark::State& state) {
    // The writing database goes to a throw-away folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const CorpusBook corpus = Corpus::book(3000, 1700);
    QString text;
    for (int i = 0; i < corpus.chapters.size(); ++i)
        text += QStringLiteral("第%1章 ").arg(i + 1) + corpus.chapters[i].title + QLatin1Char('\n') +
                corpus.chapters[i].content;
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk(text);
    const QString path = dir.filePath(QStringLiteral("corpus.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the corpus file");
        return;
    }
    file.close();
    for (auto _ : state) {
        const bool stored = QCoro::waitFor(BookIEUtil::importBook(path));
        if (!stored) {
            state.SkipWithError("import failed");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ImportTxtGbk)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(BM_ImportMarkerSeparatorLine)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
