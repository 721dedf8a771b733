#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// The type byte that precedes every value in a settings frame. The store itself writes Int,
// Double, Bool, Text, IntList and TextList; the others can still turn up in a file and must be
// understood well enough to be skipped or reported as the wrong type.
enum class HiveType : quint8 {
    Null = 0,
    Int = 1,
    Double = 2,
    Bool = 3,
    Text = 4,
    ByteList = 5,
    IntList = 6,
    DoubleList = 7,
    BoolList = 8,
    TextList = 9,
    MixedList = 10,
    Map = 11,
};

// One stored value. Values of the kinds the store never holds itself (ByteList, DoubleList,
// BoolList, MixedList, Map) keep only their type: no getter reads them.
struct HiveValue {
    HiveType type = HiveType::Null;
    std::variant<std::monostate, qint64, double, bool, QString, QList<qint64>, QStringList> data;

    static HiveValue ofInt(qint64 v) { return {HiveType::Int, v}; }
    static HiveValue ofDouble(double v) { return {HiveType::Double, v}; }
    static HiveValue ofBool(bool v) { return {HiveType::Bool, v}; }
    static HiveValue ofText(const QString& v) { return {HiveType::Text, v}; }
    static HiveValue ofIntList(const QList<qint64>& v) { return {HiveType::IntList, v}; }
    static HiveValue ofTextList(const QStringList& v) { return {HiveType::TextList, v}; }

    static QString typeName(HiveType type);
};
