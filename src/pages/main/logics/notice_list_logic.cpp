/*
 * Fetches the newest notices for the dialog, records their ids, and decides what a click on one
 * does. load() reads one page of up to 100 entries, stores the ids as one comma-separated string,
 * then replaces notices_ and emits changed(). The static helpers need no loaded list. dateLine()
 * and onClick() both read times through parseDateTime(), so a notice's shown time and its expiry
 * follow the same parsing rules.
 */
#include "pages/main/logics/notice_list_logic.h"

#include "appearance/hud_util.h"
#include "data/http/api.h"
#include "pages/main/logics/content_request.h"
#include "pages/main/logics/main_page_logic.h"
#include "platform/url_opener.h"
#include "settings/hive_util.h"

#include <QPointer>
#include <QStringList>

NoticeListLogic::NoticeListLogic(QObject* parent)
    : QObject(parent) {}

QCoro::Task<> NoticeListLogic::load() {
    // The dialog may be destroyed while the request runs, so after the co_await members are
    // reached only through this pointer, once it has been tested.
    QPointer<NoticeListLogic> self(this);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["page"] = 1;
    body["pageSize"] = 100;
    body["order"] = "DESC";
    auto request = contentRequest(API::getNoticeList, std::move(body));
    const auto data = co_await std::move(request);
    if (!data)
        co_return;
    QList<NoticeEntity> list;
    QStringList ids;
    for (const auto& item : pageList(*data)) {
        if (!item.is_object())
            continue;
        NoticeEntity notice = NoticeEntity::fromJson(item);
        // Read before the notice is moved into the list. A notice without an id is recorded as 0.
        ids << QString::number(notice.id.value_or(0));
        list << std::move(notice);
    }
    // Also when the dialog has closed meanwhile: the dot follows what was loaded.
    HiveUtil::setString(MainPageLogic::noticeIdsKey, ids.join(QLatin1Char(',')));
    if (!self)
        co_return;
    self->notices_ = std::move(list);
    Q_EMIT self->changed();
}

QDateTime NoticeListLogic::parseDateTime(const QString& text) {
    QString t = text.trimmed();
    // "2024-05-01 08:30:00" has its blank at index 10 and becomes "2024-05-01T08:30:00". A bare
    // date has 10 characters, so the size test keeps at(10) in range.
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    return dt;
}

QString NoticeListLogic::dateLine(const QString& createdAt) {
    const QDateTime dt = parseDateTime(createdAt);
    if (!dt.isValid())
        return {};
    // The components as written: no change of time zone.
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QStringLiteral("%1年%2月%3日 %4:%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

NoticeListLogic::ClickOutcome NoticeListLogic::onClick(const NoticeEntity& notice, const QDateTime& now) {
    const QString endAt = notice.endAt.value_or(QString());
    if (!endAt.isEmpty()) {
        // The comparison is strict: a notice that ends exactly at `now` still opens.
        const QDateTime end = parseDateTime(endAt);
        // An unreadable end is no end: the link still opens.
        if (end.isValid() && end < now) {
            HUDUtil::showToast(endedToast);
            return ClickOutcome::ended;
        }
    }
    const QString url = notice.url.value_or(QString());
    if (url.isEmpty())
        return ClickOutcome::nothing;
    const auto parsed = UrlOpener::parseWebUrl(url);
    if (!parsed || !UrlOpener::instance().canOpen(*parsed)) {
        HUDUtil::showToast(cannotOpenToast);
        return ClickOutcome::cannotOpen;
    }
    UrlOpener::instance().open(*parsed);
    return ClickOutcome::opened;
}
