#pragma once

#include <QString>

#include <optional>
#include <variant>

// Chinese numerals as chapter titles use them (第九章 -> 第一十章). The reader is tolerant
// (traditional, financial and colloquial characters, ASCII digits, other characters skipped);
// the writer gives simplified characters only.
class ChineseNumber {
public:
    // An integer for a numeral, or the number itself for a text that is a plain decimal number.
    using Number = std::variant<qint64, double>;

    // None for an empty text, a text without any numeral character and a numeral too large for a
    // 64-bit integer.
    static std::optional<Number> tryParse(const QString& text);
};

class ChineseNumberParser {
public:
    // 10 -> 一十, 100100 -> 一十万零一百. 0 gives 零 and a negative number 负 before its magnitude.
    static QString toSimplifiedChineseNumber(qint64 n);
    // The integer part as above, then 点 and the fraction digit by digit: 2.5 -> 二点五, 3.0 -> 三点零.
    // Not-a-number and infinities give an empty text.
    static QString toSimplifiedChineseNumber(double x);
    static QString toSimplifiedChineseNumber(const ChineseNumber::Number& number);
    // Each ASCII digit replaced by its character: "205" -> 二零五.
    static QString toChineseNumberWithOutRadix(QStringView digits);
};
