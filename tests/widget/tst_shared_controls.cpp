#include "support/test_env.h"
#include "widget/custom_tab_indicator.h"
#include "widget/lazy_page.h"
#include "widget/line_painter.h"
#include "widget/mouse_hover.h"
#include "widget/svg_asset_widget.h"
#include "widget/vertical_text.h"

#include <QLabel>
#include <QPainter>

class TestSharedControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mouseHoverReportsThePressOfEachClick() {
        QWidget window;
        window.resize(300, 200);
        auto* hover = new MouseHover(new QWidget, &window); // content draws nothing
        hover->setGeometry(50, 40, 100, 60);
        QList<QPoint> taps, secondary;
        QWidget* element = nullptr;
        hover->setOnTap([&](QWidget* e, QPoint p) {
            element = e;
            taps << p;
        });
        hover->setOnSecondaryTap([&](QWidget*, QPoint p) { secondary << p; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(60, 50));
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(140, 90));
        QCOMPARE(taps, QList<QPoint>{QPoint(60, 50)});
        QCOMPARE(secondary, QList<QPoint>{QPoint(140, 90)});
        QCOMPARE(element, hover);
    }

    void mouseHoverWithoutTapStillHovers() {
        QWidget window;
        window.resize(200, 200);
        auto* hover = new MouseHover(&window);
        hover->setGeometry(0, 0, 100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(hover, Qt::LeftButton); // nothing to call: nothing happens
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(hover, &enter);
        QVERIFY(hover->isHovered());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(hover, &leave);
        QVERIFY(!hover->isHovered());
        QCOMPARE(hover->cursor().shape(), Qt::PointingHandCursor);
    }

    void svgIsTintedKeepingItsAlpha() {
        const QString fixture = QFINDTESTDATA("widget/fixtures/half.svg");
        const QImage image = SvgAssetWidget::render(fixture, 40, QColor(0x12, 0x34, 0x56))
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(40, 20)); // width = size, aspect kept
        const QColor opaque = image.pixelColor(5, 10);
        const QColor half = image.pixelColor(35, 10);
        QCOMPARE(opaque, QColor(0x12, 0x34, 0x56));
        QVERIFY(qAbs(half.alpha() - 128) <= 2);
        QCOMPARE(half.red(), 0x12);
        QCOMPARE(half.green(), 0x34);
        QCOMPARE(half.blue(), 0x56);
        QCOMPARE(SvgAssetWidget::iconRect(QSizeF(50, 50), QSizeF(20, 10), 40), QRectF(5, 15, 40, 20));
        QVERIFY(SvgAssetWidget::render(QStringLiteral("assets/svgs/close.svg"), 12, Qt::black).size() ==
                QSize(12, 12));
    }

    // Icons are kept once drawn: a caller painting over its copy, another colour or another pixel
    // ratio never sees a kept picture that is not its own.
    void keptIconsStayApart() {
        const QString fixture = QFINDTESTDATA("widget/fixtures/half.svg");
        QImage first = SvgAssetWidget::render(fixture, 40, Qt::red);
        first.fill(Qt::green);
        const QImage again =
            SvgAssetWidget::render(fixture, 40, Qt::red).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(again.pixelColor(5, 10), QColor(Qt::red));
        const QImage blue =
            SvgAssetWidget::render(fixture, 40, Qt::blue).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(blue.pixelColor(5, 10), QColor(Qt::blue));
        const QImage sharp = SvgAssetWidget::render(fixture, 40, Qt::red, 2.0);
        QCOMPARE(sharp.size(), QSize(80, 40));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QVERIFY(
            SvgAssetWidget::render(QStringLiteral("assets/svgs/no_such_icon.svg"), 12, Qt::black).isNull());
    }

    // A lazy tab builds its page when first shown, once.
    void lazyPageBuildsOnFirstShow() {
        int built = 0;
        QWidget* made = nullptr;
        LazyPage lazy([&] {
            ++built;
            made = new QLabel(QStringLiteral("统计"));
            return made;
        });
        lazy.resize(200, 100);
        QCOMPARE(built, 0);
        QVERIFY(!lazy.page());
        lazy.show();
        QCOMPARE(built, 1);
        QCOMPARE(lazy.page(), made);
        QCOMPARE(made->parentWidget(), &lazy);
        lazy.hide();
        lazy.show();
        QCOMPARE(built, 1);
    }

    void verticalText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("columnHeight");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QList<QPointF>>("expected");
        // Every character 10 wide and 20 high; the widest is W = 10.
        QTest::newRow("seven chars") << QStringLiteral("青简写作小说家") << 120.0 << false
                                     << QList<QPointF>{{0, 0},  {0, 17}, {0, 34}, {0, 51},
                                                       {0, 68}, {0, 85}, {10, 0}};
        QTest::newRow("short column")
            << QStringLiteral("青简") << 10.0 << false << QList<QPointF>{{10, 0}, {20, 0}};
        QTest::newRow("right to left")
            << QStringLiteral("作者著") << 40.0 << true << QList<QPointF>{{-5, 0}, {-5, 17}, {-15, 0}};
        QTest::newRow("surrogate pair")
            << QStringLiteral("😀字") << 120.0 << false << QList<QPointF>{{0, 0}, {0, 17}};
        QTest::newRow("empty") << QString() << 120.0 << false << QList<QPointF>{};
    }
    void verticalText() {
        QFETCH(QString, text);
        QFETCH(qreal, columnHeight);
        QFETCH(bool, rtl);
        QFETCH(QList<QPointF>, expected);
        const auto glyphs = VerticalText::layout(text, columnHeight, rtl ? Qt::RightToLeft : Qt::LeftToRight,
                                                 5, [](const QString&) { return QSizeF(10, 20); });
        QList<QPointF> actual;
        for (const auto& g : glyphs)
            actual << g.topLeft;
        QCOMPARE(actual, expected);
    }

    void linePainter_data() {
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QList<QLineF>>("expected");
        QTest::newRow("solid") << false << 200.0 << true
                               << QList<QLineF>{{0, 30, 200, 30}, {0, 60, 200, 60}, {0, 90, 200, 90}};
        QList<QLineF> dashes;
        for (qreal y : {30.0, 60.0, 90.0})
            dashes << QLineF(0, y, 5, y) << QLineF(10, y, 15, y) << QLineF(20, y, 25, y);
        QTest::newRow("dashed") << true << 23.0 << true << dashes;
        QTest::newRow("hidden") << false << 200.0 << false << QList<QLineF>{};
    }
    void linePainter() {
        QFETCH(bool, dashed);
        QFETCH(qreal, width);
        QFETCH(bool, visible);
        QFETCH(QList<QLineF>, expected);
        LinePainter painter;
        painter.width = width;
        painter.lineSpacing = 30;
        painter.dashed = dashed;
        painter.visible = visible;
        QCOMPARE(painter.segments(100), expected);
        // A stretch of the canvas gets the lines the whole canvas has there.
        QList<QLineF> between;
        for (const QLineF& line : std::as_const(expected))
            if (line.y1() >= 31 && line.y1() <= 65)
                between << line;
        QCOMPARE(painter.segments(100, 31, 65), between);
        painter.lineSpacing = 0; // no text style yet: no lines, no endless loop
        QVERIFY(painter.segments(100).isEmpty());
    }

    void tabIndicatorCoversExactlyItsRect() {
        CustomUnderlineTabIndicator indicator;
        indicator.insets = QMarginsF(0, 0, 0, 10);
        const QRectF tab(0, 0, 100, 40);
        const QRectF bar = indicator.indicatorRect(tab);
        QCOMPARE(bar, QRectF(44, 28, 12, 2));
        indicator.insets = QMarginsF(20, 0, 0, 10); // start inset moves the centre; RTL mirrors it
        QCOMPARE(indicator.indicatorRect(tab), QRectF(54, 28, 12, 2));
        QCOMPARE(indicator.indicatorRect(tab, Qt::RightToLeft), QRectF(34, 28, 12, 2));
        indicator.insets = QMarginsF(0, 0, 0, 10);

        QImage image(100, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            indicator.paint(p, tab);
        }
        const QRect inside = bar.toRect();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!inside.contains(x, y))
                    QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        QCOMPARE(image.pixel(50, 29), QRgb(0xFF0099FF));
        QCOMPARE(image.pixel(50, 28), QRgb(0xFF0099FF));

        CustomUnderlineTabIndicator other;
        other.borderWidth = 4;
        other.insets = QMarginsF(0, 0, 0, 20);
        const auto mid = CustomUnderlineTabIndicator::lerp(indicator, other, 0.5);
        QCOMPARE(mid.borderWidth, 3.0);
        QCOMPARE(mid.insets.bottom(), 15.0);
        QCOMPARE(mid.width, 12.0);
    }
};

QUILL_TEST_MAIN(TestSharedControls)
#include "tst_shared_controls.moc"
