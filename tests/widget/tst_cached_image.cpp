/*
 * Runs a small HTTP server on localhost and checks, through CachedImage and RemoteImageLoader, how
 * pictures are fetched, scaled down, shared, kept in memory and refused. The server is set up
 * once, and the loader is pointed at it through a static base address. Each test then gives a
 * CachedImage a path, waits for its loaded or failed signal, and compares the result with the list
 * of paths the server saw. The loader's cache, address and reply limits outlive a single test, so
 * they have to be cleared or put back. The last test needs no server: it checks that the
 * empty-data picture dims in dark mode.
 */
#include "appearance/theme_util.h"
#include "services/images/remote_image_loader.h"
#include "settings/hive_util.h"
#include "support/endless_http_server.h"
#include "support/test_env.h"
#include "widget/cached_image.h"
#include "widget/empty_data_placeholder.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <vector>

// The server lives in the thread that runs the tests, so it can answer only while a QTRY macro
// turns the event loop. A check placed right after setting a path therefore sees the state before
// any reply.
class TestCachedImage : public QObject {
    Q_OBJECT

    QHttpServer server;
    // Kept so that a test that points the loader elsewhere can restore the address; 0 means the
    // server is not listening.
    quint16 port = 0;
    // One entry per request that reaches the route, repeats included, so its size shows whether a
    // picture came from the network or from memory.
    QStringList requested;
    QByteArray png;
    QByteArray big;  // 1200 x 900 pixels
    QByteArray huge; // 4200 x 4200 pixels, more than RemoteImageLoader::maxPixels

