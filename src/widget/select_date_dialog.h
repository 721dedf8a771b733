#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class OverlayHost;

// Year, month and day drop-downs; "确定" calls back with the local date at 00:00. The years run
// from 1990 to the current year; an initial date outside them is shown but marks no row.
struct SelectDateDialog {
    QString title;
    QDateTime initialDate;
    std::function<void(const QDateTime&)> onSelected;

    quint64 show(OverlayHost& host) const;
};
