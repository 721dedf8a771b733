/*
 * Checks that the theme's colours follow the stored dark mode setting, and that switching updates
 * the application palette, signals the change and survives reopening the store. Each test and data
 * row gets an emptied folder, opened before it and closed after it.
 */
#include "appearance/theme_util.h"
#include "settings/hive_util.h"
#include "support/test_env.h"

#include <QSignalSpy>

class TestThemeUtil : public QObject {
    Q_OBJECT

    static QString folder() { return QDir::tempPath() + QStringLiteral("/theme_hive"); }

private Q_SLOTS:
    void init() {
        QDir(folder()).removeRecursively();
        QCOMPARE(HiveUtil::initAt(folder()), HiveBox::OpenStatus::opened);
    }
    void cleanup() { HiveUtil::close(); }

    void colourTable_data() {
        QTest::addColumn<int>("stored"); // -1 absent, 0 false, 1 true
        QTest::addColumn<QList<QRgb>>("expected");
        // Values are ARGB with alpha in the top byte, so 0x78C0C0C0 is a grey at alpha 120. Both
        // lists must keep the order in which colourTable reads the colours.
        const QList<QRgb> light{0xFF323232, 0xFFBDBEC2, 0xFFF6F6F6, 0xFFFFFFFF,
                                0x78C0C0C0, 0xFFF2F4F8, 0xFFC8CFD6};
        const QList<QRgb> dark{0xE6E9E9E9, 0xFF808080, 0xFF22252B, 0xFF292C33,
                               0xFF1E1F21, 0x33AAAAAA, 0x80CED6E0};
        QTest::newRow("key absent") << -1 << light;
        QTest::newRow("false") << 0 << light;
        QTest::newRow("true") << 1 << dark;
    }
    void colourTable() {
        QFETCH(int, stored);
        QFETCH(QList<QRgb>, expected);
        // Writes the key directly, without switchThemeMode, so the colours have to come from the
        // stored value. For -1 nothing is written, and the absent key must read as light.
        if (stored >= 0)
            QVERIFY(HiveUtil::setBool(QStringLiteral("isDarkMode"), stored == 1));
        const QList<QRgb> actual{
            ThemeUtil::titleColor().rgba(),           ThemeUtil::subtitleColor().rgba(),
            ThemeUtil::pageBgColor().rgba(),          ThemeUtil::containerColor().rgba(),
            ThemeUtil::containerShadowColor().rgba(), ThemeUtil::containerSeparatorColor().rgba(),
            ThemeUtil::placeholderColor().rgba()};
        QCOMPARE(actual, expected);
        QCOMPARE(ThemeUtil::isDarkMode(), stored == 1);
        QCOMPARE(ThemeUtil::themeData().palette.color(QPalette::Highlight), ThemeUtil::placeholderColor());
    }

    void switchTwiceReturnsAndOneSwitchPersists() {
        QSignalSpy changed(ThemeUtil::notifier(), &ThemeNotifier::themeChanged);
        QCoro::waitFor(ThemeUtil::switchThemeMode());
        QVERIFY(ThemeUtil::isDarkMode());
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF121212));
        QCoro::waitFor(ThemeUtil::switchThemeMode());
        QVERIFY(!ThemeUtil::isDarkMode());
        // One signal for each of the two switches.
        QCOMPARE(changed.size(), 2);

        QCoro::waitFor(ThemeUtil::switchThemeMode());
        // Closing and reopening the same folder means the dark setting must have been written to
        // disk by the third switch.
        HiveUtil::close();
        QCOMPARE(HiveUtil::initAt(folder()), HiveBox::OpenStatus::opened);
        QVERIFY(ThemeUtil::isDarkMode());
    }
};

QUILL_TEST_MAIN(TestThemeUtil)
#include "tst_theme_util.moc"
