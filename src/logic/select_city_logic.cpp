/*
 * Keeps a chosen province and city in step: the first entries are the default, an initial value
 * overrides them, and choosing a province resets the city to the first of its list. Rows outside a
 * list change nothing.
 */
#include "logic/select_city_logic.h"

SelectCityLogic::SelectCityLogic(QStringList provinces, CityList cities, const QString& initialValue)
    : provinces_(std::move(provinces))
    , cities_(std::move(cities)) {
    if (!provinces_.isEmpty()) {
        province_ = provinces_.first();
        const QStringList first = cities_(province_);
        city_ = first.isEmpty() ? QString() : first.first();
    }
    if (!initialValue.isEmpty() && initialValue.contains(QLatin1Char('-'))) {
        // The dash found above guarantees at least two pieces, so at(1) is valid. Further pieces
        // are ignored: "a-b-c" gives "a" and "b".
        const QStringList pieces = initialValue.split(QLatin1Char('-'));
        province_ = pieces.at(0);
        city_ = pieces.at(1);
    }
}

void SelectCityLogic::chooseProvince(int row) {
    if (row < 0 || row >= provinces_.size())
        return;
    province_ = provinces_.at(row);
    const QStringList list = cities_(province_);
    city_ = list.isEmpty() ? QString() : list.first();
}

void SelectCityLogic::chooseCity(int row) {
    const QStringList list = cities_(province_);
    if (row < 0 || row >= list.size())
        return;
    city_ = list.at(row);
}
