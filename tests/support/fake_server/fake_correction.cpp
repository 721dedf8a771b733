/*
 * Prices and checks texts for a logged-in client. Both routes look first for a failure and then
 * for an answer set from outside, and compute their own only when neither is there. The sent texts
 * are kept in checkedTexts.
 */
#include "support/fake_server/fake_correction.h"

#include <algorithm>

using json = nlohmann::ordered_json;

namespace {
// Miswritten -> correct.
const std::pair<const char16_t*, const char16_t*> typos[] = {
    {u"以经", u"已经"},         {u"在次", u"再次"},         {u"即然", u"既然"},
    {u"做为", u"作为"},         {u"因该", u"应该"},         {u"一但", u"一旦"},
    {u"迫不急待", u"迫不及待"}, {u"再接再励", u"再接再厉"}, {u"按步就班", u"按部就班"},
};
} // namespace

json FakeCorrection::findTypos(const QString& text) {
    struct Hit {
        qsizetype begin;
        QString ori;
        QString correct;
    };
    QList<Hit> hits;
    for (const auto& [ori, correct] : typos) {
        const QString o = QString::fromUtf16(ori);
        // The search goes on behind each match, so hits of one miswriting never overlap.
        for (qsizetype at = text.indexOf(o); at >= 0; at = text.indexOf(o, at + o.size()))
            hits.append({at, o, QString::fromUtf16(correct)});
    }
    // The hits come grouped by table row, so they still need sorting into text order.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.begin < b.begin; });
    json out = json::array();
    // Positions count UTF-16 units and the end is exclusive: 以经 after one character gives 1 and 3.
    for (const Hit& h : hits)
        out.push_back({{"beginPos", h.begin},
                       {"endPos", h.begin + h.ori.size()},
                       {"oriFrag", h.ori.toStdString()},
                       {"correctFrag", h.correct.toStdString()}});
    return out;
}

void FakeCorrection::install(FakeServer& server) {
    server.route(QStringLiteral("get"), QStringLiteral("/app/correction/gold"), [this](FakeRequest& request) {
        if (priceFailure)
            return FakeReply::fail(priceFailure->status, priceFailure->message);
        if (price)
            return FakeReply::ok(*price);
        bool ok = false;
        const qint64 length = request.query.queryItemValue(QStringLiteral("textLength")).toLongLong(&ok);
        // A missing textLength reads as an empty string, fails to parse and is refused here too.
        if (!ok || length < 0)
            return FakeReply::fail(400, FakeServer::parameterError);
        // 274 characters cost 0 and 275 cost 1.
        return FakeReply::ok(usualPrice(length));
    });
    server.route(QStringLiteral("post"), QStringLiteral("/app/correction/correct"),
                 [this](FakeRequest& request) {
                     const json body = request.object();
                     if (!body.contains("text") || !body["text"].is_string())
                         return FakeReply::fail(400, FakeServer::parameterError);
                     const QString text = QString::fromStdString(body["text"].get<std::string>());
                     // Recorded before the failure test, so refused checks show up as well.
                     checkedTexts.append(text);
                     if (checkFailure)
                         return FakeReply::fail(checkFailure->status, checkFailure->message);
                     return FakeReply::ok(findings ? *findings : findTypos(text));
                 });
}
