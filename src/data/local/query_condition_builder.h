#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Assembles a WHERE clause: each condition holds one "?" and comes with its bound argument, so
// values never become SQL text.
class QueryConditionBuilder {
public:
    void add(const QString& condition, const QVariant& argument) {
        conditions.append(condition);
        arguments.append(argument);
    }

    // The conditions joined with " AND ", or "1=1" when there are none.
    QString joinConditions() const {
        return conditions.isEmpty() ? QStringLiteral("1=1") : conditions.join(QStringLiteral(" AND "));
    }

    QStringList conditions;
    QVariantList arguments;
};
