/*
 * Keeps the ranking of one room current by polling. start() reads at once and then on each timer
 * tick; refresh() fetches the room through the session, and apply() turns it into rows and header
 * texts before emitting changed(). place() and progress() then describe single rows, with
 * progress() relying on the mode and target last applied.
 */
#include "pages/spelling/logics/spelling_rank_logic.h"

#include "base/async.h"
#include "base/clock.h"
#include "base/time_util.h"
#include "pages/spelling/logics/spelling_logic.h"

#include <algorithm>

namespace {
// Shared by all rankings and read in start(), so a new period does not touch a timer already
// running.
int refreshPeriodMs = SpellingRankLogic::defaultRefreshMs;

bool hasStatus(const RoomUserEntity& m, const char* status) {
    return m.status && *m.status == QLatin1String(status);
}

QList<RoomUserEntity> byWordCount(QList<RoomUserEntity> list) {
    // Members without a count stand after those with one.
    std::stable_sort(list.begin(), list.end(), [](const RoomUserEntity& a, const RoomUserEntity& b) {
        // With -1 for a missing count, 500, none and 0 sort to 500, 0, none; ties keep the
        // server's order.
        return a.wordCount.value_or(-1) > b.wordCount.value_or(-1);
    });
    return list;
}
} // namespace

SpellingRankLogic::SpellingRankLogic(SpellingLogic* session, qint64 roomId, QObject* parent)
    : QObject(parent)
    , session_(session)
    , roomId_(roomId) {
    connect(&timer_, &QTimer::timeout, this,
            [this] { fireAndForget(refresh(), QStringLiteral("rank.refresh")); });
}

void SpellingRankLogic::setRefreshPeriod(int ms) {
    // A QTimer with period 0 would fire on every pass of the event loop, hence the default for
    // such values.
    refreshPeriodMs = ms > 0 ? ms : defaultRefreshMs;
}

void SpellingRankLogic::start() {
    timer_.start(refreshPeriodMs);
    fireAndForget(refresh(), QStringLiteral("rank.refresh"));
}

void SpellingRankLogic::stop() {
    // A read already under way is not cancelled and still reaches apply().
    timer_.stop();
}

QCoro::Task<> SpellingRankLogic::refresh() {
    if (!session_)
        co_return;
    QPointer<SpellingRankLogic> self(this);
    auto read = session_->getRoomInfo(roomId_);
    const std::optional<RoomEntity> room = co_await std::move(read);
    if (self)
        self->apply(room);
}

void SpellingRankLogic::apply(const std::optional<RoomEntity>& room) {
    // A failed read therefore empties the rows, while the mode, target and texts keep their last
    // values.
    rows_.clear();
    if (room) {
        mode_ = room->mode.value_or(QStringLiteral("1"));
        target_ = room->target.value_or(0);
        targetText_ = QStringLiteral("目标") + QString::number(target_) +
                      (mode_ == QLatin1String("1") ? QStringLiteral("字") : QStringLiteral("分钟"));
        if (room->startedAt && !room->startedAt->isEmpty()) {
            if (const auto started = TimeUtil::getFormattedTimeMilliseconds(*room->startedAt)) {
                // Whole minutes, rounded down: 119,999 ms gives 1. A local clock behind the start
                // time gives 0, not a negative number.
                const qint64 minutes = std::max<qint64>(0, (Clock::nowMs() - *started) / 60'000);
                timeText_ = QStringLiteral("已用时%1分钟").arg(minutes);
            }
        }
        rows_ = ranked(*room);
    }
    Q_EMIT changed();
}

QList<RoomUserEntity> SpellingRankLogic::ranked(const RoomEntity& room) {
    QList<RoomUserEntity> writing;
    QList<RoomUserEntity> abstained;
    for (const RoomUserEntity& m : room.roomUserList) {
        if (hasStatus(m, "3") || hasStatus(m, "4"))
            writing << m;
        else if (hasStatus(m, "6"))
            abstained << m;
    }
    // Abstainers come last whatever they wrote: 900 words with status "6" stand below 100 with
    // status "3".
    return byWordCount(writing) + byWordCount(abstained);
}

QString SpellingRankLogic::place(const RoomUserEntity& member, int index) {
    return hasStatus(member, "6") ? QStringLiteral("弃") : QString::number(index + 1);
}

double SpellingRankLogic::progress(const RoomUserEntity& member) const {
    // Also keeps a zero target out of the division below.
    if (mode_ != QLatin1String("1") || target_ <= 0)
        return 0;
    return std::clamp(double(member.wordCount.value_or(0)) / double(target_), 0.0, 1.0);
}

bool SpellingRankLogic::isTyping(const RoomUserEntity& member, qint64 nowMs) {
    if (!member.lastWriteAt)
        return false;
    const auto at = TimeUtil::getFormattedTimeMilliseconds(*member.lastWriteAt);
    // A time slightly ahead of `nowMs` gives a negative difference and counts as typing.
    return at && nowMs - *at < typingWindowMs;
}
