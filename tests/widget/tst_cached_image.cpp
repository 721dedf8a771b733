#include "appearance/theme_util.h"
#include "settings/hive_util.h"
#include "support/endless_http_server.h"
#include "support/test_env.h"
#include "widget/cached_image.h"
#include "widget/empty_data_placeholder.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>

class TestCachedImage : public QObject {
    Q_OBJECT

    QHttpServer server;
    quint16 port = 0;
    QStringList requested;
    QByteArray png;

private Q_SLOTS:
    void initTestCase() {
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(QColor(0x11, 0x22, 0x33));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        server.route(QStringLiteral("/covers/<arg>"),
                     [this](const QString& name, const QHttpServerRequest& request) {
                         requested << request.url().path();
                         if (name != QLatin1String("ok.png"))
                             return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
                         return QHttpServerResponse("image/png", png);
                     });
        port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        CachedImage::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    }
    void init() {
        requested.clear();
        CachedImage::clearCache();
    }

    void emptyPathShowsTheLogo() {
        CachedImage image;
        image.setImageSize(40, 40);
        QVERIFY(image.showsLogo());
        QCOMPARE(image.sizeHint(), QSize(40, 40));
        image.resize(40, 40);
        QVERIFY(!image.grab().toImage().isNull());
        QVERIFY(requested.isEmpty());
    }

    void loadedImageAndTheExactAddress() {
        QCOMPARE(CachedImage::urlFor(QStringLiteral("covers/ok.png")).toString(),
                 QStringLiteral("http://127.0.0.1:%1/covers/ok.png").arg(port));
        CachedImage image;
        image.setPlaceholder(new QWidget);
        QSignalSpy loaded(&image, &CachedImage::imageLoaded);
        image.setPath(QStringLiteral("covers/ok.png"));
        QVERIFY(!image.hasImage());
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(image.image().size(), QSize(8, 4));
        QCOMPARE(requested, QStringList{"/covers/ok.png"});
        CachedImage again(QStringLiteral("covers/ok.png")); // from memory, no second request
        QVERIFY(again.hasImage());
        QCOMPARE(requested.size(), 1);
    }

    void missingImageKeepsThePlaceholder() {
        CachedImage image;
        auto* placeholder = new QWidget;
        image.setPlaceholder(placeholder);
        image.show();
        QSignalSpy failed(&image, &CachedImage::imageFailed);
        image.setPath(QStringLiteral("covers/missing.png"));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!image.hasImage());
        QVERIFY(placeholder->isVisible());
    }

    // An image host that answers 200 and streams for ever: the image fails instead of filling
    // the memory or waiting for good, whether the stream floods or drips.
    void endlessImageFails_data() { EndlessHttpServer::addTableRows(); }
    void endlessImageFails() {
        QFETCH(int, chunk);
        QFETCH(int, intervalMs);
        EndlessHttpServer endless(chunk, intervalMs);
        QVERIFY(endless.start() != 0);
        CachedImage::setBaseUrl(endless.baseUrl());
        CachedImage::setReplyLimits(256 * 1024, 150);
        CachedImage image;
        QSignalSpy failed(&image, &CachedImage::imageFailed);
        image.setPath(QStringLiteral("covers/endless.png"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
        QVERIFY(!image.hasImage());
        QVERIFY(endless.bytesSent() < 8 * 1024 * 1024);
        CachedImage::setReplyLimits(16 * 1024 * 1024, 60'000);
        CachedImage::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    }

    void emptyPlaceholderFollowsTheAppearance() {
        const QString folder = QDir::tempPath() + QStringLiteral("/placeholder_hive");
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
        QCOMPARE(EmptyDataPlaceholder::pictureOpacity(), 1.0);
        QVERIFY(HiveUtil::setBool(QStringLiteral("isDarkMode"), true));
        QCOMPARE(EmptyDataPlaceholder::pictureOpacity(), 0.55);
        EmptyDataPlaceholder view(QStringLiteral("暂无数据"));
        QCOMPARE(view.sizeHint().width(), 300);
        HiveUtil::close();
    }
};

QUILL_TEST_MAIN(TestCachedImage)
#include "tst_cached_image.moc"
