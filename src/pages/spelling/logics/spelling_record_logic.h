#pragma once

#include "entity/room_pk_record_entity.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

// The user's past contests, newest first as the server keeps them: the first page only.
class SpellingRecordLogic : public QObject {
    Q_OBJECT
public:
    explicit SpellingRecordLogic(QObject* parent = nullptr);

    const QList<RoomPkRecordEntity>& records() const { return records_; }
    // Once, when the dialog opens. A failure shows the server's message and keeps the list.
    QCoro::Task<> load();

    // "字数模式" or "时长模式", and the result after it.
    static QString modeText(const RoomPkRecordEntity& record);
    static QString resultText(const RoomPkRecordEntity& record);
    static bool completed(const RoomPkRecordEntity& record);

    static constexpr int pageSize = 10;

Q_SIGNALS:
    void changed();

private:
    int page_ = 1;
    QList<RoomPkRecordEntity> records_;
};
