/*
 * Checks the colour matrices, the pixel and image adjustments built on brightness, saturation and
 * hue, the blur, and the JPEG and PNG encoders. The matrices are tested first at neutral and
 * extreme values, then their combined effect is tested on single colours. Expected numbers are
 * worked out by hand, so near() and a few ranges allow for rounding, blur weights and JPEG loss.
 * Small generated images from solid() keep the cases free of picture files.
 */
#include "base/image_adjust_util.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QBuffer>

namespace {
// Compares one row of a matrix stored row by row with five columns: four factors for red, green,
// blue and alpha, then an offset. Row 3, column 3 is element 3 * 5 + 3 = 18. The tolerance is
// absolute and fits expected values written with three decimals.
bool near(const ColorMatrix& m, int row, std::array<double, 5> expected, double eps = 1e-3) {
    for (int i = 0; i < 5; ++i)
        if (std::abs(m[size_t(row * 5 + i)] - expected[size_t(i)]) > eps)
            return false;
    return true;
}

// ARGB32 is not premultiplied, so fill() stores the colour with its alpha exactly as given.
QImage solid(QSize size, QRgb color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}
} // namespace

class TestImageAdjustUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Compared directly and not through near(), so a neutral setting has to give the identity
    // itself.
    void neutralValuesGiveTheIdentity() {
        const ColorMatrix id = ImageAdjustUtil::identityMatrix();
        QCOMPARE(ImageAdjustUtil::hueAdjustMatrix(0), id);
        QCOMPARE(ImageAdjustUtil::saturationAdjustMatrix(0), id);
        QCOMPARE(ImageAdjustUtil::brightnessAdjustMatrix(0), id);
    }

    void matricesAtTheirEnds() {
        // Saturation -1: k = 0, every colour row is the luminance weights.
        const ColorMatrix grey = ImageAdjustUtil::saturationAdjustMatrix(-1);
        for (int row = 0; row < 3; ++row)
            QVERIFY(near(grey, row, {0.3086, 0.6094, 0.082, 0, 0}));
        QVERIFY(near(grey, 3, {0, 0, 0, 1, 0}));
        // +1: s = 3, k = 4.
        QVERIFY(near(ImageAdjustUtil::saturationAdjustMatrix(1), 0,
                     {0.3086 * -3 + 4, 0.6094 * -3, 0.082 * -3, 0, 0}));
        // The range is lopsided: +1 adds 100 to each colour channel, while -1 takes away 255,
        // enough to turn any colour black.
        QVERIFY(near(ImageAdjustUtil::brightnessAdjustMatrix(1), 0, {1, 0, 0, 0, 100}));
        QVERIFY(near(ImageAdjustUtil::brightnessAdjustMatrix(-1), 2, {0, 0, 1, 0, -255}));
        QVERIFY(near(ImageAdjustUtil::brightnessAdjustMatrix(-1), 3, {0, 0, 0, 1, 0}));
        // Half a turn: C = -1, S ~ 0.
        const ColorMatrix hue = ImageAdjustUtil::hueAdjustMatrix(1);
        // Each row adds up to 1, for example -0.574 + 1.430 + 0.144, so greys keep their value
        // under a hue turn. The weights behind it are 0.213, 0.715 and 0.072, not those of the
        // saturation matrix.
        QVERIFY(near(hue, 0, {-0.574, 1.430, 0.144, 0, 0}));
        QVERIFY(near(hue, 1, {0.426, 0.430, 0.144, 0, 0}));
        QVERIFY(near(hue, 2, {0.426, 1.430, -0.856, 0, 0}));
        // The clamp acts at the lower end; a value of 5 passes through unchanged.
        QCOMPARE(ImageAdjustUtil::clampSaturation(-3), -1.0);
        QCOMPARE(ImageAdjustUtil::clampSaturation(5), 5.0);
    }

    void chain_data() {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<double>("brightness");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("hue");
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("neutral") << qRgba(12, 200, 99, 77) << 0.0 << 0.0 << 0.0 << qRgba(12, 200, 99, 77);
        // 0.3086 x 255 = 78.7
        QTest::newRow("red to grey") << qRgb(255, 0, 0) << 0.0 << -1.0 << 0.0 << qRgb(79, 79, 79);
        // k = 4 overshoots: clamped per channel
        QTest::newRow("red saturated") << qRgb(255, 0, 0) << 0.0 << 1.0 << 0.0 << qRgb(255, 0, 0);
        // hue first (0, 108.6, 108.6), clamped and rounded, then brightness -51
        QTest::newRow("red turned, darker") << qRgb(255, 0, 0) << -0.2 << 0.0 << 1.0 << qRgb(0, 58, 58);
        // grey keeps its grey through hue and saturation; +100
        QTest::newRow("grey brighter") << qRgb(128, 128, 128) << 1.0 << -1.0 << 0.5 << qRgb(228, 228, 228);
        // 128 - 255 is below zero and clamps to 0, while the alpha of 200 stays.
        QTest::newRow("grey to black")
            << qRgba(128, 128, 128, 200) << -1.0 << 0.0 << 0.0 << qRgba(0, 0, 0, 200);
    }
    void chain() {
        QFETCH(QRgb, pixel);
        QFETCH(double, brightness);
        QFETCH(double, saturation);
        QFETCH(double, hue);
        QFETCH(QRgb, expected);
        // QColor makes a failed comparison readable by channel, alpha included.
        QCOMPARE(QColor::fromRgba(ImageAdjustUtil::adjustPixel(pixel, brightness, saturation, hue)),
                 QColor::fromRgba(expected));
        // The image version has to agree with adjustPixel(). Pixel (2, 1) is the last of a 3 x 2
        // image, so a loop that stops early shows up.
        const QImage image = ImageAdjustUtil::adjustColors(solid({3, 2}, pixel), brightness, saturation, hue);
        QCOMPARE(QColor::fromRgba(image.pixel(2, 1)), QColor::fromRgba(expected));
    }

    void blurKeepsFlatAreasAndSoftensEdges() {
        // Edges are clamped: a flat picture stays flat up to its border.
        const QImage flat = ImageAdjustUtil::gaussianBlur(solid({20, 10}, qRgb(40, 80, 120)), 3);
        QCOMPARE(flat.size(), QSize(20, 10));
        QCOMPARE(QColor::fromRgba(flat.pixel(0, 0)), QColor(40, 80, 120));
        QCOMPARE(QColor::fromRgba(flat.pixel(19, 9)), QColor(40, 80, 120));

        // Black covers x = 0 to 19 and white 20 to 39, so the edge lies between pixels 19 and 20.
        QImage step = solid({40, 1}, qRgb(0, 0, 0));
        for (int x = 20; x < 40; ++x)
            step.setPixel(x, 0, qRgb(255, 255, 255));
        QCOMPARE(ImageAdjustUtil::gaussianBlur(step, 0).pixel(19, 0), step.pixel(19, 0));
        const QImage soft = ImageAdjustUtil::gaussianBlur(step, 2);
        const int left = qRed(soft.pixel(19, 0)), right = qRed(soft.pixel(20, 0));
        // Each neighbour of the edge moves towards mid-grey but stays on its own side of it.
        QVERIFY2(left > 60 && left < 128 && right > 128 && right < 195, qPrintable(QString::number(left)));
        QVERIFY(qAbs(left + right - 255) <= 1); // symmetric about the edge
        // The two ends are far enough from the edge that this blur must leave them pure black and
        // white.
        QCOMPARE(qRed(soft.pixel(0, 0)), 0);
        QCOMPARE(qRed(soft.pixel(39, 0)), 255);

        // Transparent parts do not darken what they touch.
        QImage half(10, 1, QImage::Format_ARGB32);
        half.fill(Qt::transparent);
        for (int x = 5; x < 10; ++x)
            half.setPixel(x, 0, qRgb(255, 255, 255));
        // Qt::transparent is black with no alpha, so a plain average of the channels would pull
        // red below 255. Converting to ARGB32 gives the unpremultiplied red whatever format the
        // blur returned.
        const QColor edge = QColor::fromRgba(
            ImageAdjustUtil::gaussianBlur(half, 1.5).convertToFormat(QImage::Format_ARGB32).pixel(5, 0));
        QVERIFY(edge.alpha() < 255);
        QCOMPARE(edge.red(), 255);
    }

    void reencodesAsJpegOffTheUiThread() {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(solid({64, 48}, qRgba(255, 0, 0, 128)).save(&buffer, "PNG"));
        const QByteArray jpeg = quill_test::awaitTask(ImageAdjustUtil::compressToJpeg(png, 80));
        // FF D8 is the marker that opens a JPEG stream.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const QImage back = QImage::fromData(jpeg);
        // JPEG has no alpha. With alpha 128 over white, green becomes 255 - 128 = 127, and the
        // margin of 12 below absorbs the lossy coding.
        QCOMPARE(back.size(), QSize(64, 48));
        // Half-transparent red laid on white.
        QVERIFY(qAbs(qGreen(back.pixel(30, 20)) - 127) < 12);
        // Failure is reported as an empty array, both for unreadable bytes and for the null images
        // that follow.
        QVERIFY(quill_test::awaitTask(ImageAdjustUtil::compressToJpeg("not a picture", 80)).isEmpty());
        QVERIFY(ImageAdjustUtil::encodeJpeg(QImage(), 80).isEmpty());
        QVERIFY(ImageAdjustUtil::encodePng(QImage()).isEmpty());
    }
};

QUILL_TEST_MAIN(TestImageAdjustUtil)
#include "tst_image_adjust_util.moc"
