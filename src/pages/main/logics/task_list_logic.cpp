/*
 * Loads the points tasks and sorts them into a daily and a one-time list. load() passes the parsed
 * entries to setTasks(), which rebuilds both lists and emits changed().
 */
#include "pages/main/logics/task_list_logic.h"

#include "data/http/api.h"
#include "pages/main/logics/content_request.h"

#include <QPointer>

TaskListLogic::TaskListLogic(QObject* parent)
    : QObject(parent) {}

QCoro::Task<> TaskListLogic::load() {
    QPointer<TaskListLogic> self(this);
    auto request = contentRequest(API::getTaskList);
    const auto data = co_await std::move(request);
    // A failed request or an answer that is not an array leaves both lists as they were, and
    // changed() is not emitted.
    if (!self || !data || !data->is_array())
        co_return;
    QList<TaskEntity> tasks;
    for (const auto& item : *data)
        if (item.is_object())
            tasks << TaskEntity::fromJson(item);
    self->setTasks(tasks);
}

void TaskListLogic::setTasks(const QList<TaskEntity>& tasks) {
    daily_.clear();
    oneTime_.clear();
    for (const auto& task : tasks) {
        const QString type = task.taskType.value_or(QString());
        // The kind is compared as text; a task without one matches neither branch and is dropped.
        if (type == QLatin1String("1"))
            daily_ << task;
        else if (type == QLatin1String("2"))
            oneTime_ << task;
    }
    Q_EMIT changed();
}

bool TaskListLogic::isDone(const TaskEntity& task) {
    // Progress 3 of 3 is done, 2 of 3 is not. Missing counts are read as 0.
    return task.currentCount.value_or(0) == task.count.value_or(0);
}

QString TaskListLogic::awardLine(const TaskEntity& task) {
    return QStringLiteral("可获得%1积分").arg(task.awardGold.value_or(0));
}
