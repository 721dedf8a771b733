#pragma once

#include "entity/faq_entity.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

// The help centre's tabs and entries. Quick tab changes can make replies cross: a reply counts
// only while the request it answers is the latest one, so the list always belongs to the tab that
// is selected.
class FaqListLogic : public QObject {
    Q_OBJECT
public:
    explicit FaqListLogic(QObject* parent = nullptr);

    static const QStringList& tabNames();
    int selectedIndex() const { return selected_; }
    const QList<FaqEntity>& entries() const { return entries_; }

    // Selects the tab (also the one already selected) and loads its entries; the previous ones
    // stay until the reply.
    QCoro::Task<> select(int index);

    static QString question(const FaqEntity& entry);
    static QString answer(const FaqEntity& entry);

Q_SIGNALS:
    void changed();

private:
    int selected_ = 0;
    quint64 generation_ = 0;
    QList<FaqEntity> entries_;
};
