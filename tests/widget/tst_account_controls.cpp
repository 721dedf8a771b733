#include "support/test_env.h"
#include "widget/get_code_button.h"
#include "widget/underline_text_field.h"

#include <QLineEdit>

// The SMS code button's countdown (driven tick by tick) and the underlined field's input filters.
class TestAccountControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countdown() {
        GetCodeButtonController controller;
        controller.startTimer(); // nothing attached yet: nothing happens
        controller.setClickable(false);
        int taps = 0;
        auto button = std::make_unique<GetCodeButton>(controller, [&] { ++taps; });
        GetCodeButtonState* state = button->state();
        QCOMPARE(controller.state(), state);
        QCOMPARE(state->text(), QStringLiteral("获取验证码"));
        QVERIFY(state->isClickable());

        button->resize(button->sizeHint());
        // Both texts fit with room to spare at each end.
        const QFontMetrics fm(button->font());
        for (const QString& text : {QStringLiteral("获取验证码"), QStringLiteral("还剩60秒")})
            QVERIFY2(fm.horizontalAdvance(text) + 8 <= button->width(), qPrintable(text));
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QCOMPARE(taps, 1);

        controller.startTimer();
        QCOMPARE(state->text(), QStringLiteral("还剩60秒"));
        QVERIFY(!state->isClickable());
        QTest::mouseClick(button.get(), Qt::LeftButton); // swallowed while counting
        QCOMPARE(taps, 1);
        for (int i = 0; i < 59; ++i)
            state->tick();
        QCOMPARE(state->text(), QStringLiteral("还剩1秒"));
        QVERIFY(state->isCounting());
        state->tick();
        QCOMPARE(state->text(), QStringLiteral("获取验证码"));
        QVERIFY(state->isClickable());
        QVERIFY(!state->isCounting());

        // A restart in mid-count starts again at 60.
        controller.startTimer();
        for (int i = 0; i < 30; ++i)
            state->tick();
        QCOMPARE(state->text(), QStringLiteral("还剩30秒"));
        controller.startTimer();
        QCOMPARE(state->text(), QStringLiteral("还剩60秒"));
        state->tick();
        QCOMPARE(state->text(), QStringLiteral("还剩59秒"));

        // The flag alone is stored without a rebuild.
        controller.setClickable(true);
        QVERIFY(state->isClickable());

        // Once the button is gone the controller does nothing.
        button.reset();
        QVERIFY(!controller.state());
        controller.startTimer();
        controller.setClickable(false);
    }

    void filters_data() {
        QTest::addColumn<bool>("number");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        // Spaces and letters go before the cut, so they cost no digit.
        QTest::newRow("code") << true << 6 << "1 2a3456789"
                              << "123456"
                              << "123456";
        QTest::newRow("mobile") << true << 11 << "138 0013 8000 9"
                                << "13800138000"
                                << "13800138000";
        QTest::newRow("password") << false << 16 << "p@ss word!#$%^&*()_+"
                                  << "p@ssword!#$%^&*("
                                  << "p@ssword!#$%^&*(";
        QTest::newRow("letters only in number") << true << 6 << "abc"
                                                << ""
                                                << "";
    }
    void filters() {
        QFETCH(bool, number);
        QFETCH(int, maxLength);
        QFETCH(QString, input);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        const auto kind = number ? UnderlineTextField::Kind::number : UnderlineTextField::Kind::text;
        QCOMPARE(UnderlineTextField::filter(input, maxLength, kind), pasted);

        UnderlineTextField field(QStringLiteral("hint"), maxLength, kind);
        QStringList seen;
        connect(&field, &UnderlineTextField::textChanged, this, [&](const QString& t) { seen << t; });
        QTest::keyClicks(field.lineEdit(), input);
        QCOMPARE(field.text(), typed);
        QVERIFY2(seen.isEmpty() || seen.last() == typed, qPrintable(seen.join(QLatin1Char('|'))));
        for (const QString& t : seen) // never an unfiltered step
            QCOMPARE(UnderlineTextField::filter(t, maxLength, kind), t);

        field.lineEdit()->clear();
        field.lineEdit()->insert(input); // as a paste arrives
        QCOMPARE(field.text(), pasted);
        QCOMPARE(field.height(), 50);
    }

    // A full code or mobile field refuses a key wherever the cursor stands; nothing is pushed out.
    void fullFieldRefuses_data() {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("full");
        QTest::addColumn<int>("cursor");
        QTest::newRow("code at home") << 6 << "328390" << 0;
        QTest::newRow("code inside") << 6 << "328390" << 3;
        QTest::newRow("mobile at end") << 11 << "13800138000" << 11;
    }
    void fullFieldRefuses() {
        QFETCH(int, maxLength);
        QFETCH(QString, full);
        QFETCH(int, cursor);
        UnderlineTextField field(QStringLiteral("hint"), maxLength, UnderlineTextField::Kind::number);
        QTest::keyClicks(field.lineEdit(), full);
        field.lineEdit()->setCursorPosition(cursor);
        QTest::keyClicks(field.lineEdit(), QStringLiteral("7"));
        QCOMPARE(field.text(), full);
        QCOMPARE(field.lineEdit()->cursorPosition(), cursor);
        field.lineEdit()->insert(QStringLiteral("55")); // a paste
        QCOMPARE(field.text(), full);
        // Once a digit is gone there is room for one again.
        QTest::keyClick(field.lineEdit(), Qt::Key_End);
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field.lineEdit(), QStringLiteral("7"));
        QCOMPARE(field.text().size(), maxLength);
        QVERIFY(field.text().contains(QLatin1Char('7')));
    }
};

QUILL_TEST_MAIN(TestAccountControls)
#include "tst_account_controls.moc"
