/*
 * Gathers the text for an export by reading the store afresh in a coroutine, then leaves the
 * formatting of books and chapter lists to BookIEUtil, while a single chapter is returned as
 * stored.
 */
#include "pages/book/logics/export_book_text.h"

#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "services/book_io/book_ie_util.h"

#include <memory>

namespace ExportBookText {

QCoro::Task<QString> load(ExportMode mode, QString bookId, QList<ChapterPtr> chapters, bool markerFormat) {
    const TBChapter store;
    switch (mode) {
    case ExportMode::multiChapter: {
        QList<ChapterPtr> filled;
        for (const ChapterPtr& entry : std::as_const(chapters)) {
            // The list holds shared pointers, so filling an entry directly would change the
            // chapter for its other holders too.
            auto copy = std::make_shared<ChapterEntity>(*entry);
            auto read = store.findChapter(copy->id);
            const ChapterPtr stored = co_await std::move(read);
            if (stored)
                copy->content = stored->content;
            filled << copy;
        }
        co_return BookIEUtil::generateExportMultiChapterContent(filled, markerFormat);
    }
    case ExportMode::singleChapter: {
        // An empty selection must end here, because first() needs at least one entry.
        if (chapters.isEmpty())
            co_return QString();
        auto read = store.findChapter(chapters.first()->id);
        const ChapterPtr stored = co_await std::move(read);
        co_return stored ? stored->content : QString();
    }
    case ExportMode::book: {
        BookFindOptions options;
        // The chapters' content has to be asked for, as the formatter works from this book alone.
        options.containsContent = true;
        options.isDeleted = false;
        options.isExpunged = false;
        auto read = TBBook().findBook(bookId, true, options);
        const BookPtr book = co_await std::move(read);
        co_return book ? BookIEUtil::generateExportBookContent(*book, markerFormat) : QString();
    }
    }
    // Reached only with a mode outside the three enumerators.
    co_return QString();
}

} // namespace ExportBookText
