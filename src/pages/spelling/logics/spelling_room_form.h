#pragma once

#include "base/length_limit.h"
#include "entity/room_entity.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// The fields of the room forms ("创建房间" and "修改房间") as typed, their checks in the order the
// user is told about them, and the request bodies they become. Both forms share it: the create
// form also asks for the room size, the settings form has a tighter bound on the automatic start
// (the minutes left of the room's first hour).
struct SpellingRoomForm {
    enum class Field { target, maxUserCount, name, remark, password, autoStart };

    int mode = 1; // 1 word count (target in characters), 2 duration (target in minutes)
    bool asksMaxUserCount = true;
    int autoStartBound = defaultAutoStartBound;

    QString target;
    QString maxUserCount;
    QString name;
    QString remark;
    QString password;
    QString autoStart;

    QString& text(Field field);
    const QString& text(Field field) const;

    // An empty create form: the nickname's room and a remark picked by `pickRemark` (an index
    // into remarkPhrases(); a random one when not given).
    static SpellingRoomForm forCreate(const QString& nick,
                                      const std::function<int(int count)>& pickRemark = {});
    // The settings form of `room`, its automatic-start bound taken at `nowMs`.
    static SpellingRoomForm forUpdate(const RoomEntity& room, qint64 nowMs);

    // What the field keeps of an edit from `oldText` to `newText` (the caret at `cursor`): no
    // spaces, digits only where the field takes a number, at most its length, cut from the
    // insertion only (LengthLimit).
    static LengthLimit::Edit filter(Field field, const QString& oldText, const QString& newText,
                                    qsizetype cursor);
    static int maxLength(Field field);
    static bool digitsOnly(Field field);

    // The first failing check's message, or nothing when the form may be sent.
    std::optional<QString> check() const;

    // POST /app/room/create.
    nlohmann::ordered_json createBody(const QString& deviceUuid) const;
    // POST /app/room/update.
    nlohmann::ordered_json updateBody(qint64 roomId, const QString& deviceUuid) const;

    QString targetHint() const { return targetHint(mode); }
    static QString targetHint(int mode);
    QString autoStartHint() const;

    // 60 less the whole minutes from `createdAt` to `nowMs`; 60 when the time cannot be read.
    static int autoStartBoundFor(const std::optional<QString>& createdAt, qint64 nowMs);

    static const QStringList& remarkPhrases();

    static constexpr int maxUserCountLimit = 100;
    static constexpr int defaultAutoStartBound = 60;

private:
    void appendTail(nlohmann::ordered_json& body, const QString& deviceUuid) const;
};
