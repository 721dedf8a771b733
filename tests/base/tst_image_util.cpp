/*
 * Checks colour conversion, text measuring and shortening, and image decoding. Text is judged
 * against QFontMetricsF with ranges or relations between results, since glyph sizes depend on the
 * fonts installed. Images are drawn in memory, passed through encoded() and decoded again, so
 * their size is known beforehand. Decoders that return a QCoro task go through await(), which
 * keeps the test functions synchronous.
 */
#include "base/color_util.h"
#include "base/image_util.h"
#include "base/text_util.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <qcoro/qcorotask.h>

// The utilities that need a GUI application: measuring text, colours and images (run offscreen).
class TestImageUtil : public QObject {
    Q_OBJECT

    template <typename T>
    static T await(QCoro::Task<T> task) {
        // Blocks in an event loop until the coroutine has finished. A task can be moved but not
        // copied, hence std::move.
        return QCoro::waitFor(std::move(task));
    }
    static QByteArray encoded(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

private Q_SLOTS:
    // The hex form is 0xAARRGGBB, alpha first. The brighter values match adding 0.05 to the HSL
    // lightness: black goes to 0.05 x 255 = 12.75, rounded to 13 or 0x0d, and pure red goes from
    // 0.5 to 0.55, which lifts green and blue to 25.5, rounded to 0x1a. White is already at the
    // top.
    void colours_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("brighterHex");
        QTest::newRow("opaque white stays white") << QColor(Qt::white) << "0xffffffff"
                                                  << "0xffffffff";
        QTest::newRow("black becomes dark grey") << QColor(Qt::black) << "0xff000000"
                                                 << "0xff0d0d0d";
        QTest::newRow("translucent red keeps hue and alpha") << QColor(255, 0, 0, 0x80) << "0x80ff0000"
                                                             << "0x80ff1a1a";
        QTest::newRow("ink") << QColor(0x28, 0x28, 0x34) << "0xff282834"
                             << "0xff333342";
    }
    void colours() {
        QFETCH(QColor, color);
        QFETCH(QString, hex);
        QFETCH(QString, brighterHex);
        QCOMPARE(ColorUtil::toHex(color), hex);
        QCOMPARE(ColorUtil::toHex(ColorUtil::brighten(color)), brighterHex);
    }

    void textSize() {
        QFont font;
        font.setPixelSize(16);
        const QFontMetricsF metrics(font);
        // An empty text measures nothing at all, not the height of one blank line.
        QCOMPARE(TextUtil::boundingTextSize(200, font, QString()), QSizeF(0, 0));

        // 1000 pixels leave ample room for two characters, so this is the height of a single line,
        // and the later checks are multiples of it.
        const QSizeF one = TextUtil::boundingTextSize(1000, font, QStringLiteral("青简"));
        QVERIFY(one.width() > 0 && one.width() <= 1000);
        // The upper bound is loose because the Chinese glyphs may come from a fallback font with
        // taller lines than the metrics of font.
        QVERIFY2(one.height() >= metrics.height() - 1 && one.height() <= metrics.height() * 1.6,
                 qPrintable(QStringLiteral("%1 vs %2").arg(one.height()).arg(metrics.height())));

        // A hard line break and wrapping both add lines; a wrapped text never passes the width.
        const QSizeF two = TextUtil::boundingTextSize(1000, font, QStringLiteral("青简\n写作"));
        QVERIFY(two.height() > one.height() * 1.8);
        // At 16 pixels, about six of these characters fit into a width of 100, so 60 make around
        // ten lines; the check asks for at least five.
        const QString longText(60, QChar(0x5199));
        const QSizeF wrapped = TextUtil::boundingTextSize(100, font, longText);
        QVERIFY(wrapped.width() <= 100);
        QVERIFY(wrapped.height() >= one.height() * 5);
        // A word wider than the line is broken inside it rather than overflowing.
        const QSizeF word = TextUtil::boundingTextSize(40, font, QString(40, QLatin1Char('m')));
        QVERIFY(word.width() <= 40);
        QVERIFY(word.height() > one.height() * 2);
        // No wrapping when the width is not a usable bound.
        QCOMPARE(TextUtil::boundingTextSize(0, font, longText).height(), one.height());
    }

