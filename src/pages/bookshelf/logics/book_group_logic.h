#pragma once

#include "pages/bookshelf/logics/bookshelf_logic.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// One group's page: the group and its live books by sort, and what the page's menus do to them.
// Every action and every finished sync reloads and announces changed(""). While no group has the id (removed
// by a sync, say) the group's own actions do nothing.
class BookGroupLogic : public ShelfBooksLogic {
    Q_OBJECT
public:
    explicit BookGroupLogic(QString groupId, QObject* parent = nullptr);

    const QString& groupId() const { return groupId_; }
    // Null until the first load ends and while no group has the id.
    const GroupPtr& group() const { return group_; }
    QString groupName() const { return group_ ? QString(group_->name) : QString(); }
    const QList<BookPtr>& books() const { return books_; }
    int loadCount() const { return loadCount_; }

    QCoro::Task<> getData() override;
    QCoro::Task<> moveBook(BookPtr book, QString groupId) override;
    QCoro::Task<> deleteBook(BookPtr book) override;
    QCoro::Task<bool> openBook(QString bookId) override;
    QCoro::Task<> renameGroup(QString name);
    // Only a group that holds books asks before it is dissolved.
    bool dissolveNeedsConfirm() const { return group_ && !books_.isEmpty(); }
    // The group's books return to the root shelf with their sorts. False (and a toast) when the
    // store refused; false without a toast when there is no group.
    QCoro::Task<bool> dissolve();

private:
    QString groupId_;
    GroupPtr group_;
    QList<BookPtr> books_;
    int loadCount_ = 0;
    EventBus::Subscription syncSub_;
};
