/*
 * Fetches the first page of the user's contest history and turns each record into display text.
 * load() awaits the server's reply, swaps in the parsed list and then emits changed(), so
 * listeners read records_ only once it is complete. A refused or unreadable reply ends in a toast
 * and leaves the earlier list as it was.
 */
#include "pages/spelling/logics/spelling_record_logic.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "data/http/http.h"

#include <QPointer>

using json = nlohmann::ordered_json;

SpellingRecordLogic::SpellingRecordLogic(QObject* parent)
    : QObject(parent) {}

QCoro::Task<> SpellingRecordLogic::load() {
    // Taken before the first suspension, because this object can be destroyed while the request is
    // pending.
    QPointer<SpellingRecordLogic> self(this);
    page_ = 1;
    const auto& user = Account::_getInstance().user;
    json body = json::object();
    body["page"] = page_;
    // Falls back to user id 0 when there is no user or the user has no id.
    body["userId"] = user ? user->id.value_or(0) : 0;
    body["pageSize"] = pageSize;
    body["descField"] = "created_at";
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(API::getRoomHistory, std::move(args));
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return;
    }
    QString error;
    const auto page = PageEntity::fromJson(reply.data.value_or(json()), &error);
    if (!page || !page->list.is_array()) {
        HUDUtil::showToast(httpFailureMessage(HttpFailureKind::badResponse));
        co_return;
    }
    QList<RoomPkRecordEntity> list;
    // Entries that are not objects are skipped, so one malformed entry doesn't lose the rest.
    for (const auto& item : page->list)
        if (item.is_object())
            list << RoomPkRecordEntity::fromJson(item);
    // The dialog may have closed while the reply was on its way.
    if (!self)
        co_return;
    self->records_ = std::move(list);
    Q_EMIT self->changed();
}

bool SpellingRecordLogic::completed(const RoomPkRecordEntity& record) {
    return record.status.value_or(QString()) == QLatin1String("1");
}

QString SpellingRecordLogic::modeText(const RoomPkRecordEntity& record) {
    // Any mode other than "1", a missing one included, reads as the duration mode.
    return record.roomMode.value_or(QString()) == QLatin1String("1") ? QStringLiteral("字数模式")
                                                                     : QStringLiteral("时长模式");
}

QString SpellingRecordLogic::resultText(const RoomPkRecordEntity& record) {
    return completed(record) ? QStringLiteral(" - 完成") : QStringLiteral(" - 弃权");
}
