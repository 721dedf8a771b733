#pragma once

#include "data/local/tb_statistic.h"
#include "support/await_task.h"

#include <QDateTime>

namespace statistic_test {

// Stores one writing session as the editor does when it saves its statistics.
inline void storeSession(const QString& id, const QDateTime& at, qint64 words, qint64 seconds) {
    StatisticEntity s;
    s.id = id;
    s.createdAt = at.toMSecsSinceEpoch();
    s.updatedAt = s.createdAt;
    s.inputWordCount = words;
    s.inputSeconds = seconds;
    quill_test::awaitTask(TBStatistic().createStatistic(s, {.isMergeData = true}));
}

} // namespace statistic_test
