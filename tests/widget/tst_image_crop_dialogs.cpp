/*
 * Checks two picture-cropping dialogs on two levels: the geometry and capture functions are called
 * directly and compared with hand-computed numbers, and the dialogs themselves are shown and
 * driven with synthetic mouse input. A test that opens a dialog passes it encoded picture bytes,
 * waits for the decoded flag or the failure toast, then works the buttons, sliders or work area
 * and reads back the view's state or the bytes given to the callback. The overlay host is a shared
 * member, made anew around each test and also installed as the HUD presenter, so toasts and the
 * loading sign are observed on the same object that counts open dialogs. Frames, offsets and crop
 * windows are in the coordinates of a 300 x 300 work area, while captures are in output pixels.
 */
#include "appearance/hud_util.h"
#include "support/dialog_host.h"
#include "support/test_env.h"
#include "widget/image_crop_geometry.h"
#include "widget/image_crop_scale_dialog.h"
#include "widget/image_free_crop_dialog.h"
#include "widget/thin_slider.h"

#include <QBuffer>
#include <QPainter>

using Handle = ImageCropGeometry::Handle;
Q_DECLARE_METATYPE(ImageCropGeometry::Handle)

namespace {
// PNG is lossless, so a test can compare exact pixel colours after the picture has gone through a
// dialog's decoder.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Vertical bands that show where a cut begins and ends: red up to x = 39, one yellow column at 39,
// green, one magenta column at 260, blue from 261.
QImage bands() {
    // A QImage made from a size starts with undefined pixels. The five rectangles add up to 39 + 1
    // + 220 + 1 + 39 = 300 columns, so none stays unset.
    QImage image(300, 300, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 39, 300, Qt::red);
    p.fillRect(39, 0, 1, 300, Qt::yellow);
    p.fillRect(40, 0, 220, 300, Qt::green);
    p.fillRect(260, 0, 1, 300, Qt::magenta);
    p.fillRect(261, 0, 39, 300, Qt::blue);
    return image;
}

// The fill is needed because the constructor leaves the pixels undefined. The size is in source
// pixels, not in work-area units.
QImage solid(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The dialog body inside the top dialog card.
template <typename View>
View* topView(const OverlayHost& host) {
    // Gives null when no dialog is open or when the top card holds another kind of body, so
    // callers check the pointer before using it. The lookup is done anew on each call, which
    // matters after one dialog has closed and the next has opened.
    DialogCard* card = quill_test::topDialogCard(host);
    return card ? card->findChild<View*>() : nullptr;
}

// Keeps a picture of the view for a person to look at when QUILL_GRAB_DIR names a folder.
void keepGrab(const QImage& image, const QString& name) {
    // An unset variable reads as an empty string, so an ordinary run writes no file.
    const QString dir = qEnvironmentVariable("QUILL_GRAB_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name);
}

// Drags with the left button in one jump, without steps in between. The move event is built by
// hand so that it carries the held button, and it is sent straight to the widget, so the end point
// may lie outside it, as in the drag to (-200, -200).
void press(QWidget* w, QPointF from, QPointF to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from.toPoint());
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to.toPoint());
}
} // namespace

// Qt Test finds the private slots through the meta-object. It calls init and cleanup around each
// test, and around each data row where a slot has a partner ending in _data.
class TestImageCropDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;

