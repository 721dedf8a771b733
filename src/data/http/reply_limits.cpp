/*
 * Puts two guards on a running reply, a size check on each progress signal and a one-shot timer.
 * Both end in one abort helper that fills the shared reason.
 */
#include "data/http/reply_limits.h"

#include <QNetworkReply>
#include <QTimer>

std::shared_ptr<QString> limitReply(QNetworkReply* reply, ReplyLimits limits) {
    auto reason = std::make_shared<QString>();
    const auto abortFor = [reply, reason](const QString& why) {
        // The first cause wins, and it is stored before abort() because that emits finished at
        // once, whose handlers may read it.
        if (reason->isEmpty())
            *reason = why;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [abortFor, maxBytes = limits.maxBytes](qint64 received, qint64 total) {
                         // An announced total can end the reply early; an unknown total is -1 and
                         // never trips the check.
                         if (received > maxBytes || total > maxBytes)
                             abortFor(QStringLiteral("reply larger than %1 bytes").arg(maxBytes));
                     });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [abortFor, ms = limits.deadlineMs] {
        abortFor(QStringLiteral("no complete reply within %1 ms").arg(ms));
    });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(limits.deadlineMs);
    return reason;
}
