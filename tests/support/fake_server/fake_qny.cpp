/*
 * Hands out numbered upload tokens and, unless switched off, object keys, records both, and tells
 * an attached store to accept each token before the client receives it.
 */
#include "support/fake_server/fake_qny.h"

#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_storage.h"

void FakeQny::install(FakeServer& server) {
    server.route(QStringLiteral("get"), QStringLiteral("/app/qny/token"), [this](FakeRequest& request) {
        const int n = next_++;
        const QString token = QStringLiteral("fake-upload-token-%1").arg(n);
        issuedTokens << token;
        if (storage_)
            storage_->acceptToken(token);
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
        data["token"] = token.toStdString();
        if (issueKey) {
            // Token and key share the call's number: the third call, by account 10001, gives
            // fake-upload-token-3 and quill/10001/image_3.jpg.
            const QString key =
                QStringLiteral("quill/%1/image_%2.jpg").arg(request.account ? request.account->id : 0).arg(n);
            issuedKeys << key;
            data["key"] = key.toStdString();
        }
        return FakeReply::ok(std::move(data));
    });
}
