/*
 * Edits a book's phrase list in memory and writes it back whole. The caller awaits read(), hands
 * the result to take(), and from then on names rows by the keys given there. modify() and remove()
 * change the list before writing, and move() changes it without writing until storeOrder() is
 * called. add() writes the longer list but leaves the one in memory alone, so the new phrase shows
 * only after another read() and take().
 */
#include "pages/book/logics/book_quick_input_logic.h"

#include "data/local/tb_book.h"

#include <QPointer>

BookQuickInputLogic::BookQuickInputLogic(QString bookId, std::function<void()> onStored, QObject* parent)
    : QObject(parent)
    , bookId_(std::move(bookId))
    , onStored_(std::move(onStored)) {}

QStringList BookQuickInputLogic::texts() const {
    QStringList out;
    for (const Phrase& phrase : phrases_)
        out << phrase.text;
    return out;
}

QStringList BookQuickInputLogic::keys() const {
    QStringList out;
    for (const Phrase& phrase : phrases_)
        out << phrase.key;
    return out;
}

qsizetype BookQuickInputLogic::indexOf(const QString& key) const {
    for (qsizetype i = 0; i < phrases_.size(); ++i)
        if (phrases_[i].key == key)
            return i;
    return -1;
}

QCoro::Task<QStringList> BookQuickInputLogic::read() const {
    return TBBook().findBookQuickInputList(bookId_);
}

void BookQuickInputLogic::take(const QStringList& texts) {
    phrases_.clear();
    // The serial runs on across calls: two phrases taken twice are q1 and q2, then q3 and q4, so a
    // key from before a reload matches no row.
    for (const QString& text : texts)
        phrases_.append({text, QStringLiteral("q%1").arg(++keySerial_)});
}

bool BookQuickInputLogic::move(const QString& dragged, const QString& target) {
    const qsizetype i = indexOf(dragged);
    const qsizetype j = indexOf(target);
    if (i < 0 || j < 0 || i == j)
        return false;
    phrases_.move(i, j);
    return true;
}

QCoro::Task<bool> BookQuickInputLogic::store(QStringList texts) {
    QPointer<BookQuickInputLogic> self(this);
    // Copied to a local because the controller may be destroyed during the await below; after it,
    // no member may be touched.
    const std::function<void()> onStored = onStored_;
    auto write = TBBook().updateBookQuickInputList(bookId_, texts);
    co_await std::move(write);
    if (onStored)
        onStored();
    co_return bool(self);
}

QCoro::Task<bool> BookQuickInputLogic::add(QString text) {
    QStringList next = texts();
    next << text;
    auto write = store(next);
    co_return co_await std::move(write);
}

QCoro::Task<bool> BookQuickInputLogic::modify(QString key, QString text) {
    const qsizetype i = indexOf(key);
    if (i < 0)
        co_return false;
    phrases_[i].text = text;
    auto write = store(texts());
    co_return co_await std::move(write);
}

QCoro::Task<bool> BookQuickInputLogic::remove(QString key) {
    const qsizetype i = indexOf(key);
    if (i < 0)
        co_return false;
    phrases_.removeAt(i);
    auto write = store(texts());
    co_return co_await std::move(write);
}

QCoro::Task<bool> BookQuickInputLogic::storeOrder() {
    auto write = store(texts());
    co_return co_await std::move(write);
}
