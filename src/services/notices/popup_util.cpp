/*
 * Asks the server for its current popup and uses one settings flag per popup id to let each
 * through once.
 */
#include "services/notices/popup_util.h"

#include "base/log_util.h"
#include "data/http/http.h"
#include "settings/hive_util.h"

QString PopupUtil::shownKey(qint64 id) {
    return QStringLiteral("popup_%1").arg(id);
}

QCoro::Task<std::optional<PopupEntity>> PopupUtil::getCurrentActivePopup() {
    HttpRequestArgs args;
    const ResponseEntity reply =
        co_await Http::_getInstance().request(API::getCurrentActivePopup, std::move(args));
    // A failed request and a reply without a JSON object both count as no popup.
    if (reply.status != 200 || !reply.data || !reply.data->is_object())
        co_return std::nullopt;
    const PopupEntity entity = PopupEntity::fromJson(*reply.data);
    // Without an id the popup could not be remembered and would come back on every start.
    if (!entity.id) {
        LogUtil::d(QStringLiteral("弹窗通知没有id，不予显示"));
        co_return std::nullopt;
    }
    const QString key = shownKey(*entity.id);
    if (HiveUtil::getBool(key)) {
        LogUtil::d(QStringLiteral("已经显示过此条弹窗通知，id:%1").arg(*entity.id));
        co_return std::nullopt;
    }
    // Set before the popup is returned, so it counts as shown even if the caller never displays
    // it.
    HiveUtil::setBool(key, true);
    co_return entity;
}
