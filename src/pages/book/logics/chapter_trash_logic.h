#pragma once

#include "entity/chapter_entity.h"
#include "entity/volume_entity.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The chapter trash of one book: its trashed chapters and outline entries, newest deletion first,
// and the titles of all of the book's volumes (a trashed chapter names the volume it came from,
// which may be in the trash too). Restoring and deleting for good read the list again.
class ChapterTrashLogic : public QObject {
    Q_OBJECT
public:
    explicit ChapterTrashLogic(QString bookId, QObject* parent = nullptr);

    const QString& bookId() const { return bookId_; }
    const QList<ChapterPtr>& deletedList() const { return deleted_; }
    // The title of the volume with that id among all of the book's, "" for none.
    QString volumeTitle(const QString& volumeId) const;

    // Reads the volumes and the trashed records; false when this controller was destroyed meanwhile
    // (then nothing was taken).
    QCoro::Task<bool> load();
    // Each reads the list again after the change; false when the change failed.
    QCoro::Task<bool> restoreChapter(ChapterPtr chapter);
    QCoro::Task<bool> hardDeleteChapter(ChapterPtr chapter);
    // Removes every listed record for good, one transaction each, and reads the list again; gives
    // the number that failed (those stay listed).
    QCoro::Task<int> cleanTrash();

Q_SIGNALS:
    // After each read.
    void changed(const QString& id);

private:
    QString bookId_;
    QList<ChapterPtr> deleted_;
    QList<VolumePtr> volumes_;
};
