/*
 * Declares the mapper of the book table together with the filter and options its reads accept.
 * Each operation has an asynchronous form that returns a task and a form that takes an executor,
 * for use on the worker or inside a transaction's action. The private helpers hold what both forms
 * share, mainly writes that receive their time from outside.
 */
#pragma once

#include "data/local/tb_base.h"
#include "entity/book_entity.h"

#include <QList>
#include <QStringList>

// A field left as nullopt adds no condition. With isDeleted, false asks for deletedAt = 0 and true
// for deletedAt above 0.
struct BookListFilter {
    std::optional<QString> groupId = std::nullopt;
    std::optional<bool> isDirty = std::nullopt;
    std::optional<bool> isDeleted = std::nullopt;
    std::optional<bool> isExpunged = std::nullopt;
};

// The state flags apply to the book and, when the tree is loaded, to its volumes, chapters and
// outline entries as well. containsContent has an effect only with the tree.
struct BookFindOptions {
    bool containsContent = false;
    // Asked as false: a live book.
    std::optional<bool> isDeleted = std::nullopt;
    std::optional<bool> isExpunged = std::nullopt;
};

// The books (table book). Every read also computes the book's five live figures (volumes,
// chapters, outline entries and their word counts); a read with the tree flag loads the book's
// volumes, chapters and outline entries too.
class TBBook : public TBBase {
public:
    using TBBase::TBBase;

    static const QString& createTableSQL();
    static const QString& createIndexSQL();

    QCoro::Task<qint64> createBook(BookEntity& record, CreateOptions options = {}) const;
    // Keep the record alive until the task is done: the stamps are written back into it at the
    // end.
    QCoro::Task<qint64> updateBook(BookEntity& record, UpdateOptions options = {}) const;
    // Gives null when no book fits the id and the options.
    QCoro::Task<BookPtr> findBook(QString id, bool tree, BookFindOptions options = {}) const;
    QCoro::Task<QList<BookPtr>> findBookList(BookListFilter filter = {}) const;
    QCoro::Task<qint64> getTotalRow(std::optional<bool> isDirty = {}) const;
    QCoro::Task<qint64> getBookMaxSort(QString groupId) const;
    QCoro::Task<qint64> softDeleteBook(QString id) const;
    QCoro::Task<qint64> restoreBook(QString id) const;
    QCoro::Task<qint64> hardDeleteBook(QString id, bool neverSynced) const;
    QCoro::Task<qint64> deleteBookFromDB(QString id) const;
    QCoro::Task<> deleteBatchBookFromDB(QStringList ids) const;
    QCoro::Task<qint64> updateBookRecentChapterId(QString bookId, QString chapterId) const;
    // Gives an empty list both for a missing book and for one whose quickInput is blank.
    QCoro::Task<QStringList> findBookQuickInputList(QString bookId) const;
    QCoro::Task<qint64> updateBookQuickInputList(QString bookId, QStringList phrases) const;

    qint64 createBook(SqlExecutor& ex, BookEntity& record, CreateOptions options = {}) const;
    qint64 updateBook(SqlExecutor& ex, BookEntity& record, UpdateOptions options = {}) const;
    BookPtr findBook(SqlExecutor& ex, const QString& id, bool tree,
                     const BookFindOptions& options = {}) const;
    QList<BookPtr> findBookList(SqlExecutor& ex, const BookListFilter& filter = {}) const;
    qint64 getTotalRow(SqlExecutor& ex, std::optional<bool> isDirty = {}) const;
    qint64 getBookMaxSort(SqlExecutor& ex, const QString& groupId) const;
    qint64 softDeleteBook(SqlExecutor& ex, const QString& id) const;
    qint64 restoreBook(SqlExecutor& ex, const QString& id) const;
    qint64 hardDeleteBook(SqlExecutor& ex, const QString& id, bool neverSynced) const;
    qint64 deleteBookFromDB(SqlExecutor& ex, const QString& id) const;
    void deleteBatchBookFromDB(SqlExecutor& ex, const QStringList& ids) const;
    qint64 updateBookRecentChapterId(SqlExecutor& ex, const QString& bookId, const QString& chapterId) const;
    QStringList findBookQuickInputList(SqlExecutor& ex, const QString& bookId) const;
    qint64 updateBookQuickInputList(SqlExecutor& ex, const QString& bookId, const QStringList& phrases) const;

private:
    static inline const QString table = QStringLiteral("book");
    // Expects a record already stamped by the create rule.
    static qint64 insertBook(SqlExecutor& ex, const BookEntity& record);
    // Takes the time as an argument, so the asynchronous form can pass the moment of the request.
    qint64 updateBookAt(SqlExecutor& ex, BookEntity& record, UpdateOptions options, qint64 now) const;
    static qint64 moveToShelf(SqlExecutor& ex, const QString& id, qint64 deletedAt, qint64 now);
};
