#pragma once

#include "support/fake_server/fake_server.h"

#include <QHash>

// The server's published content: the notices (POST /app/notice/list, paged), the help entries
// per kind (POST /app/faq/list, paged, by "faqType") and the points tasks (GET /app/task/list, a
// plain list). Each answers what is set here, in this order.
class FakeContent : public FakeServerModule {
public:
    void install(FakeServer& server) override;

    nlohmann::ordered_json notices = nlohmann::ordered_json::array();
    QHash<qint64, nlohmann::ordered_json> faqs; // by faqType
    nlohmann::ordered_json tasks = nlohmann::ordered_json::array();

    // A page map of the first `pageSize` entries of `list`.
    static nlohmann::ordered_json page(const nlohmann::ordered_json& list, qint64 pageSize);
};
