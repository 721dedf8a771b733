/*
 * Reads Chinese numerals into numbers and writes numbers as simplified numerals. tryParse takes
 * the text as a plain decimal if it can, else parseNumeral scans it for numeral characters and
 * calls tryParse again for what stands before the last 万 or 亿, so the two recurse on ever shorter
 * text. Writing goes through writeDigits, which builds the integer from its lowest digit up; a
 * double then gets its fraction digit by digit. The only shared state is constant tables.
 */
#include "pages/book/logics/chinese_number.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>
#include <vector>

namespace {
enum class Kind { digit, unit, bigUnit };
struct Char {
    Kind kind;
    int value;
};

// Built on the first call and then shared. 廿, 卅 and 卌 are units that carry their whole value, so
// 廿三 reads as 20 + 3.
const QHash<QString, Char>& readerTable() {
    static const QHash<QString, Char> table = [] {
        QHash<QString, Char> t;
        const std::pair<const char*, int> digits[] = {
            {"零〇", 0}, {"壹一", 1},   {"貳贰二两兩倆俩", 2}, {"叁三仨", 3}, {"肆四", 4},
            {"伍五", 5}, {"陸陆六", 6}, {"柒七", 7},           {"捌八", 8},   {"玖九", 9}};
        for (const auto& [chars, value] : digits) {
            for (QChar c : QString::fromUtf8(chars))
                t.insert(QString(c), {Kind::digit, value});
        }
        const std::pair<const char*, int> units[] = {{"拾十", 10}, {"廿", 20},    {"卅", 30},
                                                     {"卌", 40},   {"佰百", 100}, {"仟千", 1000}};
        for (const auto& [chars, value] : units) {
            for (QChar c : QString::fromUtf8(chars))
                t.insert(QString(c), {Kind::unit, value});
        }
        for (QChar c : QStringLiteral("萬万"))
            t.insert(QString(c), {Kind::bigUnit, 10000});
        for (QChar c : QStringLiteral("億亿"))
            t.insert(QString(c), {Kind::bigUnit, 100000000});
        // Stored as -1 - d, so 0 becomes -1 and 9 becomes -10: even the zero differs from 〇, which
        // is 0. parseNumeral undoes it with the same formula.
        for (int d = 0; d <= 9; ++d)
            t.insert(QString(QChar(u'0' + d)), {Kind::digit, -1 - d}); // ASCII: marked negative
        return t;
    }();
    return table;
}

// A character with a combining mark stays one entry, so it misses the table as a whole instead of
// matching by its base character.
QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

using Real = long double; // exact for every 64-bit integer

std::optional<Real> parseNumeral(const QString& text);

std::optional<ChineseNumber::Number> parseDecimal(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Integers are tried first so that they stay exact; 12.5, 1e3 or an integer beyond 64 bits
    // goes on to the double below.
    const qint64 integer = trimmed.toLongLong(&ok, 10);
    if (ok)
        return integer;
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    const double real = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    return real;
}

Real toReal(const ChineseNumber::Number& n) {
    return std::holds_alternative<qint64>(n) ? Real(std::get<qint64>(n)) : Real(std::get<double>(n));
}

// Steps 3 to 9 of the reader over the graphemes of `text`.
std::optional<Real> parseNumeral(const QString& text) {
    const auto& table = readerTable();
    const QStringList chars = graphemes(text);
    int lastBig = -1;
    bool any = false;
    for (int i = 0; i < int(chars.size()); ++i) {
        auto it = table.constFind(chars[i]);
        if (it == table.constEnd())
            continue;
        any = true;
        if (it->kind == Kind::bigUnit)
            lastBig = i;
    }
    if (!any)
        return std::nullopt;

    Real m = 0;
    int from = 0;
    // The text before the last 万 or 亿 becomes the multiplier m, and the scan below starts at that
    // unit itself. In 一十万零一百 the prefix 一十 gives 10; a bare 万 gets 1. Going through tryParse lets
    // the prefix be a decimal: 1.5万 gives 15000.
    if (lastBig >= 0) {
        const QString before = chars.mid(0, lastBig).join(QString());
        if (before.isEmpty()) {
            m = 1;
        } else {
            const auto prefix = ChineseNumber::tryParse(before);
            // A prefix without any numeral, as in 第万, makes the whole text unreadable.
            if (!prefix)
                return std::nullopt;
            m = toReal(*prefix);
        }
        from = lastBig;
    }

    // Each pair is a product and the result is their sum: 二十三 becomes (2, 10) and (3, 1), so 23.
    // `group` holds the pair being built, the number before its unit.
    std::vector<std::pair<Real, Real>> pairs;
    std::vector<Real> group;
    auto move = [&] {
        pairs.emplace_back(group[0], group[1]);
        group.clear();
    };
    auto sum = [&] {
        Real s = 0;
        for (const auto& [a, b] : pairs)
            s += a * b;
        return s;
    };
    for (int i = from; i < int(chars.size()); ++i) {
        auto it = table.constFind(chars[i]);
        if (it == table.constEnd())
            continue;
        if (it->kind == Kind::digit && it->value < 0) {
            group.push_back(Real(-1 - it->value));
        } else if (it->kind == Kind::digit) {
            // Chinese digits in a row build one positional number: 二〇五 goes 2, 20, 205. A 零 before
            // a digit vanishes the same way, so 零一百 still gives 1 * 100.
            if (group.empty())
                group = {Real(it->value)};
            else
                group[0] = group[0] * 10 + it->value;
        } else {
            const Real u = it->value;
            if (group.size() == 2)
                move();
            const size_t n = group.size();
            group.push_back(u);
            // A unit with no digit before it counts once: 十二 gives (10, 1) and (2, 1), so 12. The
            // 万 or 亿 the scan starts at also lands here and becomes the first pair.
            if (n == 0 && pairs.empty()) {
                group = {u, 1};
                move();
            } else if (n == 0) {
                if (it->kind == Kind::bigUnit) {
                    Real s = sum();
                    if (m > 0) {
                        s *= m;
                        m = 0;
                    }
                    pairs = {{s, u}};
                    group.clear();
                } else {
                    group = {u, 1};
                    move();
                }
            } else if (n == 1) {
                move();
            }
        }
    }
    if (group.size() == 1)
        pairs.emplace_back(group[0], 1);
    // The first pair is then the big unit, so m scales that one and not the rest: 一十万零一百 gives
    // 10000 * 10 + 1 * 100 = 100100.
    if (!pairs.empty() && m > 0)
        pairs[0].first *= m;
    return sum();
}

const QString kDigits = QStringLiteral("零一二三四五六七八九");

// Groups are four digits wide, counted from the lowest: 1 gives 万, 2 亿, 3 万亿 and 4 亿亿, which is as
// far as a 64-bit integer reaches.
QString groupUnit(int group) {
    if (group <= 0)
        return {};
    QString unit = group % 2 ? QStringLiteral("万") : QString();
    return unit + QString(QStringLiteral("亿")).repeated(group / 2);
}

// The writer over a text of ASCII digits without leading zeros.
QString writeDigits(QStringView digits) {
    static const QString small[] = {QString(), QStringLiteral("十"), QStringLiteral("百"),
                                    QStringLiteral("千")};
    QString out;
    bool seenNonZero = false;
    bool zeroRun = false;
    int unitGroup = 0; // the group whose unit is already written
    const int length = int(digits.size());
    for (int j = 0; j < length; ++j) {
        const int d = digits[length - 1 - j].unicode() - u'0';
        if (d == 0) {
            // Zeros below the lowest non-zero digit are silent, and a run between two non-zero
            // digits gives a single 零: 100100 has one run of each kind and becomes 一十万零一百.
            zeroRun = zeroRun || seenNonZero;
            continue;
        }
        QString piece = kDigits[d] + small[j % 4];
        const int group = j / 4;
        // The group's unit goes with its lowest non-zero digit, the first one met: in 230000 the 三
        // takes 万 and 二十 is put before it without one.
        if (group > 0 && group != unitGroup) {
            piece += groupUnit(group);
            unitGroup = group;
        }
        // Appended to this piece because the piece is prepended to `out`: the 零 has to stand
        // between this digit and the lower ones already written.
        if (zeroRun)
            piece += QStringLiteral("零");
        out.prepend(piece);
        zeroRun = false;
        seenNonZero = true;
    }
    return seenNonZero ? out : QStringLiteral("零");
}
} // namespace

