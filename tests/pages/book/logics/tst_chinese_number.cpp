/*
 * Checks the reading of Chinese numerals into numbers and the writing of numbers as numerals, with
 * tables of rows that Qt Test feeds to the slot of the same name without _data. Reading results
 * pass through show(), which flattens them to text so that one string column can hold a missing
 * value, an integer or a real. The last pair of slots chains both directions, raising a chapter
 * title's number by one. The slots share no state, so their order does not matter.
 */
#include "pages/book/logics/chinese_number.h"
#include "support/test_env.h"

class TestChineseNumber : public QObject {
    Q_OBJECT

    static QString show(const std::optional<ChineseNumber::Number>& n) {
        // A real gets a prefix because QString::number prints 42.0 as 42, just like the integer,
        // and a row could then pass with the wrong type held.
        if (!n)
            return QStringLiteral("none");
        if (std::holds_alternative<qint64>(*n))
            return QString::number(std::get<qint64>(*n));
        return QStringLiteral("real ") + QString::number(std::get<double>(*n));
    }

private Q_SLOTS:
    void read_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        // With units the parts add up: 十二万三千四百五十六 is 12 × 10000 + 3000 + 400 + 50 + 6 = 123456.
        // Bare digits go by position, so 三五 is 35. Text without a number gives none, not 0.
        const std::pair<const char*, const char*> rows[] = {
            {"十", "10"},
            {"一十", "10"},
            {"十五", "15"},
            {"二十五", "25"},
            {"廿三", "23"},
            {"一百零五", "105"},
            {"一千零一十", "1010"},
            {"两万", "20000"},
            {"三万", "30000"},
            {"一十零", "10"},
            {"二〇二三", "2023"},
            {"三五", "35"},
            {"第十二章", "12"},
            {"叁佰肆拾伍", "345"},
            {"壹萬", "10000"},
            {"一亿", "100000000"},
            {"十二万三千四百五十六", "123456"},
            {"3万", "30000"},
            {"1.5", "real 1.5"},
            {"42", "42"},
            {"序", "none"},
            {"", "none"},
            {"第章", "none"},
            {"九九九九九九九九九九九九九九九九九九九九", "none"}, // beyond 64 bits
        };
        for (const auto& [text, value] : rows)
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(value);
    }
    void read() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(show(ChineseNumber::tryParse(text)), value);
    }

    void write_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // The writer puts 一 before a leading 十, so 10 becomes 一十 although the reader also takes 十.
        // Zeros between digits shrink to one 零: 1001 is 一千零一.
        const std::pair<qint64, const char*> rows[] = {
            {1, "一"},
            {9, "九"},
            {10, "一十"},
            {11, "一十一"},
            {20, "二十"},
            {100, "一百"},
            {101, "一百零一"},
            {105, "一百零五"},
            {110, "一百一十"},
            {1001, "一千零一"},
            {1010, "一千零一十"},
            {10000, "一万"},
            {10001, "一万零一"},
            {100000, "一十万"},
            {120000, "一十二万"},
            {100100, "一十万零一百"},
            {100000000, "一亿"},
            {100010000, "一亿零一万"},
            {1000000000000, "一万亿"},
            {0, "零"},
            {-12, "负一十二"},
        };
        for (const auto& [n, text] : rows)
            QTest::newRow(text) << n << QString::fromUtf8(text);
    }
    void write() {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(ChineseNumberParser::toSimplifiedChineseNumber(n), text);
    }

    void writeFractions() {
        QCOMPARE(ChineseNumberParser::toSimplifiedChineseNumber(2.5), QStringLiteral("二点五"));
        // The argument's type picks the form: the double 3.0 keeps 点零, whereas the qint64 values
        // in the table above get no fraction.
        QCOMPARE(ChineseNumberParser::toSimplifiedChineseNumber(3.0), QStringLiteral("三点零"));
        QCOMPARE(ChineseNumberParser::toSimplifiedChineseNumber(10.25), QStringLiteral("一十点二五"));
        QCOMPARE(ChineseNumberParser::toSimplifiedChineseNumber(0.5), QStringLiteral("零点五"));
        QCOMPARE(ChineseNumberParser::toSimplifiedChineseNumber(std::nan("")), QString());
        QCOMPARE(ChineseNumberParser::toChineseNumberWithOutRadix(u"205"), QStringLiteral("二零五"));
        // Large values never come out in exponent form.
        QVERIFY(!ChineseNumberParser::toSimplifiedChineseNumber(1e25).contains(QLatin1Char('e')));
    }

    // The catalogue's next-chapter title: read the number between 第 and 章, add one, write it.
    void nextChapterRoundTrip_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("next");
        QTest::newRow("九") << "第九章"
                            << "第一十章";
        QTest::newRow("十九") << "第十九章"
                              << "第二十章";
        QTest::newRow("一十零") << "第一十零章"
                                << "第一十一章";
        QTest::newRow("一百零四") << "第一百零四章"
                                  << "第一百零五章";
    }
    void nextChapterRoundTrip() {
        QFETCH(QString, title);
        QFETCH(QString, next);
        // Drops the first and last character: 第十九章 has size 4, so mid(1, 2) leaves 十九, which reads
        // as 19 and is written back as 20.
        const auto n = ChineseNumber::tryParse(title.mid(1, title.size() - 2));
        // Must come before std::get, which throws if the variant holds a double.
        QVERIFY(n && std::holds_alternative<qint64>(*n));
        QCOMPARE(QStringLiteral("第") +
                     ChineseNumberParser::toSimplifiedChineseNumber(std::get<qint64>(*n) + 1) +
                     QStringLiteral("章"),
                 next);
    }
};

QUILL_TEST_MAIN(TestChineseNumber)
#include "tst_chinese_number.moc"
