/*
 * Feeds argument lists to WebviewTitleBar::parse and checks whether a result comes back and with
 * which numbers. Qt Test runs the parse slot once per row of parse_data, pairing the two by name.
 */
#include "support/test_env.h"
#include "widget/webview_title_bar.h"

class TestWebviewTitleBar : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("titleBar");
        QTest::addColumn<qint64>("windowId");
        QTest::addColumn<qint64>("extra");
        const QString marker = WebviewTitleBar::marker;
        // The extra number is optional: the marker and "3" alone must give window id 3 and extra
        // 0.
        QTest::newRow("id") << QStringList{marker, QStringLiteral("3")} << true << qint64(3) << qint64(0);
        QTest::newRow("id and extra") << QStringList{marker, QStringLiteral("12"), QStringLiteral("7")}
                                      << true << qint64(12) << qint64(7);
        QTest::newRow("no arguments") << QStringList{} << false << qint64(0) << qint64(0);
        QTest::newRow("marker alone") << QStringList{marker} << false << qint64(0) << qint64(0);
        QTest::newRow("id not an integer")
            << QStringList{marker, QStringLiteral("abc")} << false << qint64(0) << qint64(0);
        // A malformed extra rejects the whole list despite the valid id 1; only a missing one
        // becomes 0.
        QTest::newRow("extra not an integer") << QStringList{marker, QStringLiteral("1"), QStringLiteral("x")}
                                              << false << qint64(0) << qint64(0);
        // A valid marker and id are still refused when another argument precedes them.
        QTest::newRow("marker not first")
            << QStringList{QStringLiteral("--verbose"), marker, QStringLiteral("1")} << false << qint64(0)
            << qint64(0);
        QTest::newRow("ordinary file")
            << QStringList{QStringLiteral("book.txt")} << false << qint64(0) << qint64(0);
    }

    void parse() {
        QFETCH(QStringList, args);
        QFETCH(bool, titleBar);
        QFETCH(qint64, windowId);
        QFETCH(qint64, extra);
        const auto parsed = WebviewTitleBar::parse(args);
        QCOMPARE(parsed.has_value(), titleBar);
        // An empty result must not be dereferenced, so the zeros in the rejected rows are
        // placeholders that are never compared.
        if (parsed) {
            QCOMPARE(parsed->windowId, windowId);
            QCOMPARE(parsed->extra, extra);
        }
    }
};

QUILL_TEST_MAIN(TestWebviewTitleBar)
#include "tst_webview_title_bar.moc"
