/*
 * Exercises the two picker logics without widgets: rows are chosen by list index and the outcome
 * is read back as a date or a joined string. The date logic takes a starting QDateTime and gives
 * back the chosen day at midnight. The city logic takes a list of provinces and a callback that
 * returns the cities of one of them, and its result joins both names with a dash.
 */
#include "logic/select_city_logic.h"
#include "logic/select_date_logic.h"
#include "support/test_env.h"

#include <QHash>
#include <QTest>

// The date and city pickers' state: the day limited after a change of month or year, the year
// list ending at the current year, the initial values taken as written, and no empty list indexed.
class TestPickerLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dayIsLimited_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("year");  // 0: unchanged
        QTest::addColumn<int>("month"); // 0: unchanged
        QTest::addColumn<QDate>("result");
        // April has no 31st, so the day drops to 30 instead of running over into 1 May.
        QTest::newRow("31 Mar to Apr") << QDate(2020, 3, 31) << 0 << 4 << QDate(2020, 4, 30);
        QTest::newRow("29 Feb 2000 to 2001") << QDate(2000, 2, 29) << 2001 << 0 << QDate(2001, 2, 28);
        QTest::newRow("29 Feb 2000 to 2004") << QDate(2000, 2, 29) << 2004 << 0 << QDate(2004, 2, 29);
        // The limit depends on the year as well: 31 January becomes 29 February in 2000 but 28
        // February in 1999.
        QTest::newRow("31 Jan 2000 to Feb") << QDate(2000, 1, 31) << 0 << 2 << QDate(2000, 2, 29);
        QTest::newRow("31 Jan 1999 to Feb") << QDate(1999, 1, 31) << 0 << 2 << QDate(1999, 2, 28);
    }
    void dayIsLimited() {
        QFETCH(QDate, start);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, result);
        // Starts at 15:30 so that the midnight expected below proves the time of day is dropped.
        SelectDateLogic logic(QDateTime(start, QTime(15, 30)));
        // Choices are row indexes, not values: a year is passed as its distance from the first
        // listed one, and April goes in as row 3.
        if (year)
            logic.chooseYear(year - SelectDateLogic::firstYear);
        if (month)
            logic.chooseMonth(month - 1);
        QCOMPARE(logic.date(), result);
        QCOMPARE(logic.result(), QDateTime(result, QTime(0, 0)));
    }

    void centuryLeapRule() {
        // A century year is a leap year only when 400 divides it, so 1900 has 28 days in February
        // and 2000 has 29.
        QCOMPARE(SelectDateLogic::daysInMonth(1900, 2), 28);
        QCOMPARE(SelectDateLogic::daysInMonth(2000, 2), 29);
        QCOMPARE(SelectDateLogic::daysInMonth(2023, 11), 30);
        QCOMPARE(SelectDateLogic::daysInMonth(2023, 12), 31);
    }

    // The years end at the clock's year; a date before 1990 or after today is shown unmarked and
    // comes back unchanged at midnight.
    void yearsAndUnlistedInitialDates() {
        // Today's date is passed in, so the expected last year does not depend on when the test
        // runs.
        const QStringList years = SelectDateLogic::yearList(QDate(2026, 12, 14));
        QCOMPARE(years.first(), QStringLiteral("1990"));
        QCOMPARE(years.last(), QStringLiteral("2026"));
        SelectDateLogic epoch(QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
        // 1970 lies before the first row, so there is no row to mark and -1 comes back, while the
        // logic still holds the date.
        QCOMPARE(SelectDateLogic::markedRow(years, epoch.year()), -1);
        QCOMPARE(epoch.result(), QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
        SelectDateLogic future(QDateTime(QDate(2030, 5, 6), QTime(8, 0)));
        QCOMPARE(SelectDateLogic::markedRow(years, future.year()), -1);
        QCOMPARE(future.result().date(), QDate(2030, 5, 6));
    }

    void cityInitialValue_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        // A null initial value falls back to the first province and its first city.
        QTest::newRow("none") << QString() << "浙江省"
                              << "杭州市";
        // Without a dash the whole text is the province, and the city falls back to the first one
        // listed for it.
        QTest::newRow("no dash") << "浙江省"
                                 << "浙江省"
                                 << "杭州市";
        QTest::newRow("listed") << "江苏省-苏州市"
                                << "江苏省"
                                << "苏州市";
        // The text is split at the dashes: the first two pieces are kept although no list has
        // them, and the third is dropped.
        QTest::newRow("unknown kept") << "火星-一号基地-东区"
                                      << "火星"
                                      << "一号基地";
    }
    void cityInitialValue() {
        QFETCH(QString, initial);
        QFETCH(QString, province);
        QFETCH(QString, city);
        SelectCityLogic logic(provinces(), cities(), initial);
        QCOMPARE(logic.province(), province);
        QCOMPARE(logic.city(), city);
        // Confirming needs both fields filled, not listed, so the unknown pair passes as well.
        QVERIFY(logic.canConfirm());
        if (province == QStringLiteral("火星")) {
            // The lookup has no entry for this province, so the city list is empty while the city
            // field keeps its text.
            QVERIFY(logic.cities().isEmpty());
            QCOMPARE(logic.result(), QStringLiteral("火星-一号基地"));
        }
    }

    void provinceChangeResetsTheCity() {
        SelectCityLogic logic(provinces(), cities(), QStringLiteral("浙江省-宁波市"));
        // The old city does not belong to the new province, so the choice moves to the first city
        // of the new list.
        logic.chooseProvince(1);
        QCOMPARE(logic.result(), QStringLiteral("江苏省-南京市"));
        logic.chooseCity(1);
        QCOMPARE(logic.result(), QStringLiteral("江苏省-苏州市"));
        // The list has two rows, so row 7 is ignored and the earlier choice stands.
        logic.chooseCity(7); // not in the list: nothing
        QCOMPARE(logic.city(), QStringLiteral("苏州市"));
    }

    // No provinces, or a province without cities: empty fields that cannot be confirmed.
    void emptyListsAreNeverIndexed() {
        SelectCityLogic none(
            {}, [](const QString&) { return QStringList(); }, QString());
        QCOMPARE(none.province(), QString());
        QVERIFY(!none.canConfirm());
        // Row 0 does not exist in an empty list, so these calls must return without indexing it.
        none.chooseProvince(0);
        none.chooseCity(0);
        QVERIFY(!none.canConfirm());

        SelectCityLogic bare(
            QStringList{QStringLiteral("台湾省")}, [](const QString&) { return QStringList(); }, QString());
        // The province is filled from its list but the city stays empty, and one empty field is
        // enough to block confirming.
        QCOMPARE(bare.province(), QStringLiteral("台湾省"));
        QCOMPARE(bare.city(), QString());
        QVERIFY(!bare.canConfirm());
    }

private:
    // The order matters: row 0 is the default province, and row 1 is the one the change test
    // picks.
    static QStringList provinces() { return {QStringLiteral("浙江省"), QStringLiteral("江苏省")}; }
    static SelectCityLogic::CityList cities() {
        return [](const QString& p) {
            static const QHash<QString, QStringList> map{
                {QStringLiteral("浙江省"), {QStringLiteral("杭州市"), QStringLiteral("宁波市")}},
                {QStringLiteral("江苏省"), {QStringLiteral("南京市"), QStringLiteral("苏州市")}},
            };
            // For a province that is not in the map this returns an empty list and inserts
            // nothing.
            return map.value(p);
        };
    }
};

QUILL_TEST_MAIN(TestPickerLogic)
#include "tst_picker_logic.moc"
