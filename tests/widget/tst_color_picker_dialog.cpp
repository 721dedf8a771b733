/*
 * Opens the colour picker dialog on an overlay host, works it with simulated keys and mouse, and
 * checks that the hex field, the picker area and the reported colour agree. A test calls open(),
 * which shows the dialog and returns the view inside it, then edits the field or drags in the
 * picker, and calls confirm() where a result is expected. The dialog answers through onResult,
 * which writes into two fixture fields that init() clears before each run. The static hex helpers
 * are also tested directly, without a dialog.
 */
#include "support/dialog_host.h"
#include "support/test_env.h"
#include "widget/color_picker_dialog.h"

#include <QLineEdit>

namespace {
// Gives null both when no dialog is open and when the top card holds no picker, so one QVERIFY on
// the result covers both cases.
ColorPickerView* topPicker(const OverlayHost& host) {
    DialogCard* card = quill_test::topDialogCard(host);
    return card ? card->findChild<ColorPickerView*>() : nullptr;
}

// Keeps a picture of the view for a person to look at when QUILL_GRAB_DIR names a folder.
void keepGrab(const QImage& image, const QString& name) {
    // An unset variable reads as an empty string, so a normal run writes no file.
    const QString dir = qEnvironmentVariable("QUILL_GRAB_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name);
}

// Press and release go to whole pixels, while the single move between them keeps its fraction.
// Values read after a drag can therefore be slightly off the exact target.
void drag(QWidget* w, QPointF from, QPointF to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from.toPoint());
    // A move event names no button of its own; the held left button goes in the button set, which
    // is what marks the move as part of a drag.
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to.toPoint());
}
} // namespace

class TestColorPickerDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // Stays empty until onResult runs, so "nothing reported" can be told from any colour,
    // transparent black included.
    std::optional<QColor> result;
    int calls = 0;

    // The dialog object is a local and is gone when this returns. The tests still expect its
    // callback and background to work afterwards, so show() has to keep what it needs from them.
    ColorPickerView* open(QRgb initial) {
        ColorPickerDialog dialog;
        dialog.background = [] {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("callerBackground"));
            return w;
        };
        dialog.initialColor = QColor::fromRgba(initial);
        dialog.onResult = [this](QColor c) {
            ++calls;
            result = c;
        };
        dialog.show(*host);
        return topPicker(*host);
    }
    // Finds the button by its visible label, so a changed label breaks this helper. The retrying
    // compare runs the event loop until the card has left, so callers can read the result straight
    // after.
    void confirm() {
        QTest::mouseClick(quill_test::dialogButton(quill_test::topDialogCard(*host), QStringLiteral("确定")),
                          Qt::LeftButton);
        QTRY_COMPARE(host->dialogCount(), 0);
    }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("color_picker"));
        QVERIFY(host);
        result.reset();
        calls = 0;
    }
    void cleanup() { host.reset(); }

    // Each row gives the text put in, the text the field keeps, and the colour shown afterwards.
    void hexRules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QRgb>("color");
        // Must equal the colour hexRules() opens with: rows whose text is not a complete colour
        // expect it back unchanged.
        const QRgb start = 0xFF112233;
        QTest::newRow("six digits with #") << "#00ff00"
                                           << "#00FF00" << QRgb(0xFF00FF00);
        // Each digit is doubled, F0A to FF 00 AA, and the missing alpha becomes FF.
        QTest::newRow("three digits doubled") << "F0A"
                                              << "F0A" << QRgb(0xFFFF00AA);
        QTest::newRow("eight digits, alpha first") << "80abcdef"
                                                   << "80ABCDEF" << QRgb(0x80ABCDEF);
        QTest::newRow("seven digits change nothing") << "1234567"
                                                     << "1234567" << start;
        // Filtering stops at the very first character here; the later "#12" is not searched for.
        QTest::newRow("no leading hex digit") << "zz#12"
                                              << "" << start;
        // The eight digits left are read as alpha 12 and colour 345678.
        QTest::newRow("a ninth digit is cut") << "123456789"
                                              << "12345678" << QRgb(0x12345678);
        QTest::newRow("stops at the first stranger") << "#12g45"
                                                     << "#12" << start;
        QTest::newRow("second # stops it") << "#1#2"
                                           << "#1" << start;
    }
    void hexRules() {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QRgb, color);
        // The filter is checked alone first, then through the real field with the same
        // expectation, so a failure shows which of the two is at fault.
        QCOMPARE(ColorPickerDialog::filterHexInput(typed), field);
        ColorPickerView* view = open(0xFF112233);
        QVERIFY(view);
        QLineEdit* edit = view->hexField();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        edit->insert(typed); // as a paste: the input rule sees the whole text at once
        QCOMPARE(edit->text(), field);
        QCOMPARE(QColor::fromRgba(view->currentColor()), QColor::fromRgba(color));
        // The view and the picker area each report a colour; both must follow the field.
        QCOMPARE(QColor::fromRgba(view->picker()->color()), QColor::fromRgba(color));
    }

    void typingKeepsOnlyWhatTheRuleAllows() {
        ColorPickerView* view = open(0xFF112233);
        QLineEdit* edit = view->hexField();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // A lone "#" is no match of the rule, so typing starts with the digits ("#" stands before
        // the field); a pasted "#00ff00" keeps its "#" (the table above).
        QTest::keyClicks(edit, QStringLiteral("#00ff00"));
        QCOMPARE(edit->text(), QStringLiteral("00FF00"));
        QCOMPARE(view->currentColor(), QRgb(0xFF00FF00));
        QTest::keyClicks(edit, QStringLiteral("x7")); // "x" cannot be typed; the 7th digit changes nothing
        QCOMPARE(edit->text(), QStringLiteral("00FF007"));
        QCOMPARE(view->currentColor(), QRgb(0xFF00FF00));
        QTest::keyClicks(edit, QStringLiteral("f9")); // the 8th digit makes it ARGB; the 9th is cut
        QCOMPARE(edit->text(), QStringLiteral("00FF007F"));
        // The eighth digit shifts the meaning of the earlier ones: the leading 00 was red and is
        // now alpha, leaving red FF, green 00 and blue 7F.
        QCOMPARE(view->currentColor(), QRgb(0x00FF007F));
        confirm();
        QCOMPARE(result->rgba(), QRgb(0x00FF007F));
    }

    void parseAndFormat() {
        QCOMPARE(ColorPickerDialog::parseHex(QStringLiteral("#abc")), std::optional<QRgb>(0xFFAABBCC));
        // Zero is a valid colour, transparent black, so the parser must return a filled optional
        // here and not treat 0 as failure.
        QCOMPARE(ColorPickerDialog::parseHex(QStringLiteral("00000000")), std::optional<QRgb>(0));
        // Parsing refuses bad text as a whole; it does not cut it to a usable start as
        // filterHexInput() does.
        QCOMPARE(ColorPickerDialog::parseHex(QStringLiteral("##abc")), std::nullopt);
        QCOMPARE(ColorPickerDialog::parseHex(QStringLiteral("12345")), std::nullopt);
        QCOMPARE(ColorPickerDialog::hexText(0xFFFF0000), QStringLiteral("FFFF0000"));
        // Small values are padded with zeros to eight digits, which keeps alpha in the first two
        // places.
        QCOMPARE(ColorPickerDialog::hexText(0x0000000A), QStringLiteral("0000000A"));
        const QString sample = ColorPickerDialog::sampleText();
        QVERIFY(sample.startsWith(QStringLiteral("\u3000\u3000正文内容示例，正文")));
        QCOMPARE(sample.count(QStringLiteral("正文内容示例")), 15);
        // Fifteen phrases need fourteen separators, so the comma stands between phrases and never
        // after the last.
        QCOMPARE(sample.count(QStringLiteral("，")), 14);
        QVERIFY(!sample.endsWith(QStringLiteral("，")));
    }

    void confirmReturnsTheStartColourBitForBit_data() {
        QTest::addColumn<QRgb>("initial");
        QTest::newRow("opaque") << QRgb(0xFF252A38);
        QTest::newRow("with alpha") << QRgb(0x80123456);
        // Catches a round trip through premultiplied alpha: at alpha 1, FE is scaled to 1 and
        // comes back as FF.
        QTest::newRow("transparent grey") << QRgb(0x01FEFEFE);
        QTest::newRow("black") << QRgb(0xFF000000);
    }
    void confirmReturnsTheStartColourBitForBit() {
        QFETCH(QRgb, initial);
        ColorPickerView* view = open(initial);
        QVERIFY(view);
        QCOMPARE(view->hexField()->text(), ColorPickerDialog::hexText(initial));
        // Searching below the preview proves that the caller's widget was built and placed there.
        QVERIFY(view->preview()->findChild<QWidget*>(QStringLiteral("callerBackground")));
        confirm();
        QCOMPARE(calls, 1);
        QCOMPARE(result->rgba(), initial);
    }

    // The drag changes the picker, which rewrites the field. If that new text were parsed and sent
    // back to the picker, rounding could move the colour again, so all three values must match
    // exactly.
    void pickerRewritesTheFieldWithoutFeedback() {
        ColorPickerView* view = open(0xFF3366CC);
        ColorPickerArea* picker = view->picker();
        const QRectF sq = picker->squareRect();
        drag(picker, sq.center(), QPointF(sq.left() + sq.width() * 0.8, sq.top() + sq.height() * 0.25));
        const QRgb picked = picker->color();
        QVERIFY(picked != 0xFF3366CC);
        QCOMPARE(view->hexField()->text(), ColorPickerDialog::hexText(picked));
        QCOMPARE(view->currentColor(), picked);
        // The opacity bar: a quarter of the way gives about a quarter of the alpha, shown first.
        const QRectF alpha = picker->alphaRect();
        // The bar's usable track starts and ends 10 px inside its rectangle. For a width of 220
        // the target is left + 10 + 50.
        drag(picker, alpha.center(),
             QPointF(alpha.left() + 10 + (alpha.width() - 20) * 0.25, alpha.center().y()));
        const QRgb translucent = picker->color();
        // A quarter of 255 is 63.75, so 64 is expected, with one step of tolerance for the drag's
        // pixel rounding.
        QVERIFY(qAbs(qAlpha(translucent) - 64) <= 1);
        QVERIFY(view->hexField()->text().startsWith(ColorPickerDialog::hexText(translucent).left(2)));
        QCOMPARE(view->currentColor(), translucent);
        confirm();
        QCOMPARE(result->rgba(), translucent);
    }

    void closingReturnsNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cross") << "cross";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("esc") << "esc";
        QTest::newRow("mask") << "mask";
    }
    // The mask click goes to the window at a point near its corner, so normal event delivery picks
    // the widget that receives it; the other mouse clicks go straight to their button.
    void closingReturnsNothing() {
        QFETCH(QString, how);
        QVERIFY(open(0xFF00FF00));
        DialogCard* card = quill_test::topDialogCard(*host);
        if (how == QLatin1String("cross"))
            QTest::mouseClick(card->closeCross(), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(quill_test::dialogButton(card, QStringLiteral("取消")), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(host.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
        // This dialog ignores clicks on the mask, so that row expects the card to stay; the other
        // three ways close it.
        QTRY_COMPARE(host->dialogCount(), how == QLatin1String("mask") ? 1 : 0);
        QCOMPARE(calls, 0);
    }

    void looks() {
        ColorPickerView* view = open(0xFFAE5A57);
        QVERIFY(view);
        keepGrab(host->grab().toImage(), QStringLiteral("color_picker_dialog.png"));
        // The disc shows the colour; the sample text is drawn in it over the caller's background.
        ColorPickerArea* picker = view->picker();
        // The widget point is used directly as an image pixel, which holds at a device pixel ratio
        // of 1.
        QCOMPARE(picker->grab().toImage().pixelColor(picker->discRect().center().toPoint()),
                 QColor(0xAE, 0x5A, 0x57));
        const QImage preview = view->preview()->grab().toImage();
        // Glyph edges are blended with the background, so only fully covered pixels have the exact
        // colour. One such pixel in the top 30 rows is enough and ends both loops.
        bool textDrawn = false;
        for (int x = 0; x < preview.width() && !textDrawn; ++x)
            for (int y = 0; y < 30 && !textDrawn; ++y)
                textDrawn = preview.pixelColor(x, y) == QColor(0xAE, 0x5A, 0x57);
        QVERIFY(textDrawn);
    }
};

QUILL_TEST_MAIN(TestColorPickerDialog)
#include "tst_color_picker_dialog.moc"
