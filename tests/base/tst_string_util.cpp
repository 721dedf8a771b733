/*
 * Pins small text, id and asset-path rules to fixed inputs and results. Word counting runs from a
 * table with one text per row, the others compare directly; they share no state, so their order
 * does not matter.
 */
#include "base/id_util.h"
#include "base/image_util.h"
#include "base/string_util.h"
#include "config/constant_config.h"
#include "support/test_env.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>

class TestStringUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wordCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        // Seven is five Han characters plus ab: the line feed, the two ideographic spaces and the
        // plain blank do not count.
        QTest::newRow("han, breaks and spaces")
            << QStringLiteral("青简书\n\u3000\u3000写作 ab") << qsizetype(7);
        QTest::newRow("two line feeds") << QStringLiteral("\n\n") << qsizetype(0);
        QTest::newRow("carriage return counts") << QStringLiteral("a\r\nb") << qsizetype(3);
        // Stored as a surrogate pair, and the count is in UTF-16 units.
        QTest::newRow("outside the BMP counts 2") << QStringLiteral("\U0002000B") << qsizetype(2);
        QTest::newRow("tab, no-break space, punctuation") << QStringLiteral("\t\u00a0，。“”") << qsizetype(6);
        QTest::newRow("empty") << QString() << qsizetype(0);
    }
    void wordCount() {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QCOMPARE(StringUtil::getTextContentCount(text), count);
    }

    void smallRules() {
        // Five characters from the fourth on become stars, whatever they are: +8613812345678 loses
        // 13812 and keeps +86. Ten characters are too short and come back unchanged.
        QCOMPARE(StringUtil::concealMobile(QStringLiteral("13812345678")), QStringLiteral("138*****678"));
        QCOMPARE(StringUtil::concealMobile(QStringLiteral("+8613812345678")),
                 QStringLiteral("+86*****345678"));
        QCOMPARE(StringUtil::concealMobile(QStringLiteral("1381234567")), QStringLiteral("1381234567"));

        // Trailing line feeds go, one or several, and the cut stops at the first other character,
        // be it a blank or a carriage return.
        QCOMPARE(StringUtil::removeEndChar(QStringLiteral("abc\n\n")), QStringLiteral("abc"));
        QCOMPARE(StringUtil::removeEndChar(QStringLiteral("a\nbc \n")), QStringLiteral("a\nbc "));
        QCOMPARE(StringUtil::removeEndChar(QStringLiteral("abc\r\n")), QStringLiteral("abc\r"));
        QCOMPARE(StringUtil::removeEndChar(QStringLiteral("\n\n")), QString());
        QCOMPARE(StringUtil::removeEndChar(QString()), QString());

        const QString text = QStringLiteral("青简写作");
        QCOMPARE(StringUtil::limitStringLength(text, 4), text);
        QCOMPARE(StringUtil::limitStringLength(text, 9), text);
        QCOMPARE(StringUtil::limitStringLength(text, 2), QStringLiteral("青简"));
        QCOMPARE(StringUtil::limitStringLength(text, 0), QString());

        QVERIFY(StringUtil::isNotEmpty(QStringLiteral(" ")));
        QVERIFY(!StringUtil::isNotEmpty(QString()));
    }

    void ids() {
        // 32 hex digits without dashes, as in a version 4 UUID: the 13th is 4 and the 17th is 8,
        // 9, a or b.
        static const QRegularExpression form(QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = IDUtil::getId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
    }

    void assetPaths() {
        QCOMPARE(ImageUtil::path(QStringLiteral("spelling/spelling_btn_bg_1")),
                 QStringLiteral("assets/images/spelling/spelling_btn_bg_1.png"));
        QCOMPARE(ConstantConfig::defaultCover, QStringLiteral("assets/images/book/book_default_cover.png"));
        // The default cover is compiled in and is a picture in the shelf's 3:4 shape.
        const QImage cover(ImageUtil::resourcePath(ConstantConfig::defaultCover));
        QVERIFY(!cover.isNull());
        // Cross-multiplied to stay exact in whole numbers: 300 x 400 gives 1200 on both sides. A
        // null image would pass as 0 = 0, hence the check before.
        QCOMPARE(cover.width() * 4, cover.height() * 3);
    }
};

QUILL_TEST_MAIN(TestStringUtil)
#include "tst_string_util.moc"
