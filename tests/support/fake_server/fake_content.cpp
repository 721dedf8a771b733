/*
 * Answers three lists from public fields read at request time. The two paged ones share page(),
 * which cuts the list to its first entries and reports page 1 whatever page was asked for.
 */
#include "support/fake_server/fake_content.h"

using json = nlohmann::ordered_json;

namespace {
// A missing key or a value that is not a JSON integer, such as "10" in quotes, gives the fallback.
qint64 number(const json& body, const char* key, qint64 fallback) {
    if (body.contains(key) && body[key].is_number_integer())
        return body[key].get<qint64>();
    return fallback;
}
} // namespace

json FakeContent::page(const json& list, qint64 pageSize) {
    json out = json::object();
    json items = json::array();
    for (const auto& item : list) {
        if (qint64(items.size()) >= pageSize)
            break;
        items.push_back(item);
    }
    out["currentPage"] = 1;
    out["pageSize"] = pageSize;
    // Rounds up: 21 entries at 10 a page give (21 + 9) / 10 = 3. The divisor must not be 0, so the
    // routes raise pageSize to at least 1.
    out["totalPage"] = list.empty() ? 0 : (qint64(list.size()) + pageSize - 1) / pageSize;
    out["list"] = std::move(items);
    out["totalCount"] = list.size();
    return out;
}

void FakeContent::install(FakeServer& server) {
    server.route(
        QStringLiteral("post"), QStringLiteral("/app/notice/list"),
        [this](FakeRequest& request) {
            return FakeReply::ok(
                page(notices, std::max<qint64>(1, number(request.object(), "pageSize", 10))));
        },
        FakeServer::Access::open);
    server.route(
        QStringLiteral("post"), QStringLiteral("/app/faq/list"),
        [this](FakeRequest& request) {
            const json body = request.object();
            // A kind without entries answers an empty page, not a failure.
            const json list = faqs.value(number(body, "faqType", 0), json::array());
            return FakeReply::ok(page(list, std::max<qint64>(1, number(body, "pageSize", 10))));
        },
        FakeServer::Access::open);
    server.route(QStringLiteral("get"), QStringLiteral("/app/task/list"),
                 [this](FakeRequest&) { return FakeReply::ok(tasks); });
}
