#include "pages/bookshelf/logics/edit_book_logic.h"

#include "base/clock.h"
#include "base/file_util.h"
#include "base/id_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "services/book_io/book_marker_format.h"

#include <stdexcept>

EditBookLogic::EditBookLogic(std::optional<BookEntity> book, QString groupId)
    : book_(std::move(book))
    , groupId_(std::move(groupId)) {}

QString EditBookLogic::trimmed(const QString& text) {
    return BookMarkerFormat::trimmed(text);
}

QString EditBookLogic::coverFileName() {
    return QStringLiteral("cover_%1.jpg").arg(Clock::nowMs());
}

namespace {
QString saveCover(const QByteArray& bytes) {
    const auto saved =
        FileUtil::saveFileToSandBox(bytes, EditBookLogic::coverFileName(), EditBookLogic::coverFolder);
    if (!saved.ok())
        throw std::runtime_error(saved.error.toStdString());
    return saved.path;
}
} // namespace

QCoro::Task<EditBookLogic::Result> EditBookLogic::save(QString name, QString author, QString intro) {
    if (!book_) {
        if (name.isEmpty())
            co_return Result{std::nullopt, emptyName};
        BookEntity book;
        book.id = IDUtil::getId();
        book.groupId = groupId_;
        if (pickedCover_)
            book.cover = saveCover(*pickedCover_);
        book.name = name;
        book.author = author;
        book.tag = intro;
        auto sortTask = TBGroup().getZeroGroupBookAndGroupSort();
        book.sort = co_await std::move(sortTask) + 1;
        auto createTask = TBBook().createBook(book);
        co_await std::move(createTask);
        co_return Result{book, {}};
    }
    if (trimmed(name).isEmpty())
        co_return Result{std::nullopt, emptyName};
    BookEntity book = *book_;
    if (pickedCover_)
        book.cover = saveCover(*pickedCover_);
    book.name = trimmed(name);
    book.author = trimmed(author);
    book.tag = trimmed(intro);
    auto updateTask = TBBook().updateBook(book);
    co_await std::move(updateTask);
    book_ = book;
    co_return Result{book, {}};
}
