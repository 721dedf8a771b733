#pragma once

#include "pages/bookshelf/logics/bookshelf_logic.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The order of one shelf level: on the root shelf ("") its books and groups together, inside a
// group that group's books. A reorder renumbers the level 1..n in one transaction; the mappers
// leave rows whose sort did not change untouched, so only moved items become dirty.
class BookSortLogic : public BaseLogic {
    Q_OBJECT
public:
    struct Move {
        int oldIndex = 0;
        int newIndex = 0;
    };

    explicit BookSortLogic(QString groupId, QObject* parent = nullptr);

    const QString& groupId() const { return groupId_; }
    const QList<ShelfItem>& items() const { return items_; }
    int loadCount() const { return loadCount_; }

    QCoro::Task<> getData();
    // Applies the moves and stores the new order. On failure the stored order is read again
    // (changed("") tells the view to rebuild) and "排序更新失败" is shown; on success nothing
    // is announced, since the view already shows the order.
    QCoro::Task<bool> reorder(QList<Move> moves);

    // Each move takes the item at the old index out and puts it at the new one, on the list the
    // previous moves left. Indices outside the list are ignored.
    static void applyMoves(QList<ShelfItem>& items, const QList<Move>& moves);

    static inline const QString saveFailed = QStringLiteral("排序更新失败");

private:
    QString groupId_;
    QList<ShelfItem> items_;
    int loadCount_ = 0;
};
