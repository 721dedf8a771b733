#include "settings/hive_util.h"
#include "support/dialog_host.h"
#include "support/fake_url_opener.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"
#include "widget/popup_dialog.h"
#include "widget/server_link.h"

#include <QClipboard>
#include <QDir>
#include <QWindow>

class TestPopupDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    std::unique_ptr<RecordingHud> hud;
    std::unique_ptr<FakeUrlOpener> opener;

    static PopupDialog dialog(const std::optional<QString>& url) {
        PopupDialog d;
        d.popupEntity.id = 3;
        d.popupEntity.title = QStringLiteral("公告");
        d.popupEntity.content = QStringLiteral("新功能上线");
        d.popupEntity.url = url;
        return d;
    }
    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("popup_dialog_hive"));
        QVERIFY(host);
        hud = std::make_unique<RecordingHud>();
        opener = std::make_unique<FakeUrlOpener>();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        opener.reset();
        hud.reset();
        host.reset();
        HiveUtil::close();
    }

    void dismissal_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cross") << "cross" << true;
        QTest::newRow("close") << "关闭" << true;
        QTest::newRow("mask") << "mask" << false;
        QTest::newRow("esc") << "esc" << false;
    }
    void dismissal() {
        QFETCH(QString, action);
        QFETCH(bool, closes);
        const auto id = dialog(std::nullopt).show(*host);
        DialogCard* card = topCard();
        QCOMPARE(quill_test::dialogButtonTexts(card), QStringList{"关闭"});
        if (action == QLatin1String("cross"))
            QTest::mouseClick(card->closeCross(), Qt::LeftButton);
        else if (action == QLatin1String("mask"))
            QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        else if (action == QLatin1String("esc"))
            QTest::keyClick(host.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(quill_test::dialogButton(card, action), Qt::LeftButton);
        QCOMPARE(!host->isOpen(id), closes);
        QVERIFY(opener->opened.isEmpty());
    }

    void emptyLinkShowsNoDetails() {
        dialog(QString()).show(*host);
        QCOMPARE(quill_test::dialogButtonTexts(topCard()), QStringList{"关闭"});
    }

    // The dialog always closes first; only http and https links are opened.
    void link_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("toast");
        const QString url = QStringLiteral("https://example.com/news?id=3");
        QTest::newRow("opens") << url << true << true << "";
        QTest::newRow("no browser") << url << false << false << ServerLink::copiedToast;
        QTest::newRow("file") << "file:///etc/passwd" << true << false << "跳转链接错误";
        QTest::newRow("relative") << "news/3" << true << false << "跳转链接错误";
    }
    void link() {
        QFETCH(QString, link);
        QFETCH(bool, browser);
        QFETCH(bool, opened);
        QFETCH(QString, toast);
        opener->available = browser;
        int openWhileShown = -1;
        opener->onOpen = [&](const QUrl&) { openWhileShown = host->dialogCount(); };
        dialog(link).show(*host);
        QCOMPARE(quill_test::dialogButtonTexts(topCard()), (QStringList{"关闭", "打开详情"}));
        QTest::mouseClick(quill_test::dialogButton(topCard(), QStringLiteral("打开详情")), Qt::LeftButton);
        QCOMPARE(host->dialogCount(), 0);
        QCOMPARE(hud->toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(opener->opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        if (opened)
            QCOMPARE(openWhileShown, 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), toast == ServerLink::copiedToast ? link : QString());
    }
};

QUILL_TEST_MAIN(TestPopupDialog)
#include "tst_popup_dialog.moc"
