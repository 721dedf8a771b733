/*
 * Parses the bundled JSON array of provinces into an ordered list of names and a hash from each
 * name to its cities. The load fills two local containers and publishes them together at the end,
 * so a throw midway leaves the members untouched; lookups then read only the hash.
 */
#include "services/cities/city_util.h"

#include "entity/json_field.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

CityUtil& CityUtil::instance() {
    static CityUtil util;
    return util;
}

QCoro::Task<> CityUtil::loadProvinceCityList() {
    // The hash doubles as the loaded flag: while it is empty, as after a blank asset or reset(),
    // the next call reads the file again.
    if (!provinceCityMap.isEmpty())
        co_return;
    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the city list cannot be read: " + assetPath.toStdString());
    ++readCount;
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty())
        co_return;

    const auto json =
        nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        throw std::runtime_error("the city list is not a JSON array");
    QStringList provinces;
    QHash<QString, QStringList> cities;
    for (const auto& element : json) {
        const auto province = jsonTextField(element, "name");
        if (!province || !element.contains("children") || !element["children"].is_array())
            throw std::runtime_error("a province of the city list has no name or no children");
        QStringList names;
        for (const auto& child : element["children"]) {
            const auto name = jsonTextField(child, "name");
            if (!name)
                throw std::runtime_error("a city of the city list has no name");
            names << *name;
        }
        // A repeated province keeps its first place in the list, while its later cities replace
        // the earlier ones in the hash.
        if (!cities.contains(*province))
            provinces << *province;
        cities.insert(*province, names);
    }
    provinceList = provinces;
    provinceCityMap = cities;
}

QStringList CityUtil::getCityList(const QString& province) const {
    return provinceCityMap.value(province);
}

void CityUtil::reset() {
    provinceList.clear();
    provinceCityMap.clear();
    readCount = 0;
    assetPath = QStringLiteral(":/assets/other/city.json");
}
