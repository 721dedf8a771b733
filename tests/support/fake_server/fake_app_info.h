#pragma once

#include "support/fake_server/fake_server.h"

// GET /app/version (the newest release for the asked clientType) and GET /app/popup (the current
// announcement). Each answers `data` as it is set here, or the failure envelope when `status` is
// not 200.
class FakeAppInfo : public FakeServerModule {
public:
    void install(FakeServer& server) override;

    struct Endpoint {
        qint64 status = 200;
        QString message = QStringLiteral("success");
        nlohmann::ordered_json data = nullptr;
    };
    Endpoint version;
    Endpoint popup;
};