    // A text from outside is cut before it is laid out, never where it would change what shows: the
    // cut text elides exactly as the whole one does.
    void cutToFit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short name") << QStringLiteral("青简作者") << 120.0 << false;
        QTest::newRow("Chinese") << QString(5000, QChar(0x5B57)) << 120.0 << true;
        QTest::newRow("narrow Latin") << QString(5000, QLatin1Char('i')) << 300.0 << true;
        QTest::newRow("dots") << QString(5000, QLatin1Char('.')) << 300.0 << true;
        // Each emoji takes two UTF-16 units, so 2500 of them also make 5000 units, and a cut at
        // the wrong place would split a pair.
        QTest::newRow("outside the BMP") << QStringLiteral("😀").repeated(2500) << 120.0 << true;
    }
    void cutToFit() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(bool, cut);
        QFont font;
        font.setPixelSize(13);
        const QString kept = TextUtil::cutToFit(text, font, width);
        QCOMPARE(kept != text, cut);
        if (cut) {
            // The bound is far below the 5000 units given, so the kept length follows the width
            // and not the input.
            QVERIFY(kept.size() < 400);
            QVERIFY(kept.endsWith(QStringLiteral("…")));
            // The last unit is the ellipsis and the one before it the last kept. A high surrogate
            // there would be half a character.
            QVERIFY(!kept.at(kept.size() - 2).isHighSurrogate());
        }
        // The reference elides the whole, uncut text, so cutting too early would show as a
        // difference.
        QCOMPARE(TextUtil::elided(text, font, width),
                 QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
        // Three lines keep three times as much.
        if (cut)
            QVERIFY(TextUtil::cutToFit(text, font, width, 3).size() > 2 * kept.size());
    }

    void decodesImages() {
        // Unequal sides reveal swapped width and height.
        QImage source(7, 5, QImage::Format_ARGB32);
        source.fill(QColor(10, 200, 30));
        for (const char* format : {"PNG", "JPG"}) {
            const QImage image = await(ImageUtil::bytesToImage(encoded(source, format)));
            QVERIFY2(!image.isNull(), format);
            QCOMPARE(image.size(), QSize(7, 5));
        }
        // Damaged bytes give no picture, never a crash.
        QByteArray damaged = encoded(source, "PNG");
        // Half a PNG still has a valid signature, so the decoder accepts the format and has to
        // fail later, in the data.
        damaged.truncate(damaged.size() / 2);
        for (const QByteArray& bytes : {damaged, QByteArray("not a picture"), QByteArray()})
            QVERIFY(await(ImageUtil::bytesToImage(bytes)).isNull());
    }

    // Pictures from outside are read at the size shown and refused past a pixel count, before any
    // pixel is decoded.
    void decodeAtSize_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("maxPixels");
        QTest::addColumn<QSize>("expected"); // invalid: refused
        // The source is 600 x 400. Covering a box of 100 x 100 scales by 100/400 to 150 x 100;
        // fitting inside it scales by 100/600 to 100 x 66, the fraction of 66.7 being dropped.
        QTest::newRow("covers the box")
            << QSize(100, 100) << int(Qt::KeepAspectRatioByExpanding) << 1'000'000LL << QSize(150, 100);
        QTest::newRow("fits in the box")
            << QSize(100, 100) << int(Qt::KeepAspectRatio) << 1'000'000LL << QSize(100, 66);
        QTest::newRow("never enlarged")
            << QSize(900, 900) << int(Qt::KeepAspectRatio) << 1'000'000LL << QSize(600, 400);
        // An invalid box means the picture keeps its own size.
        QTest::newRow("no box") << QSize() << int(Qt::KeepAspectRatio) << 1'000'000LL << QSize(600, 400);
        // 600 x 400 is 240,000 pixels, one more than allowed. The limit applies to the source,
        // since the scaled result of 100 x 66 would pass easily.
        QTest::newRow("too many pixels")
            << QSize(100, 100) << int(Qt::KeepAspectRatio) << 239'999LL << QSize();
    }
    void decodeAtSize() {
        QFETCH(QSize, box);
        QFETCH(int, mode);
        QFETCH(qint64, maxPixels);
        QFETCH(QSize, expected);
        QImage source(600, 400, QImage::Format_RGB32);
        source.fill(QColor(10, 200, 30));
        for (const char* format : {"PNG", "JPG"}) {
            // Declared inside the loop so that a reason left by one format cannot leak into the
            // next.
            QString why;
            const QImage image = ImageUtil::decodeAtSize(encoded(source, format), box,
                                                         Qt::AspectRatioMode(mode), maxPixels, &why);
            QCOMPARE(image.isNull(), !expected.isValid());
            if (expected.isValid())
                QCOMPARE(image.size(), expected);
            // The reason is filled exactly when the picture is refused and stays empty on success.
            QCOMPARE(why.isEmpty(), expected.isValid());
        }
        QString why;
        QVERIFY(
            ImageUtil::decodeAtSize("not a picture", QSize(10, 10), Qt::KeepAspectRatio, 100, &why).isNull());
        QVERIFY(!why.isEmpty());
    }
};

QUILL_TEST_MAIN(TestImageUtil)
#include "tst_image_util.moc"
