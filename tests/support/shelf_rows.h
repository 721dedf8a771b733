/*
 * Empties the four bookshelf tables and adds single books or groups, and each helper waits through
 * awaitTask for its database work, so a test can call them in sequence and read the shelf straight
 * afterwards.
 */
#pragma once

#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "support/await_task.h"

// Rows of the bookshelf for the shelf tests, stored through the mappers (dirty, stamped).
namespace quill_test {

inline void clearShelf() {
    for (const char* table : {"book", "book_group", "book_volume", "book_chapter"})
        awaitTask(TBBase().rawDelete(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
}

inline void addShelfBook(const QString& id, qint64 sort, const QString& groupId = {}, bool trashed = false) {
    BookEntity b;
    b.id = id;
    b.name = QStringLiteral("书") + id;
    b.groupId = groupId;
    b.sort = sort;
    awaitTask(TBBook().createBook(b));
    // The row is stored live first, because softDeleteBook is given only the id of a book.
    if (trashed)
        awaitTask(TBBook().softDeleteBook(id));
}

inline void addShelfGroup(const QString& id, qint64 sort) {
    GroupEntity g;
    g.id = id;
    g.name = QStringLiteral("组") + id;
    g.sort = sort;
    awaitTask(TBGroup().createGroup(g));
}

} // namespace quill_test
