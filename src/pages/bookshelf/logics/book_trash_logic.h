#pragma once

#include "entity/book_entity.h"
#include "event/event_bus.h"
#include "logic/base_logic.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The book trash: the trashed books, newest deletion first, kept current with the trash's own
// clean-up. Restoring puts a book back on the root shelf with its former sort. Removals for good
// report a refused transaction; a book that could not be removed stays listed.
class BookTrashLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit BookTrashLogic(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    const QList<BookPtr>& books() const { return books_; }
    int loadCount() const { return loadCount_; }

    QCoro::Task<> getData();
    QCoro::Task<> restoreBook(BookPtr book);
    // Loading layer, removal, reload, then "删除成功" or the failure toast.
    QCoro::Task<bool> hardDeleteBook(BookPtr book);
    // Every listed book in turn, each in its own transaction; "操作成功" when all went.
    QCoro::Task<bool> cleanTrash();

    static inline const QString restored = QStringLiteral("恢复成功");
    static inline const QString deleted = QStringLiteral("删除成功");
    static inline const QString cleaned = QStringLiteral("操作成功");
    static inline const QString deleteFailed = QStringLiteral("删除失败，请稍后重试");
    static inline const QString cleanFailed = QStringLiteral("部分书籍删除失败，请稍后重试");

private:
    QList<BookPtr> books_;
    int loadCount_ = 0;
    EventBus::Subscription cleanSub_;
};