    static QByteArray encoded(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private Q_SLOTS:
    void initTestCase() {
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(QColor(0x11, 0x22, 0x33));
        png = encoded(image);
        QImage large(1200, 900, QImage::Format_RGB32);
        large.fill(QColor(0x44, 0x55, 0x66));
        big = encoded(large);
        // One bit a pixel: a picture of 17.6 million pixels that a few hundred kilobytes carry.
        QImage bomb(4200, 4200, QImage::Format_Mono);
        bomb.fill(0);
        huge = encoded(bomb);
        // The handler reads the byte arrays when a request comes in. Every name starting with
        // "big" gets the same bytes, which lets a test ask for many distinct paths; a name that is
        // not known gets a 404.
        server.route(QStringLiteral("/covers/<arg>"),
                     [this](const QString& name, const QHttpServerRequest& request) {
                         requested << request.url().path();
                         if (name.startsWith(QLatin1String("big")))
                             return QHttpServerResponse("image/png", big);
                         if (name == QLatin1String("huge.png"))
                             return QHttpServerResponse("image/png", huge);
                         if (name != QLatin1String("ok.png"))
                             return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
                         return QHttpServerResponse("image/png", png);
                     });
        port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        RemoteImageLoader::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    }
    // Qt Test calls this before every test function and every data row, so request counts start at
    // zero and no picture is left over from the previous one.
    void init() {
        requested.clear();
        RemoteImageLoader::clearCache();
    }

    void emptyPathShowsTheLogo() {
        CachedImage image;
        image.setImageSize(40, 40);
        QVERIFY(image.showsLogo());
        QCOMPARE(image.sizeHint(), QSize(40, 40));
        image.resize(40, 40);
        // grab() paints the widget without showing it, so the logo's drawing code runs too.
        QVERIFY(!image.grab().toImage().isNull());
        QVERIFY(requested.isEmpty());
    }

    void loadedImageAndTheExactAddress() {
        QCOMPARE(RemoteImageLoader::urlFor(QStringLiteral("covers/ok.png")).toString(),
                 QStringLiteral("http://127.0.0.1:%1/covers/ok.png").arg(port));
        CachedImage image;
        image.setPlaceholder(new QWidget);
        // The spy has to be in place before the path is set, or a signal could be missed.
        QSignalSpy loaded(&image, &CachedImage::imageLoaded);
        image.setPath(QStringLiteral("covers/ok.png"));
        QVERIFY(!image.hasImage());
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(image.image().size(), QSize(8, 4));
        QCOMPARE(requested, QStringList{"/covers/ok.png"});
        CachedImage again(QStringLiteral("covers/ok.png")); // from memory, no second request
        // A picture in memory is there as soon as the constructor returns, with no turn of the
        // event loop.
        QVERIFY(again.hasImage());
        QCOMPARE(requested.size(), 1);
    }

    // A picture from the host is decoded at the size it is shown, never at its own; one without a
    // size given keeps to the default bound.
    void decodedAtTheSizeShown_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QSize>("decoded");
        // The source is 4:3, so covering 40 x 40 takes a height of 40 and a width of 40 * 4 / 3 =
        // 53.3, giving 53. The 30 x 30 box gives 40 x 30 in the same way, and the default bound of
        // 1024 gives 1024 x 768.
        QTest::newRow("cover box, cut to cover it") << 40.0 << 40.0 << QSize(53, 40);
        QTest::newRow("avatar, square") << 30.0 << 30.0 << QSize(40, 30);
        QTest::newRow("no size given") << -1.0 << -1.0 << QSize(1024, 768);
    }
    void decodedAtTheSizeShown() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(QSize, decoded);
        CachedImage image(QStringLiteral("covers/big.png"));
        // The size arrives after the path, yet the request count below must still be 1: setting it
        // may not cause a second fetch.
        if (width > 0)
            image.setImageSize(width, height);
        QSignalSpy loaded(&image, &CachedImage::imageLoaded);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(image.image().size(), decoded);
        QCOMPARE(requested.size(), 1);
    }

    // A few hundred kilobytes can say 4200 x 4200 pixels: such a picture is refused unread, and the
    // placeholder stays.
    void picturesOfTooManyPixelsAreRefused() {
        CachedImage image;
        auto* placeholder = new QWidget;
        image.setPlaceholder(placeholder);
        QSignalSpy failed(&image, &CachedImage::imageFailed);
        image.setPath(QStringLiteral("covers/huge.png"));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!image.hasImage());
        // The parent is never shown here, so isVisible() would be false in any case; isHidden()
        // tells whether the placeholder itself was hidden.
        QVERIFY(!placeholder->isHidden());
        QCOMPARE(RemoteImageLoader::cachedBytes(), 0);
    }

    // The kept pictures are bounded by their bytes, not their count: twelve pictures of 1024 x 768
    // take 38 MB, and the first one goes when they do not fit.
    void cacheKeepsToItsBytes() {
        for (int i = 0; i < 12; ++i) {
            CachedImage image(QStringLiteral("covers/big%1.png").arg(i));
            QSignalSpy loaded(&image, &CachedImage::imageLoaded);
            QTRY_COMPARE(loaded.size(), 1);
            QVERIFY(RemoteImageLoader::cachedBytes() <= RemoteImageLoader::cacheBytes);
        }
        QCOMPARE(requested.size(), 12);
        CachedImage last(QStringLiteral("covers/big11.png"));
        QVERIFY(last.hasImage());
        // The absence of a picture right after construction proves that the first one was dropped,
        // and fetching it again makes the thirteenth request.
        CachedImage first(QStringLiteral("covers/big0.png"));
        QVERIFY(!first.hasImage());
        QSignalSpy loaded(&first, &CachedImage::imageLoaded);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(requested.size(), 13);
    }

    // Members showing one avatar at one size make one request between them.
    void oneLoadPerPicture() {
        std::vector<std::unique_ptr<CachedImage>> avatars;
        // The event loop does not turn between these constructions, so no picture is in memory
        // yet: the six must share a load still under way.
        for (int i = 0; i < 6; ++i) {
            avatars.push_back(std::make_unique<CachedImage>(QStringLiteral("covers/ok.png")));
            avatars.back()->setImageSize(30, 30);
        }
        QTRY_VERIFY(std::all_of(avatars.begin(), avatars.end(), [](const auto& a) { return a->hasImage(); }));
        QCOMPARE(requested.size(), 1);
    }

    void missingImageKeepsThePlaceholder() {
        CachedImage image;
        auto* placeholder = new QWidget;
        image.setPlaceholder(placeholder);
        // Shown so that isVisible() below can be true, since a child is visible only when its
        // parent is.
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
        RemoteImageLoader::setBaseUrl(endless.baseUrl());
        // Lowered so that both kinds of stream fail well within the 3000 ms wait below.
        RemoteImageLoader::setReplyLimits(256 * 1024, 150);
        CachedImage image;
        QSignalSpy failed(&image, &CachedImage::imageFailed);
        image.setPath(QStringLiteral("covers/endless.png"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
        QVERIFY(!image.hasImage());
        // The bound is 32 times the 256 KiB limit, leaving room for data the server has already
        // handed to the socket when the loader gives up.
        QVERIFY(endless.bytesSent() < 8 * 1024 * 1024);
        // Both settings are static, so the next row and the tests after it would otherwise inherit
        // them.
        RemoteImageLoader::setReplyLimits(RemoteImageLoader::maxDownloadBytes, 60'000);
        RemoteImageLoader::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    }

    void emptyPlaceholderFollowsTheAppearance() {
        const QString folder = QDir::tempPath() + QStringLiteral("/placeholder_hive");
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
        QCOMPARE(EmptyDataPlaceholder::pictureOpacity(), 1.0);
        QVERIFY(HiveUtil::setBool(QStringLiteral("isDarkMode"), true));
        // The opacity is worked out anew on each call, so a changed setting takes effect without a
        // restart.
        QCOMPARE(EmptyDataPlaceholder::pictureOpacity(), 0.55);
        EmptyDataPlaceholder view(QStringLiteral("暂无数据"));
        QCOMPARE(view.sizeHint().width(), 300);
        HiveUtil::close();
    }
};

QUILL_TEST_MAIN(TestCachedImage)
#include "tst_cached_image.moc"
