// Puts a book with one long chapter into the offline writing database of the home it runs in
// (HOME and the XDG folders as the studio sees them), the chapter as the book's recent one, so
// that opening the book from the shelf opens that chapter in the editor. With a file named, the
// chapter's text is also written there as UTF-8 (for the bare text field that measures beside it).
//   quill_make_book [characters, default 1000000] [text file]
#include "base/string_util.h"
#include "corpus.h"
#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/writer_db.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quill"));
    bool ok = true;
    const int length = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&ok) : 1'000'000;
    if (!ok || length <= 0) {
        std::fprintf(stderr, "usage: quill_make_book [characters] [text file]\n");
        return 2;
    }
    try {
        BookEntity book;
        book.id = QStringLiteral("measured-book");
        book.name = QStringLiteral("长篇");
        ChapterEntity chapter =
            ChapterEntity::newChapter(Corpus::text(length, Corpus::defaultSeed),
                                      QStringLiteral("measured-chapter"), 1, QStringLiteral("第一章"), 0);
        chapter.bookId = book.id;
        // The count the editor shows and stores, so that the first keystroke does not change it.
        chapter.wordCount = StringUtil::getTextContentCount(chapter.content);
        book.recentChapterId = chapter.id;
        if (argc > 2) {
            QFile text(QString::fromLocal8Bit(argv[2]));
            if (!text.open(QIODevice::WriteOnly) || text.write(chapter.content.toUtf8()) < 0)
                throw std::runtime_error("cannot write " + text.fileName().toStdString());
        }
        quill_test::awaitTask(TBBook().createBook(book));
        quill_test::awaitTask(TBChapter().createChapter(chapter));
        const Database db = quill_test::awaitTask(WriterDB::instance().db());
        quill_test::awaitTask(db.close());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quill_make_book: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", qPrintable(WriterDB::offlinePath()));
    return 0;
}
