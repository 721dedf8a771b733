#pragma once

#include <QString>

#include <memory>

class QNetworkReply;

// Bounds of a reply read whole into memory: a host that answers 200 and then streams for ever, or
// drips a byte now and then so that no silence time-out fires, must not hold the request open or
// fill the memory.
struct ReplyLimits {
    qint64 maxBytes = 0;
    int deadlineMs = 0;
};

// Aborts `reply` once it grows past maxBytes or is still running at the deadline. The returned
// text stays empty unless it did, and then says why.
std::shared_ptr<QString> limitReply(QNetworkReply* reply, ReplyLimits limits);
