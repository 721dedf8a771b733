#pragma once

#include "entity/task_entity.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

// The points tasks as the server reports them, daily and one-time, in the server's order; tasks of
// any other kind are not shown.
class TaskListLogic : public QObject {
    Q_OBJECT
public:
    explicit TaskListLogic(QObject* parent = nullptr);

    const QList<TaskEntity>& daily() const { return daily_; }
    const QList<TaskEntity>& oneTime() const { return oneTime_; }

    QCoro::Task<> load();
    // Splits the server's list into the two sections.
    void setTasks(const QList<TaskEntity>& tasks);

    static bool isDone(const TaskEntity& task);
    // "可获得20积分"; a task without an award shows 0.
    static QString awardLine(const TaskEntity& task);

Q_SIGNALS:
    void changed();

private:
    QList<TaskEntity> daily_;
    QList<TaskEntity> oneTime_;
};