private Q_SLOTS:
    void init() {
        // A fresh host for each test means that dialog counts start from zero and no toast from an
        // earlier test can be seen.
        host = quill_test::openDialogHost(QStringLiteral("crop_dialogs"));
        QVERIFY(host);
        HUDUtil::setPresenter(host.get());
    }
    void cleanup() {
        // The presenter is a raw pointer into the host, so it is taken back before the host is
        // destroyed. In the other order HUDUtil would hold a dangling pointer for a moment.
        HUDUtil::setPresenter(nullptr);
        host.reset();
    }

    // ---- Crop and scale

    void cropWindowAndOffsetRule() {
        // The window is the largest one of the given width-to-height ratio that fits in the 300
        // square, centred. For 0.74 the width is 300 x 0.74 = 222 and the left edge (300 - 222) /
        // 2 = 39; for 1.5 the height is 300 / 1.5 = 200 and the top 50.
        QCOMPARE(ImageCropGeometry::cropWindow(0.74), QRectF(39, 0, 222, 300));
        QCOMPARE(ImageCropGeometry::cropWindow(1), QRectF(0, 0, 300, 300));
        QCOMPARE(ImageCropGeometry::cropWindow(1.5), QRectF(0, 50, 300, 200));
        // The shorter side is scaled to 300, so the picture covers the area: 100 x 200 grows three
        // times to 300 x 600.
        QCOMPARE(ImageCropGeometry::coverSize({600, 300}), QSizeF(600, 300));
        QCOMPARE(ImageCropGeometry::coverSize({100, 200}), QSizeF(300, 600));

        // A square at zoom 1 cannot move; zoomed in it can.
        QCOMPARE(ImageCropGeometry::clampOffset({-40, 25}, {300, 300}, 1), QPointF(0, 0));
        // On each axis the offset lies between 300 - size x zoom and 0. Here that is 300 - 600 =
        // -300, so -250 is kept and -400 is held at -300.
        QCOMPARE(ImageCropGeometry::clampOffset({-250, -400}, {300, 300}, 2), QPointF(-250, -300));
        // 600 x 300 moves across between -300 and 0, never up or down.
        QCOMPARE(ImageCropGeometry::clampOffset({-500, -20}, {600, 300}, 1), QPointF(-300, 0));
        // A positive offset would uncover the left or top edge of the area, so it is pulled back
        // to 0.
        QCOMPARE(ImageCropGeometry::clampOffset({40, 20}, {600, 300}, 1), QPointF(0, 0));
        QCOMPARE(ImageCropGeometry::clampZoom(0.5), 1.0);
        QCOMPARE(ImageCropGeometry::clampZoom(7), 6.0);
    }

    void zoomStopsAndReclampsInTheDialog() {
        // The dialog object is a temporary that is gone after this statement, while the shown
        // dialog lives on in the host. The tests therefore go on through the view and not through
        // this object.
        ImageCropScaleDialog{pngOf(solid({300, 300}, Qt::red)), 0.74, {}}.show(*host);
        auto* view = topView<ImageCropScaleView>(*host);
        QVERIFY(view);
        // The picture is not there as soon as show returns, so the test waits before it touches
        // zoom or offset.
        QTRY_VERIFY(view->isDecoded());
        for (int i = 0; i < 12; ++i)
            QTest::mouseClick(view->zoomInIcon(), Qt::LeftButton);
        // Twelve clicks of 0.1 from zoom 1 give 2.2. The tolerance allows for 0.1 having no exact
        // binary form.
        QVERIFY(qAbs(view->zoom() - 2.2) < 1e-9);
        // Drag the picture to its far corner, then zoom out: it is held over the area again.
        press(view->workArea(), {250, 250}, {-200, -200});
        // The lowest offset is 300 - 300 x 2.2 = -360. The drag of -450 on each axis goes beyond
        // it from wherever the picture stood, so the result does not depend on how zooming placed
        // it.
        QCOMPARE(view->offset(), QPointF(-360, -360));
        // Twelve clicks would undo the zoom; the other eighteen push against the lower stop, which
        // has to hold at exactly 1.
        for (int i = 0; i < 30; ++i)
            QTest::mouseClick(view->zoomOutIcon(), Qt::LeftButton);
        QCOMPARE(view->zoom(), 1.0);
        // At zoom 1 a square picture has the range 0 to 0, so the far-corner offset has to vanish
        // without another drag.
        QCOMPARE(view->offset(), QPointF(0, 0));
        ThinSlider* slider = view->zoomSlider();
        // The point is 20 px beyond the slider's right end, so the value has to stop at the
        // maximum and not be extrapolated.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, slider->height() / 2));
        QCOMPARE(view->zoom(), 6.0);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(view->zoomInIcon(), Qt::LeftButton);
        QCOMPARE(view->zoom(), 6.0);
        // The icons and the slider show one zoom value, so the slider must still agree after
        // clicks that the upper stop has swallowed.
        QCOMPARE(slider->value(), 6.0);
    }

    void captureCutsTheWindow() {
        // With a 300 x 300 picture at zoom 1, one output pixel is one source pixel. Output column
        // n is source column 39 + n, so columns 0 and 221 land on the marker columns 39 and 260,
        // and a cut that is off by one pixel changes a colour.
        const QImage narrow = ImageCropGeometry::scaleCapture(bands(), {300, 300}, 1, {0, 0}, 0.74);
        QCOMPARE(narrow.size(), QSize(222, 300));
        QCOMPARE(narrow.pixelColor(0, 150), QColor(Qt::yellow)); // cut from x = 39
        QCOMPARE(narrow.pixelColor(1, 0), QColor(Qt::green));
        QCOMPARE(narrow.pixelColor(220, 299), QColor(Qt::green));
        QCOMPARE(narrow.pixelColor(221, 150), QColor(Qt::magenta));
        // The round window returns the whole square, corners included.
        const QImage round = ImageCropGeometry::scaleCapture(bands(), {300, 300}, 1, {0, 0}, 1);
        QCOMPARE(round.size(), QSize(300, 300));
        QCOMPARE(round.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(round.pixelColor(299, 299), QColor(Qt::blue));
        // Zoomed 2 and moved: the area shows the source's middle.
        const QImage zoomed = ImageCropGeometry::scaleCapture(bands(), {300, 300}, 2, {-150, -150}, 1);
        QCOMPARE(zoomed.pixelColor(150, 150), QColor(Qt::green));
        // A null source has to give a null image, which a caller can tell apart from a real cut.
        QVERIFY(ImageCropGeometry::scaleCapture(QImage(), {}, 1, {}, 1).isNull());
    }

    void scaleDialogReturnsAfterClosing() {
        QByteArray result;
        int calls = 0;
        // Starts at -1, a count the host cannot report, so the later comparison with 0 also proves
        // that the callback has set it.
        int dialogsAtCall = -1;
        ImageCropScaleDialog{pngOf(bands()), 0.74,
                             [&](QByteArray png) {
                                 ++calls;
                                 result = png;
                                 dialogsAtCall = host->dialogCount();
                             }}
            .show(*host);
        auto* view = topView<ImageCropScaleView>(*host);
        QVERIFY(view);
        QTRY_VERIFY(view->isDecoded());
        // A click on the mask does nothing.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(host->dialogCount(), 1);
        QTest::mouseClick(quill_test::dialogButton(quill_test::topDialogCard(*host), QStringLiteral("确定")),
                          Qt::LeftButton);
        // The result comes after the click has returned, so the call count is polled. The count
        // read inside the callback then shows that the dialog had already left the host.
        QTRY_COMPARE(calls, 1);
        QCOMPARE(dialogsAtCall, 0);
        const QImage image = QImage::fromData(result, "PNG");
        QCOMPARE(image.size(), QSize(222, 300));
        // Column 0 is the yellow marker at source column 39, so the confirmed result has the same
        // cut as the direct capture.
        QCOMPARE(image.pixelColor(0, 10), QColor(Qt::yellow));
    }

    void scaleDialogClosingCallsNothing() {
        int calls = 0;
        // Shared by the three ways out below: the cross, the cancel button and the host's back.
        // The view is looked up again on each poll and tested for null before it is asked about
        // decoding.
        const auto open = [&] {
            ImageCropScaleDialog{pngOf(bands()), 1, [&](QByteArray) { ++calls; }}.show(*host);
            QTRY_VERIFY(topView<ImageCropScaleView>(*host) &&
                        topView<ImageCropScaleView>(*host)->isDecoded());
        };
        open();
        QTest::mouseClick(quill_test::topDialogCard(*host)->closeCross(), Qt::LeftButton);
        QTRY_COMPARE(host->dialogCount(), 0);
        open();
        QTest::mouseClick(quill_test::dialogButton(quill_test::topDialogCard(*host), QStringLiteral("取消")),
                          Qt::LeftButton);
        QTRY_COMPARE(host->dialogCount(), 0);
        open();
        QVERIFY(host->back());
        QTRY_COMPARE(host->dialogCount(), 0);
        // Gives a callback that was queued during closing time to arrive, since a check made at
        // once could miss it.
        QTest::qWait(20);
        QCOMPARE(calls, 0);
    }

    void undecodablePictureLeavesConfirmUnusable() {
        int calls = 0;
        QStringList toasts;
        // Connected before the dialog is shown, so the toast is caught however early decoding
        // fails.
        connect(host.get(), &OverlayHost::toastShown, this, [&](const QString& t) { toasts << t; });
        ImageCropScaleDialog{"not a picture", 0.74, [&](QByteArray) { ++calls; }}.show(*host);
        QTRY_COMPARE(toasts, QStringList{QStringLiteral("图片加载失败")});
        DialogButton* confirm =
            quill_test::dialogButton(quill_test::topDialogCard(*host), QStringLiteral("确定"));
        QVERIFY(!confirm->isEnabled());
        // Clicks the disabled button all the same, then waits, so that a late result would still
        // be counted. The dialog has to stay open with no loading sign left over it.
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(calls, 0);
        QCOMPARE(host->dialogCount(), 1);
        QVERIFY(!host->isLoadingVisible());
    }

    // ---- Free crop and adjust

    void fitAndCapture_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QRectF>("fitted");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("output");
        // The picture is scaled until it just fits in 300 x 300 and is then centred. 600 x 300
        // becomes 300 x 150 with the top at (300 - 150) / 2 = 75. The ratio is source pixels per
        // area unit, 600 / 300 = 2, so capturing the whole frame gives back the source size.
        QTest::newRow("landscape") << QSize(600, 300) << QRectF(0, 75, 300, 150) << 2.0 << QSize(600, 300);
        QTest::newRow("portrait") << QSize(300, 900) << QRectF(100, 0, 100, 300) << 3.0 << QSize(300, 900);
        // A picture smaller than the area is scaled up to fit, which makes the ratio 200 / 300.
        // The output is still 200 x 100, so showing it larger adds no pixels to the result.
        QTest::newRow("small") << QSize(200, 100) << QRectF(0, 75, 300, 150) << 2.0 / 3 << QSize(200, 100);
        // The true ratio would be 4000 / 300, about 13.3, but it is held at 10. The output is then
        // 300 x 10 by 225 x 10 instead of the full source size.
        QTest::newRow("large, capped")
            << QSize(4000, 3000) << QRectF(0, 37.5, 300, 225) << 10.0 << QSize(3000, 2250);
    }
    void fitAndCapture() {
        QFETCH(QSize, pixels);
        QFETCH(QRectF, fitted);
        QFETCH(double, ratio);
        QFETCH(QSize, output);
        const auto fit = ImageCropGeometry::containFit(pixels);
        QCOMPARE(fit.rect(), fitted);
        QVERIFY(qAbs(fit.captureRatio - ratio) < 1e-9);
        const QImage out =
            ImageCropGeometry::freeCapture(solid(pixels, QColor(10, 120, 200)), fit, fit.rect(), {});
        QCOMPARE(out.size(), output);
        // The last pixel is the one at risk from rounding: a picture drawn slightly short would
        // leave it blank or blended.
        QCOMPARE(out.pixelColor(output.width() - 1, output.height() - 1), QColor(10, 120, 200));
    }

    void captureCutsTheFrameWithEffects() {
        // 600 x 300, left half red, right half blue; the frame over the right half only.
        QImage image = solid({600, 300}, Qt::red);
        // The painter is a temporary, so painting has ended before the image is read on the next
        // line.
        QPainter(&image).fillRect(300, 0, 300, 300, Qt::blue);
        const auto fit = ImageCropGeometry::containFit(image.size());
        const QRectF right(150, 75, 150, 150);
        // The frame is in area units. Its left edge 150 times the ratio 2 is source column 300,
        // the first blue one, and its side 150 becomes 300 output pixels.
        const QImage cut = ImageCropGeometry::freeCapture(image, fit, right, {});
        QCOMPARE(cut.size(), QSize(300, 300));
        QCOMPARE(cut.pixelColor(0, 0), QColor(Qt::blue));
        ImageEffects grey;
        // Saturation -1 removes the colour altogether, so the channels become equal and pure blue
        // keeps just its small share of brightness.
        grey.saturation = -1;
        const QColor g = ImageCropGeometry::freeCapture(image, fit, right, grey).pixelColor(150, 150);
        QCOMPARE(g.red(), g.blue());
        QCOMPARE(g.red(), 21); // 0.082 x 255
    }

    void handleAndMove_data() {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<int>("handle"); // -1: a move
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("expected");
        // Picture 300 x 150 at y = 75.
        const QRectF whole(0, 75, 300, 150);
        // The dragged corner stops at the picture's right edge 300 and bottom edge 225, while the
        // opposite corner stays at (50, 100). That leaves 300 - 50 = 250 by 225 - 100 = 125.
        QTest::newRow("bottom-right past the picture")
            << QRectF(50, 100, 100, 80) << int(Handle::bottomRight) << QPointF(150, 180) << QPointF(400, 400)
            << QRectF(50, 100, 250, 125);
        // The frame cannot get smaller than 50 x 50, so the corner stops there although the
        // pointer goes on to (10, 90).
        QTest::newRow("bottom-right inwards") << whole << int(Handle::bottomRight) << QPointF(300, 225)
                                              << QPointF(10, 90) << QRectF(0, 75, 50, 50);
        // A frame already at its minimum is pushed along by its top-left corner instead of
        // blocking it. It stops when its far corner meets the picture's, at 300 - 50 = 250 and 225
        // - 50 = 175.
        QTest::newRow("top-left pushes the minimum frame")
            << QRectF(200, 120, 50, 50) << int(Handle::topLeft) << QPointF(200, 120) << QPointF(290, 200)
            << QRectF(250, 175, 50, 50);
        QTest::newRow("top-left outwards stops at the edge")
            << QRectF(100, 100, 100, 100) << int(Handle::topLeft) << QPointF(100, 100) << QPointF(-50, 50)
            << QRectF(0, 75, 200, 125);
        // This corner moves the top and right edges and leaves the other two alone: the top goes
        // to 110 and the right to 230, so the size is 130 x 90.
        QTest::newRow("top-right") << QRectF(100, 100, 100, 100) << int(Handle::topRight) << QPointF(200, 100)
                                   << QPointF(230, 110) << QRectF(100, 110, 130, 90);
        QTest::newRow("bottom-left") << QRectF(100, 100, 100, 100) << int(Handle::bottomLeft)
                                     << QPointF(100, 200) << QPointF(80, 300) << QRectF(80, 100, 120, 125);
        // A move keeps the size and limits the position: 100 + 250 = 350 is held at 300 - 100 =
        // 200, and 100 - 150 = -50 at the picture's top, 75.
        QTest::newRow("move held inside") << QRectF(100, 100, 100, 100) << -1 << QPointF(150, 150)
                                          << QPointF(400, 0) << QRectF(200, 75, 100, 100);
        // The press at (20, 80) misses the frame, so the drag must not carry it along.
        QTest::newRow("move from outside the frame") << QRectF(100, 100, 100, 100) << -1 << QPointF(20, 80)
                                                     << QPointF(120, 180) << QRectF(100, 100, 100, 100);
    }
    void handleAndMove() {
        QFETCH(QRectF, frame);
        QFETCH(int, handle);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QRectF, expected);
        const QRectF picture(0, 75, 300, 150);
        if (handle >= 0) {
            // The press point has to select the expected handle before that handle is dragged, so
            // hit test and drag are checked as one path.
            QCOMPARE(ImageCropGeometry::handleAt(frame, from), std::optional<Handle>(Handle(handle)));
            // In small steps, as a pointer moves.
            QRectF f = frame;
            QPointF last = from;
            for (int i = 1; i <= 10; ++i) {
                const QPointF p = from + (to - from) * (i / 10.0);
                // dragHandle takes the movement since the last point and works on the frame it
                // returned before, so the result is fed back in. The ten steps show that limits
                // applied on the way still lead to the expected frame.
                f = ImageCropGeometry::dragHandle(Handle(handle), f, p - last, picture);
                last = p;
            }
            QCOMPARE(f, expected);
            return;
        }
        QRectF f = frame;
        if (ImageCropGeometry::isInsideFrame(frame, from))
            f = ImageCropGeometry::moveFrame(frame, frame.topLeft(), from, to, picture);
        QCOMPARE(f, expected);
    }

    void freeCropDialogEndToEnd() {
        QByteArray result;
        int dialogsAtCall = -1;
        // Starts as true, so the later check holds only if the callback has run and found the
        // loading sign gone.
        bool loadingAtCall = true;
        ImageFreeCropDialog{pngOf(solid({600, 300}, QColor(200, 40, 40))),
                            [&](QByteArray jpeg) {
                                result = jpeg;
                                dialogsAtCall = host->dialogCount();
                                loadingAtCall = host->isLoadingVisible();
                            }}
            .show(*host);
        auto* view = topView<ImageFreeCropView>(*host);
        QVERIFY(view);
        // The preview is produced separately from decoding, so both have to settle before its
        // pixels or the frame are read.
        QTRY_VERIFY(view->isDecoded() && !view->isPreviewPending());
        QCOMPARE(view->frame(), QRectF(0, 75, 300, 150));

        // A handle drag in the work area, then a slider moved without letting go: nothing changes.
        QWidget* area = view->workArea();
        // Takes the bottom-right handle of the whole frame and moves it by (-150, -75), which
        // halves both sides.
        press(area, {300, 225}, {150, 150});
        QCOMPARE(view->frame(), QRectF(0, 75, 150, 75));
        ThinSlider* brightness = view->sliders().at(1)->slider();
        QTest::mousePress(brightness, Qt::LeftButton, {}, QPoint(brightness->width() - 2, 5));
        // The effects change on release and not while the slider is held, so they must still be
        // neutral here.
        QVERIFY(view->effects().isNeutral());
        QTest::mouseRelease(brightness, Qt::LeftButton, {}, QPoint(brightness->width() - 2, 5));
        QCOMPARE(view->effects().brightness, 1.0);
        QTRY_VERIFY(!view->isPreviewPending());
        // The source is (200, 40, 40). Full brightness adds 100 to each channel, and red, at 300,
        // is held at 255.
        QCOMPARE(view->preview().pixelColor(10, 100), QColor(255, 140, 140));

        // "重置": neutral again, the frame kept.
        DialogCard* card = quill_test::topDialogCard(*host);
        QTest::mouseClick(quill_test::dialogButton(card, QStringLiteral("重置")), Qt::LeftButton);
        QVERIFY(view->effects().isNeutral());
        QCOMPARE(brightness->value(), 0.0);
        QCOMPARE(view->frame(), QRectF(0, 75, 150, 75));
        QCOMPARE(host->dialogCount(), 1);

        QTest::mouseClick(quill_test::dialogButton(card, QStringLiteral("确定")), Qt::LeftButton);
        // Checked without waiting: the loading sign has to be up when the click returns, while the
        // picture is still being encoded.
        QVERIFY(host->isLoadingVisible());
        QCOMPARE(host->loadingText(), QStringLiteral("加载中"));
        QTRY_VERIFY(!result.isEmpty());
        QCOMPARE(dialogsAtCall, 0);
        QVERIFY(!loadingAtCall);
        // A JPEG stream begins with the bytes FF D8, so this tells the format apart from the PNG
        // the other dialog returns.
        QVERIFY(result.startsWith("\xFF\xD8"));
        const QImage image = QImage::fromData(result, "JPEG");
        // The frame is 150 x 75 and the ratio is 600 / 300 = 2. JPEG is lossy, so the colour check
        // below allows a small difference; a red near 200 also shows that the brightness reset
        // reached the output.
        QCOMPARE(image.size(), QSize(300, 150));
        QVERIFY(qAbs(image.pixelColor(100, 50).red() - 200) < 8);
    }

    void freeCropUndecodableAndClosing() {
        int calls = 0;
        QStringList toasts;
        connect(host.get(), &OverlayHost::toastShown, this, [&](const QString& t) { toasts << t; });
        ImageFreeCropDialog{"\x89PNG broken", [&](QByteArray) { ++calls; }}.show(*host);
        QTRY_COMPARE(toasts, QStringList{QStringLiteral("图片加载失败")});
        auto* view = topView<ImageFreeCropView>(*host);
        DialogButton* confirm =
            quill_test::dialogButton(quill_test::topDialogCard(*host), QStringLiteral("确定"));
        QVERIFY(!confirm->isEnabled());
        view->confirm(); // even when reached directly
        QVERIFY(!host->isLoadingVisible());
        // A drag on the empty area moves nothing.
        press(view->workArea(), {150, 150}, {200, 200});
        // Without a picture there is nothing to frame, so the frame stays null and the drag finds
        // no handle and no inside to take hold of.
        QVERIFY(view->frame().isNull());
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(3, 3)); // the mask
        QCOMPARE(host->dialogCount(), 1);
        QVERIFY(host->back());
        QTRY_COMPARE(host->dialogCount(), 0);
        QCOMPARE(calls, 0);
    }

    void captureWithoutPixelsIsAFailureNotABlankImage() {
        // 1 x 10000: fitted 0.03 wide, so even at the largest capture ratio the cut is 0 pixels wide.
        int calls = 0;
        QStringList toasts;
        connect(host.get(), &OverlayHost::toastShown, this, [&](const QString& t) { toasts << t; });
        ImageFreeCropDialog{pngOf(solid({1, 10000}, Qt::red)), [&](QByteArray) { ++calls; }}.show(*host);
        auto* view = topView<ImageFreeCropView>(*host);
        // Waits on the pointer and the flag together, so a missing view fails the check instead of
        // being dereferenced.
        QTRY_VERIFY(view && view->isDecoded());
        // The fitted width 0.03 times the capped ratio 10 is 0.3, which comes to no whole pixel.
        // The function is checked first; the click below then shows what the dialog does with that
        // null image.
        QVERIFY(ImageCropGeometry::freeCapture(solid({1, 10000}, Qt::red), view->fit(), view->frame(), {})
                    .isNull());
        QTest::mouseClick(quill_test::dialogButton(quill_test::topDialogCard(*host), QStringLiteral("确定")),
                          Qt::LeftButton);
        QVERIFY(host->isLoadingVisible());
        QTRY_COMPARE(toasts, QStringList{QStringLiteral("图片处理失败")});
        QVERIFY(!host->isLoadingVisible());
        // After a failed capture the loading sign goes but the dialog stays, and the callback is
        // not run with empty bytes.
        QCOMPARE(host->dialogCount(), 1);
        QCOMPARE(calls, 0);
    }

    void looksOfTheDialogs() {
        ImageFreeCropDialog{pngOf(bands()), {}}.show(*host);
        auto* view = topView<ImageFreeCropView>(*host);
        QTRY_VERIFY(view && view->isDecoded() && !view->isPreviewPending());
        press(view->workArea(), {1, 1}, {61, 41}); // the top-left handle (QPoint(0, 0) means the middle)
        keepGrab(host->grab().toImage(), QStringLiteral("free_crop_dialog.png"));
        // Outside the frame the picture is dimmed, inside it is not; a white handle at the corner.
        const QImage area = view->workArea()->grab().toImage();
        // The 300 x 300 picture fills the area one to one, so the colours are exact. Dimming
        // halves a channel, 255 to 127, and the corner pixel (60, 40) belongs to the handle drawn
        // over the picture.
        QCOMPARE(area.pixelColor(150, 150), QColor(Qt::green));
        QCOMPARE(area.pixelColor(20, 20), QColor(127, 0, 0));
        QCOMPARE(area.pixelColor(60, 40), QColor(Qt::white));
        QCOMPARE(view->frame(), QRectF(60, 40, 240, 260));
        QVERIFY(host->back());
        // The first dialog has to be gone before the next lookup, because topView reads whichever
        // card is on top.
        QTRY_COMPARE(host->dialogCount(), 0);
        ImageCropScaleDialog{pngOf(bands()), 0.74, {}}.show(*host);
        auto* scale = topView<ImageCropScaleView>(*host);
        QTRY_VERIFY(scale && scale->isDecoded());
        keepGrab(host->grab().toImage(), QStringLiteral("crop_scale_dialog.png"));
        const QImage window = scale->workArea()->grab().toImage();
        // The crop window spans x = 39 to 261, so 20 and 280 lie in the dimmed strips on either
        // side and 150 lies inside.
        QCOMPARE(window.pixelColor(20, 150), QColor(127, 0, 0)); // red, dimmed
        QCOMPARE(window.pixelColor(150, 150), QColor(Qt::green));
        QCOMPARE(window.pixelColor(280, 150), QColor(0, 0, 127));
    }
};

QUILL_TEST_MAIN(TestImageCropDialogs)
#include "tst_image_crop_dialogs.moc"