std::optional<ChineseNumber::Number> ChineseNumber::tryParse(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    if (auto decimal = parseDecimal(text))
        return decimal;
    const auto value = parseNumeral(text);
    if (!value)
        return std::nullopt;
    // A multiplier read from a decimal text can leave a fraction (1.5万).
    if (*value != std::floor(*value))
        return double(*value);
    // Checked before the cast, since converting a floating value outside the range of qint64 is
    // undefined.
    if (*value > Real(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(*value);
}

QString ChineseNumberParser::toSimplifiedChineseNumber(qint64 n) {
    if (n < 0) {
        // Through unsigned: the magnitude of the smallest integer does not fit.
        const quint64 magnitude = quint64(0) - quint64(n);
        return QStringLiteral("负") + writeDigits(QString::number(magnitude));
    }
    return writeDigits(QString::number(n));
}

QString ChineseNumberParser::toSimplifiedChineseNumber(double x) {
    if (!std::isfinite(x))
        return {};
    // Positional notation, shortest round trip; never an exponent.
    QString text = QString::number(std::fabs(x), 'f', QLocale::FloatingPointShortest);
    // A whole number such as 3 comes without a point; the added .0 gives 三点零 and ensures that the
    // search below finds a dot.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QStringView integer = QStringView(text).left(dot);
    while (integer.size() > 1 && integer.front() == u'0')
        integer = integer.mid(1);
    const QString sign = x < 0 ? QStringLiteral("负") : QString();
    // The digits come from the magnitude, so writeDigits meets no minus sign: -12.05 becomes 负,
    // 一十二, 点 and 零五.
    return sign + writeDigits(integer) + QStringLiteral("点") +
           toChineseNumberWithOutRadix(QStringView(text).mid(dot + 1));
}

QString ChineseNumberParser::toSimplifiedChineseNumber(const ChineseNumber::Number& number) {
    return std::holds_alternative<qint64>(number) ? toSimplifiedChineseNumber(std::get<qint64>(number))
                                                  : toSimplifiedChineseNumber(std::get<double>(number));
}

// Characters other than ASCII digits pass through unchanged.
QString ChineseNumberParser::toChineseNumberWithOutRadix(QStringView digits) {
    QString out;
    out.reserve(digits.size());
    for (QChar c : digits)
        out += (c >= u'0' && c <= u'9') ? kDigits[c.unicode() - u'0'] : c;
    return out;
}
