#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

// The quick-input phrases of one book, as the phrase manager edits them. Every change stores the
// whole list into the book (joined by ";") and then runs `onStored`, also when this controller is
// gone by then: the book's phrases changed all the same.
class BookQuickInputLogic : public QObject {
    Q_OBJECT
public:
    struct Phrase {
        QString text;
        // Unique per row, so that equal phrases stay apart while dragged.
        QString key;
    };

    BookQuickInputLogic(QString bookId, std::function<void()> onStored, QObject* parent = nullptr);

    const QString& bookId() const { return bookId_; }
    const QList<Phrase>& phrases() const { return phrases_; }
    QStringList texts() const;
    QStringList keys() const;
    qsizetype indexOf(const QString& key) const;

    // The stored phrases (the list is not changed; take() puts them in).
    QCoro::Task<QStringList> read() const;
    // Shows `texts`, each with a new key.
    void take(const QStringList& texts);

    // The phrase `dragged` takes the place of `target`; false when either is unknown or they are one.
    bool move(const QString& dragged, const QString& target);

    // Each stores the list with the change; true when this controller still exists afterwards (the
    // caller then reads the list again). A key that names no phrase stores nothing and gives false.
    QCoro::Task<bool> add(QString text);
    QCoro::Task<bool> modify(QString key, QString text);
    QCoro::Task<bool> remove(QString key);
    // Stores the order as it stands, after a drag.
    QCoro::Task<bool> storeOrder();

private:
    QCoro::Task<bool> store(QStringList texts);

    QString bookId_;
    std::function<void()> onStored_;
    QList<Phrase> phrases_;
    quint64 keySerial_ = 0;
};
