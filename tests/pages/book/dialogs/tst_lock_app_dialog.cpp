#include "appearance/theme_util.h"
#include "pages/book/dialogs/lock_app_dialog.h"
#include "support/dialog_host.h"
#include "support/test_env.h"
#include "widget/mouse_hover.h"

#include <QLabel>
#include <QLineEdit>

namespace {
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

int accentPixels(QWidget* w) {
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            n += shot.pixel(x, y) == QColor::fromRgba(ThemeUtil::primaryColor).rgb();
    return n;
}
} // namespace

// The lock mode dialog as drawn: its body lines up with the title, the kinds are check boxes.
class TestLockAppDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;

private Q_SLOTS:
    void initTestCase() {
        host = quill_test::openDialogHost(QStringLiteral("lock-app-dialog"));
        QVERIFY(host);
    }

    void layout() {
        LockAppDialog dialog;
        dialog.callback = [](const LockAppModel&) {};
        dialog.show(*host);
        DialogCard* card = quill_test::topDialogCard(*host);
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        // The explanation starts 30 px in from the card's edge, as the title does.
        auto* explanation = card->findChild<QWidget*>(QStringLiteral("lockBody"))->findChild<QLabel*>();
        QVERIFY(explanation);
        QCOMPARE(explanation->mapTo(card, QPoint(0, 0)).x() - card->cardRect().left(), 30);

        auto* words = card->findChild<MouseHover*>(QStringLiteral("lockKind:字数模式"));
        auto* time = card->findChild<MouseHover*>(QStringLiteral("lockKind:时长模式"));
        QVERIFY(words && time);
        // The chosen kind: a filled box and its label in the accent colour; the other has none.
        QVERIFY(accentPixels(words) > 20);
        QCOMPARE(accentPixels(time), 0);
        auto* field = card->findChild<QLineEdit*>();
        QCOMPARE(field->placeholderText(), LockAppDialog::hint(LockAppType::wordCount));
        tap(time);
        QCOMPARE(accentPixels(words), 0);
        QVERIFY(accentPixels(time) > 20);
        QCOMPARE(field->placeholderText(), LockAppDialog::hint(LockAppType::time));
    }
};

QUILL_TEST_MAIN(TestLockAppDialog)
#include "tst_lock_app_dialog.moc"
