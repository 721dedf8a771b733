#pragma once

#include "entity/group_entity.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The move-to-group choice: row 0 is the root shelf, then the groups by sort. A group can be
// created inline; it is then selected.
class MoveGroupLogic {
public:
    static constexpr int nameLimit = 40;
    static inline const QString emptyName = QStringLiteral("分组名称不能为空");

    QCoro::Task<> load();
    // Stores a group named exactly as typed; false (with a toast) for an empty name.
    QCoro::Task<bool> createGroup(QString name);

    const QList<GroupPtr>& groups() const { return groups_; }
    int rowCount() const { return int(groups_.size()) + 1; }
    int selected() const { return selected_; }
    void select(int row);
    // "" for row 0, else the selected group's id.
    QString chosenId() const;

private:
    QList<GroupPtr> groups_;
    int selected_ = 0;
    quint64 loadGeneration_ = 0;
};
