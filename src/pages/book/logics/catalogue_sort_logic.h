#pragma once

#include "entity/book_entity.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

// Where one record stands once an order is stored: a volume's sort, or a chapter's sort and the
// volume that holds it ("" outside volumes).
struct SortPlacement {
    QString id;
    bool isVolume = false;
    qint64 sort = 0;
    QString volumeId;
};

// The chapter sort view's own copy of a book: its volumes and the chapters outside volumes, in
// that order, and the rules by which a dragged row takes the place of the row under the pointer.
// Rows are named by keys: "v:" + a volume's id, "c:" + a chapter's id.
class ChapterSortModel {
public:
    // Takes the book's live volumes (all collapsed) and loose chapters; outline entries stay out.
    void load(const BookEntity& book);
    void clear() { items_.clear(); }

    const QList<BookItem>& items() const { return items_; }
    // The rows shown, top to bottom: each volume, followed by its chapters while it is expanded,
    // and the loose chapters.
    QStringList rowKeys() const;

    static QString keyOf(const VolumeEntity& volume) { return QStringLiteral("v:") + volume.id; }
    static QString keyOf(const ChapterEntity& chapter) { return QStringLiteral("c:") + chapter.id; }
    VolumePtr volume(const QString& key) const;
    ChapterPtr chapter(const QString& key) const;

    // The dragged row passes over the target row: true when the order changed.
    bool reorder(const QString& dragged, const QString& target);
    // Opens or closes a volume; false for a key that names none.
    bool switchExpand(const QString& key);

    // Numbers the order as it stands (volumes 1..n, each volume's chapters 1..k, loose chapters
    // 1..m), writes it into the records and gives the placements in list order.
    QList<SortPlacement> placements();

private:
    struct Spot {
        VolumePtr volume;     // holder; null for a loose chapter
        qsizetype index = -1; // in the holder's list, or in the item list
    };
    std::optional<Spot> findChapter(const ChapterPtr& chapter) const;
    qsizetype itemIndex(const VolumePtr& volume) const;
    qsizetype itemIndex(const ChapterPtr& chapter) const;

    QList<BookItem> items_;
};

// The outline sort view's copy: every outline entry of the book, of all types, in one list.
class OutlineSortModel {
public:
    void load(const BookEntity& book);
    void clear() { entries_.clear(); }
    const QList<ChapterPtr>& entries() const { return entries_; }
    QStringList rowKeys() const;
    static QString keyOf(const ChapterEntity& entry) { return QStringLiteral("c:") + entry.id; }
    ChapterPtr entry(const QString& key) const;
    // The dragged entry takes the target's place: after it when moving down, before it when up.
    bool reorder(const QString& dragged, const QString& target);
    // Sorts 1..n in the order shown, all outside volumes.
    QList<SortPlacement> placements();

private:
    qsizetype indexOf(const QString& key) const;
    QList<ChapterPtr> entries_;
};

// Stores a sort view's order. Only rows whose stored sort or volume differ are written, each with
// the columns that are stored now (so a title typed in a pane meanwhile stays), all of one drop in
// one transaction; a drop while a write runs is stored after it, from the order as it then stands.
class SortOrderStore : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        QStringList chapterIds; // chapters written
        QStringList volumeIds;  // volumes written
        // Stamps of the written rows, by id.
        QHash<QString, qint64> updatedAt;
        QHash<QString, qint64> dirty;
    };
    using Source = std::function<QList<SortPlacement>()>;

    explicit SortOrderStore(Source source, QObject* parent = nullptr);

    // Stores the order that `source` gives when the write starts.
    void request();
    bool isRunning() const { return running_; }

    // One write: reads each placed row in the transaction and updates those that differ.
    static QCoro::Task<Result> write(QList<SortPlacement> placements);
    // Panes that show one of these chapters take their stored columns again.
    static void reloadPanesShowing(const QStringList& chapterIds);
    // The book as the sort views read it: live, with its volumes, chapters and outline entries
    // (without their texts); null when there is no such live book.
    static QCoro::Task<BookPtr> readBook(QString bookId);

Q_SIGNALS:
    // After each write (the records' stamps can be taken from it).
    void stored(const SortOrderStore::Result& result);
    // Every requested write is done.
    void idle();

private:
    QCoro::Task<> run();

    Source source_;
    bool running_ = false;
    bool pending_ = false;
};
