#pragma once

#include "entity/book_entity.h"
#include "logic/base_logic.h"

#include <QString>
#include <qcoro/qcorotask.h>

// What the root shelf and a group's page both do to the books they show; the views that list
// books share their menus and reloads through it.
class ShelfBooksLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;

    // Reads the page's books again and announces changed("").
    virtual QCoro::Task<> getData() = 0;
    // The book goes to the end of the target ("" = the root shelf), even when it is there already.
    virtual QCoro::Task<> moveBook(BookPtr book, QString groupId) = 0;
    virtual QCoro::Task<> deleteBook(BookPtr book) = 0;
    // Opens the live book in the editor; false when it is gone.
    virtual QCoro::Task<bool> openBook(QString bookId) = 0;
};
