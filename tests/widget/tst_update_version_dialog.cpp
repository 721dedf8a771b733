#include "settings/hive_util.h"
#include "support/dialog_host.h"
#include "support/fake_url_opener.h"
#include "support/recording_hud.h"
#include "support/test_env.h"
#include "widget/dialog_card.h"
#include "widget/dialog_notice_text.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"
#include "widget/server_link.h"
#include "widget/update_version_dialog.h"

#include <QClipboard>
#include <QDir>
#include <QWindow>

class TestUpdateVersionDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    std::unique_ptr<RecordingHud> hud;
    std::unique_ptr<FakeUrlOpener> opener;

    static UpdateVersionDialog dialog(qint64 type,
                                      const QString& link = QStringLiteral("https://example.com/q.deb")) {
        UpdateVersionDialog d;
        d.versionEntity.version = QStringLiteral("1.3.0");
        d.versionEntity.upgradeType = type;
        d.versionEntity.downloadUrl = link;
        return d;
    }
    DialogCard* topCard() const { return quill_test::topDialogCard(*host); }

private Q_SLOTS:
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("update_hive"));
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

    // A forced upgrade (type 3) cannot be dismissed; any other can.
    void dismissal_data() {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        for (qint64 type : {1, 2, 3}) {
            const bool forced = type == 3;
            QTest::addRow("type %lld cross", type) << type << "cross" << !forced;
            QTest::addRow("type %lld update", type) << type << "立即更新" << !forced;
            QTest::addRow("type %lld mask", type) << type << "mask" << false;
            QTest::addRow("type %lld esc", type) << type << "esc" << false;
            if (!forced)
                QTest::addRow("type %lld cancel", type) << type << "取消" << true;
        }
    }
    void dismissal() {
        QFETCH(qint64, type);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        const auto id = dialog(type).show(*host);
        DialogCard* card = topCard();
        QVERIFY(card);
        QCOMPARE(quill_test::dialogButton(card, QStringLiteral("取消")) != nullptr, type != 3);
        if (action == QLatin1String("cross"))
            QTest::mouseClick(card->closeCross(), Qt::LeftButton);
        else if (action == QLatin1String("mask"))
            QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        else if (action == QLatin1String("esc"))
            QTest::keyClick(host.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(quill_test::dialogButton(card, action), Qt::LeftButton);
        QCOMPARE(!host->isOpen(id), closes);
    }

    // Only http and https links are opened; a browser that cannot open one leaves it on the
    // clipboard. The dialog has gone before anything happens (unless forced).
    void link_data() {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("toast");
        const QString url = QStringLiteral("https://example.com/q.deb");
        for (qint64 type : {2, 3}) {
            QTest::addRow("type %lld opens", type) << type << url << true << true << "";
            QTest::addRow("type %lld no browser", type)
                << type << url << false << false << ServerLink::copiedToast;
            QTest::addRow("type %lld ftp", type)
                << type << "ftp://example.com/q" << true << false << "下载地址错误";
            QTest::addRow("type %lld empty", type) << type << "" << true << false << "下载地址错误";
            QTest::addRow("type %lld script", type)
                << type << "javascript:alert(1)" << true << false << "下载地址错误";
            QTest::addRow("type %lld no host", type) << type << "http://" << true << false << "下载地址错误";
        }
    }
    void link() {
        QFETCH(qint64, type);
        QFETCH(QString, link);
        QFETCH(bool, browser);
        QFETCH(bool, opened);
        QFETCH(QString, toast);
        opener->available = browser;
        int openWhileShown = -1;
        opener->onOpen = [&](const QUrl&) { openWhileShown = host->dialogCount(); };
        dialog(type, link).show(*host);
        QTest::mouseClick(quill_test::dialogButton(topCard(), QStringLiteral("立即更新")), Qt::LeftButton);
        QCOMPARE(host->dialogCount(), type == 3 ? 1 : 0);
        QCOMPARE(hud->toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        if (opened) {
            QCOMPARE(opener->opened, QList<QUrl>{QUrl(link)});
            QCOMPARE(openWhileShown, type == 3 ? 1 : 0);
        } else {
            QVERIFY(opener->opened.isEmpty());
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), toast == ServerLink::copiedToast ? link : QString());
    }

    void forcedUpdateCanBeUsedAgain() {
        dialog(3).show(*host);
        DialogButton* update = quill_test::dialogButton(topCard(), QStringLiteral("立即更新"));
        QTest::mouseClick(update, Qt::LeftButton);
        QTest::mouseClick(update, Qt::LeftButton);
        QCOMPARE(opener->opened.size(), 2);
        QCOMPARE(host->dialogCount(), 1);
    }

    void notes() {
        UpdateVersionDialog d = dialog(2);
        d.show(*host);
        QCOMPARE(topCard()->findChild<DialogNoticeText*>()->lines(), QStringList{"有新的版本"});
        QStringList many;
        for (int i = 0; i < 15; ++i)
            many << QStringLiteral("第%1条").arg(i + 1);
        const QStringList lines = DialogNoticeText::layoutLines(many.join(QLatin1Char('\n')));
        QCOMPARE(lines.size(), DialogNoticeText::maxLines);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
        QCOMPARE(lines.first(), QStringLiteral("第1条"));
    }
};

QUILL_TEST_MAIN(TestUpdateVersionDialog)
#include "tst_update_version_dialog.moc"
