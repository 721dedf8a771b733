#pragma once

#include <QStringList>

#include <functional>

// The city picker's state over the provinces and their cities. An initial "省-市" is taken as
// written, also when it is not in the lists; an empty list is never indexed: a picker without
// provinces (or a province without cities) shows empty fields and cannot be confirmed.
class SelectCityLogic {
public:
    using CityList = std::function<QStringList(const QString& province)>;

    SelectCityLogic(QStringList provinces, CityList cities, const QString& initialValue);

    QString province() const { return province_; }
    QString city() const { return city_; }
    const QStringList& provinces() const { return provinces_; }
    QStringList cities() const { return cities_(province_); }

    void chooseProvince(int row);
    void chooseCity(int row);

    bool canConfirm() const { return !province_.isEmpty() && !city_.isEmpty(); }
    QString result() const { return province_ + QLatin1Char('-') + city_; }

private:
    QStringList provinces_;
    CityList cities_;
    QString province_;
    QString city_;
};
