/*
 * Gives the content dialogs one route to the server: contentRequest() turns a reply into data or a
 * toast, and changeUserThenRefresh() builds on it to follow a change with a fresh user record.
 */
#include "pages/main/logics/content_request.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "data/http/http.h"
#include "data/http/response_entity.h"

QCoro::Task<std::optional<nlohmann::ordered_json>>
contentRequest(const API& api, std::optional<nlohmann::ordered_json> body) {
    Http::Request args;
    args.data = std::move(body);
    const ResponseEntity reply = co_await Http::_getInstance().request(api, std::move(args));
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return std::nullopt;
    }
    co_return reply.data.value_or(nlohmann::ordered_json());
}

nlohmann::ordered_json pageList(const nlohmann::ordered_json& data) {
    if (!data.is_object())
        return nlohmann::ordered_json::array();
    const auto page = PageEntity::fromJson(data);
    if (!page || !page->list.is_array())
        return nlohmann::ordered_json::array();
    return page->list;
}

QCoro::Task<bool> changeUserThenRefresh(const API& api, nlohmann::ordered_json body) {
    auto request = contentRequest(api, std::move(body));
    // Only a missing result stops here; a success whose data is null still goes on to the refresh.
    if (!co_await std::move(request))
        co_return false;
    auto refresh = Account::_getInstance().updateUserInfo();
    const std::optional<QString> error = co_await std::move(refresh);
    if (error) {
        HUDUtil::showToast(*error);
        // False here does not mean the change was refused: the server has taken it, and only the
        // refresh failed.
        co_return false;
    }
    HUDUtil::dismiss();
    co_return true;
}
