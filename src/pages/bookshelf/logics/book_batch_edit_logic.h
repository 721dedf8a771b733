#pragma once

#include "entity/book_entity.h"
#include "event/event_bus.h"
#include "logic/base_logic.h"

#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

// The books of one shelf level ("" = the root shelf; groups are not listed) with a selection
// that lives only here: a reload reads new records and so clears it, except the reload after a
// finished sync, which keeps the selected books that are still listed. Moves and deletes write
// one book at a time, in list order, without a common transaction.
class BookBatchEditLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit BookBatchEditLogic(QString groupId, QObject* parent = nullptr);

    const QString& groupId() const { return groupId_; }
    const QList<BookPtr>& books() const { return books_; }
    int loadCount() const { return loadCount_; }

    QCoro::Task<> getData();
    void toggle(const QString& bookId);
    bool isSelected(const QString& bookId) const { return selected_.contains(bookId); }
    bool hasSelection() const { return !selected_.isEmpty(); }

    // Each selected book not already in the target goes to its end, one after another; then a
    // reload. Nothing happens without a selection.
    QCoro::Task<> moveSelected(QString groupId);
    // The selected books go to the trash; then a reload.
    QCoro::Task<> deleteSelected();

private:
    QList<BookPtr> selectedBooks() const;
    QCoro::Task<> load(bool keepSelection);

    QString groupId_;
    QList<BookPtr> books_;
    QSet<QString> selected_;
    int loadCount_ = 0;
    EventBus::Subscription syncSub_;
};
