#pragma once

#include "support/fake_server/fake_server.h"

#include <QStringList>

#include <optional>

// Proofreading: GET /app/correction/gold?textLength=N (the price of a check) and the signed POST
// /app/correction/correct {"text"} (the findings). Both need a login. Tests set the answers; by
// default the price is round-half-up(N / 550) and the findings come from a short list of common
// miswritings, found in the sent text.
class FakeCorrection : public FakeServerModule {
public:
    void install(FakeServer& server) override;

    struct Failure {
        qint64 status = 500;
        QString message;
    };
    // When set, the price reply's data exactly as given (any JSON, to try odd answers).
    std::optional<nlohmann::ordered_json> price;
    std::optional<Failure> priceFailure;
    // When set, the check reply's data exactly as given.
    std::optional<nlohmann::ordered_json> findings;
    std::optional<Failure> checkFailure;

    // The texts of the checks, in order.
    QStringList checkedTexts;

    static qint64 usualPrice(qint64 textLength) { return (textLength + 275) / 550; }
    // Every occurrence of the built-in miswritings, in text order.
    static nlohmann::ordered_json findTypos(const QString& text);
};
