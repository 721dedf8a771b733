#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// The provinces and their cities for the profile's region, read once from "assets/other/city.json"
// (an array of {"name", "children": [{"name"}, ...]}) and kept for the life of the process.
class CityUtil {
public:
    static CityUtil& instance();

    QStringList provinceList;
    QHash<QString, QStringList> provinceCityMap;

    // Fills both when nothing is loaded yet. A malformed asset throws std::runtime_error and
    // leaves both as they were; a blank one leaves them empty.
    QCoro::Task<> loadProvinceCityList();
    // A copy: changing it changes nothing here. Empty for a name that is not a province.
    QStringList getCityList(const QString& province) const;

    // Tests read another asset, count the reads and start over.
    QString assetPath = QStringLiteral(":/assets/other/city.json");
    int readCount = 0;
    void reset();
};
