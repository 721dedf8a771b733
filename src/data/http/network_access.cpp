/*
 * Builds every manager through make, so a renewed one gets the same setup as the first. renew
 * switches the current pointer first, then retires the old manager.
 */
#include "data/http/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

// make() reads setup_, so setup_ must stay declared before current_.
NetworkAccess::NetworkAccess(Setup setup, QObject* parent)
    : QObject(parent)
    , setup_(std::move(setup))
    , current_(make()) {}

QNetworkAccessManager* NetworkAccess::make() {
    auto* manager = new QNetworkAccessManager(this);
    if (setup_)
        setup_(*manager);
    return manager;
}

void NetworkAccess::renew() {
    QNetworkAccessManager* old = current_;
    current_ = make();
    const auto replies = old->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    if (replies.isEmpty()) {
        old->deleteLater();
        return;
    }
    // The lambda copies share this one count: with two replies, the second destruction reaches
    // zero.
    auto remaining = std::make_shared<qsizetype>(replies.size());
    for (QNetworkReply* reply : replies)
        connect(reply, &QObject::destroyed, old, [old, remaining] {
            if (--*remaining == 0)
                old->deleteLater();
        });
}
