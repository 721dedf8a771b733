#pragma once

#include "support/fake_server/fake_server.h"

class FakeStorage;

// GET /app/qny/token: a fresh upload token per call (and an object key unless switched off). With
// a store attached the store takes exactly the tokens issued here.
class FakeQny : public FakeServerModule {
public:
    void install(FakeServer& server) override;

    void attach(FakeStorage* storage) { storage_ = storage; }
    bool issueKey = true;
    QStringList issuedTokens;
    QStringList issuedKeys;

private:
    FakeStorage* storage_ = nullptr;
    int next_ = 1;
};
