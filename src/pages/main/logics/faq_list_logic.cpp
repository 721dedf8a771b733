/*
 * Loads the help entries of the selected tab and formats them for display. select does the work:
 * it marks the tab, emits changed at once, requests the list and emits changed again when the
 * entries are replaced. A generation counter ties each reply to its request.
 */
#include "pages/main/logics/faq_list_logic.h"

#include "data/http/api.h"
#include "pages/main/logics/content_request.h"

#include <QPointer>

FaqListLogic::FaqListLogic(QObject* parent)
    : QObject(parent) {}

const QStringList& FaqListLogic::tabNames() {
    static const QStringList names{QStringLiteral("基础说明"), QStringLiteral("码字功能"),
                                   QStringLiteral("数据备份"), QStringLiteral("拼字房间")};
    return names;
}

QCoro::Task<> FaqListLogic::select(int index) {
    if (index < 0 || index >= tabNames().size())
        co_return;
    QPointer<FaqListLogic> self(this);
    selected_ = index;
    // With select(1) as generation 1 and select(2) as 2, a late reply to the first finds 2 and is
    // dropped.
    const quint64 generation = ++generation_;
    Q_EMIT changed();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["page"] = 1;
    body["pageSize"] = 100;
    body["order"] = "ASC";
    body["orderByField"] = "sort";
    // The server's types start at 1, so tab 0 asks for 1 and tab 3 for 4; reordering tabNames
    // would mismatch them.
    body["faqType"] = index + 1;
    auto request = contentRequest(API::getFaqList, std::move(body));
    const auto data = co_await std::move(request);
    // self is tested first because generation_ is read through it. A failed request keeps the old
    // entries.
    if (!self || !data || generation != self->generation_)
        co_return;
    QList<FaqEntity> list;
    for (const auto& item : pageList(*data))
        if (item.is_object())
            list << FaqEntity::fromJson(item);
    self->entries_ = std::move(list);
    Q_EMIT self->changed();
}

QString FaqListLogic::question(const FaqEntity& entry) {
    return QStringLiteral("问: ") + entry.title.value_or(QString());
}

QString FaqListLogic::answer(const FaqEntity& entry) {
    return QStringLiteral("答: ") + entry.content.value_or(QString());
}
