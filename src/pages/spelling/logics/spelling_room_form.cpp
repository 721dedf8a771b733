/*
 * Holds what the user typed into a room form and carries it through filtering, checking and
 * conversion to a request body. Fields stay text until a body is built, so check() can tell an
 * empty field from a wrong number. forCreate and forUpdate set the mode, the bound on the
 * automatic start and whether a room size is asked for, and the checks and hints follow those
 * settings. Run check() before building a body: the body builders turn an unreadable target or
 * room size into 0 without reporting it.
 */
#include "pages/spelling/logics/spelling_room_form.h"

#include "base/time_util.h"
#include "services/book_io/book_marker_format.h"

#include <QRandomGenerator>

using json = nlohmann::ordered_json;

namespace {
// The number a digits field holds; 0 when it holds none (or more than fits).
qint64 numberOf(const QString& text) {
    // The 0 fallback works as a failure value because each range in check() starts above it: 1000
    // or 30 for the target, 2 for the size, 5 for the automatic start.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

bool blank(const QString& text) {
    return BookMarkerFormat::trimmed(text).isEmpty();
}
} // namespace

const QStringList& SpellingRoomForm::remarkPhrases() {
    static const QStringList phrases{QStringLiteral("书山有路勤为径"), QStringLiteral("一寸光阴一寸金"),
                                     QStringLiteral("天生我材必有用"), QStringLiteral("妙笔生花"),
                                     QStringLiteral("任尔东西南北风")};
    return phrases;
}

SpellingRoomForm SpellingRoomForm::forCreate(const QString& nick, const std::function<int(int)>& pickRemark) {
    SpellingRoomForm form;
    form.name = nick + QStringLiteral("的房间");
    const int count = int(remarkPhrases().size());
    const int index = pickRemark ? pickRemark(count) : int(QRandomGenerator::global()->bounded(count));
    // Clamping keeps a picker's out-of-range index usable: with five phrases, 9 becomes 4 and -1
    // becomes 0.
    form.remark = remarkPhrases().value(std::clamp(index, 0, count - 1));
    return form;
}

SpellingRoomForm SpellingRoomForm::forUpdate(const RoomEntity& room, qint64 nowMs) {
    SpellingRoomForm form;
    // Any mode other than "1", a missing one included, is treated as a duration contest.
    form.mode = room.mode.value_or(QString()) == QLatin1String("1") ? 1 : 2;
    form.asksMaxUserCount = false;
    form.autoStartBound = autoStartBoundFor(room.createdAt, nowMs);
    // A room without a target gives "0", which check() rejects in both modes.
    form.target = QString::number(room.target.value_or(0));
    form.name = room.name.value_or(QString());
    form.remark = room.remark.value_or(QString());
    form.password = room.password.value_or(QString());
    const qint64 autoStart = room.autoStart.value_or(0);
    // Zero or a missing value leaves the field empty, which check() accepts as no automatic start.
    if (autoStart > 0)
        form.autoStart = QString::number(autoStart);
    return form;
}

int SpellingRoomForm::autoStartBoundFor(const std::optional<QString>& createdAt, qint64 nowMs) {
    if (!createdAt)
        return defaultAutoStartBound;
    const auto created = TimeUtil::getFormattedTimeMilliseconds(*createdAt);
    if (!created)
        return defaultAutoStartBound;
    // Whole minutes, cut toward zero (integer division does that for either sign).
    const qint64 minutes = (nowMs - *created) / 60'000;
    // A room created 20 minutes 30 seconds ago counts 20 whole minutes and gets a bound of 40.
    // Once the bound drops below 5, no automatic start passes check(). The clamp runs on 64 bits
    // first, so a far-off creation time can't overflow the int.
    return int(std::clamp<qint64>(defaultAutoStartBound - minutes, -1'000'000, 1'000'000));
}

QString& SpellingRoomForm::text(Field field) {
    switch (field) {
    case Field::target:
        return target;
    case Field::maxUserCount:
        return maxUserCount;
    case Field::name:
        return name;
    case Field::remark:
        return remark;
    case Field::password:
        return password;
    case Field::autoStart:
        return autoStart;
    }
    return target;
}

const QString& SpellingRoomForm::text(Field field) const {
    // The cast only reuses the field lookup; nothing is written, and the result goes back out as
    // const.
    return const_cast<SpellingRoomForm*>(this)->text(field);
}

// The digit limits fit the largest accepted values: 20000 for the target, 100 for the size and 60
// for the automatic start.
int SpellingRoomForm::maxLength(Field field) {
    switch (field) {
    case Field::target:
        return 5;
    case Field::maxUserCount:
        return 3;
    case Field::name:
    case Field::remark:
        return 15;
    case Field::password:
        return 6;
    case Field::autoStart:
        return 2;
    }
    return 0;
}

bool SpellingRoomForm::digitsOnly(Field field) {
    return field != Field::name && field != Field::remark;
}

LengthLimit::Edit SpellingRoomForm::filter(Field field, const QString& oldText, const QString& newText,
                                           qsizetype cursor) {
    const auto allowed = [field](QString text) {
        text.remove(QLatin1Char(' '));
        // U+3000 is the full-width space that Chinese input methods produce; the line above
        // removes only the ASCII one.
        text.remove(QChar(0x3000));
        if (digitsOnly(field))
            text.removeIf([](QChar c) { return c < u'0' || c > u'9'; });
        return text;
    };
    return LengthLimit::fit(oldText, newText, cursor, maxLength(field), allowed);
}

QString SpellingRoomForm::targetHint(int mode) {
    return mode == 1 ? QStringLiteral("1000-20000字") : QStringLiteral("30-1440分钟");
}

QString SpellingRoomForm::autoStartHint() const {
    return QStringLiteral("5-%1分钟后(可选)").arg(autoStartBound);
}

std::optional<QString> SpellingRoomForm::check() const {
    // Blank fields are reported before any range, so an empty target asks for input instead of
    // quoting limits.
    if (blank(target))
        return QStringLiteral("请输入拼字目标");
    if (asksMaxUserCount && blank(maxUserCount))
        return QStringLiteral("请输入最大人数");
    if (blank(name))
        return QStringLiteral("房间名称不能为空");
    const qint64 goal = numberOf(target);
    if (mode == 1 && (goal < 1000 || goal > 20000))
        return QStringLiteral("拼字目标1000-20000字");
    if (mode != 1 && (goal < 30 || goal > 1440))
        return QStringLiteral("拼字目标30-1440分钟");
    if (asksMaxUserCount) {
        const qint64 size = numberOf(maxUserCount);
        if (size < 2 || size > maxUserCountLimit)
            return QStringLiteral("最大人数2-%1人").arg(maxUserCountLimit);
    }
    // An empty automatic start skips the check because the field is optional; a typed 0 is still
    // rejected.
    if (!autoStart.isEmpty()) {
        const qint64 minutes = numberOf(autoStart);
        if (minutes < 5 || minutes > autoStartBound)
            return QStringLiteral("自动开始5-%1分钟").arg(autoStartBound);
    }
    if (!password.isEmpty() && password.size() != 6)
        return QStringLiteral("房间密码为6位数字");
    return std::nullopt;
}

void SpellingRoomForm::appendTail(json& body, const QString& deviceUuid) const {
    body["deviceUuid"] = deviceUuid.toStdString();
    // The optional keys go only when filled; a filled automatic start has passed its check.
    if (!password.isEmpty())
        body["password"] = password.toStdString();
    // The range is tested again here, so a value outside it is left out of the body instead of
    // being sent.
    const qint64 minutes = numberOf(autoStart);
    if (!autoStart.isEmpty() && minutes >= 5 && minutes <= autoStartBound)
        body["autoStart"] = minutes;
}

json SpellingRoomForm::createBody(const QString& deviceUuid) const {
    json body = json::object();
    body["name"] = name.toStdString();
    body["remark"] = remark.toStdString();
    body["maxUserCount"] = numberOf(maxUserCount);
    body["mode"] = mode;
    body["target"] = numberOf(target);
    appendTail(body, deviceUuid);
    return body;
}

// Mode and room size are not part of an update, which is why the settings form doesn't ask for the
// size.
json SpellingRoomForm::updateBody(qint64 roomId, const QString& deviceUuid) const {
    json body = json::object();
    body["roomId"] = roomId;
    body["name"] = name.toStdString();
    body["remark"] = remark.toStdString();
    body["target"] = numberOf(target);
    appendTail(body, deviceUuid);
    return body;
}
