/*
 * Serves two open GET endpoints from settings that are read anew on each request, so a changed
 * setting shows in the next answer; data is passed on only while the status is 200.
 */
#include "support/fake_server/fake_app_info.h"

namespace {
FakeReply answer(const FakeAppInfo::Endpoint& endpoint) {
    if (endpoint.status != 200)
        return FakeReply::fail(endpoint.status, endpoint.message);
    return FakeReply::envelope(200, endpoint.message, endpoint.data);
}
} // namespace

void FakeAppInfo::install(FakeServer& server) {
    server.route(
        QStringLiteral("get"), QStringLiteral("/app/version"),
        [this](FakeRequest&) { return answer(version); }, FakeServer::Access::open);
    server.route(
        QStringLiteral("get"), QStringLiteral("/app/popup"), [this](FakeRequest&) { return answer(popup); },
        FakeServer::Access::open);
}
