#pragma once

#include <QString>

#include <functional>

class OverlayHost;

// Province and city drop-downs over CityUtil's lists (loaded by the caller); "确定" calls back with
// "省-市". Without a province or a city to show, "确定" does nothing.
struct SelectCityDialog {
    QString title;
    QString initialValue;
    std::function<void(const QString&)> onSelected;

    quint64 show(OverlayHost& host) const;
};
