#pragma once

#include "entity/volume_entity.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The move-to-volume choice: row 0 is the book's top level ("书籍目录"), then the book's live
// volumes by sort. A volume can be created inline; it is then selected.
class MoveVolumeLogic {
public:
    static inline const QString emptyName = QStringLiteral("分卷名称不能为空");

    explicit MoveVolumeLogic(QString bookId)
        : bookId_(std::move(bookId)) {}

    QCoro::Task<> load();
    // Stores a volume named without its leading blanks; false (with a toast for a blank name)
    // when nothing was stored.
    QCoro::Task<bool> createVolume(QString name);

    const QString& bookId() const { return bookId_; }
    const QList<VolumePtr>& volumes() const { return volumes_; }
    int rowCount() const { return int(volumes_.size()) + 1; }
    int selected() const { return selected_; }
    void select(int row);
    // "" for row 0, else the selected volume's id.
    QString chosenId() const;

private:
    QString bookId_;
    QList<VolumePtr> volumes_;
    int selected_ = 0;
    quint64 loadGeneration_ = 0;
};
