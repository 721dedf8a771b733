#pragma once

#include <QObject>

#include <functional>

class QNetworkAccessManager;

// The network access manager of a client, renewable. A reply cut off before its end (a limit, a
// deadline) leaves its connection reading the rest of it, and Qt hands that connection to the
// next request to the same host, which then never completes. After such a cut the client renews:
// new requests go through a fresh manager, and the old one is deleted with its connections once
// its last reply is gone.
class NetworkAccess : public QObject {
public:
    using Setup = std::function<void(QNetworkAccessManager&)>;
    explicit NetworkAccess(Setup setup, QObject* parent = nullptr);

    QNetworkAccessManager* manager() const { return current_; }
    void renew();

private:
    QNetworkAccessManager* make();

    Setup setup_;
    QNetworkAccessManager* current_;
};
