/*
 * Runs the upload code against local fake servers and checks both the result the caller gets and
 * what reached the store. init() starts a fresh store for every test function and data row and
 * makes it the upload host; a test that needs another host overwrites that setting afterwards.
 * Most tests then write a patterned file, wait for the upload to finish, and compare the store's
 * recorded requests and objects with that file. Host setting and reply limits are process-wide, so
 * cleanup() puts them back even when a check has failed. The last test leaves the network aside
 * and checks which cover paths count as local files.
 */
#include "base/file_util.h"
#include "config/service_config.h"
#include "data/http/http.h"
#include "services/upload/qny_util.h"
#include "support/await_task.h"
#include "support/endless_http_server.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_qny.h"
#include "support/fake_server/fake_storage.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

class TestQnyUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeStorage> store;
    // Lives as long as the test object, so its files outlast single tests; a name used again, such
    // as x.jpg, is truncated and rewritten.
    QTemporaryDir dir;

    // Returns the full path, or an empty string if the file could not be opened or fully written.
    // Leaving the scope closes the file, so its bytes are flushed before an upload reads them.
    QString writeFile(const QString& name, qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        // The i / 7 term stretches the pattern's period from 256 bytes to 1792, which does not
        // divide 4 MiB. Blocks therefore start differently: byte 0 is 0, while byte 4194304 is
        // 146. Without that term all full blocks would be identical, and blocks joined in the
        // wrong order would still compare equal.
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 7) & 0xff);
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size)
            return {};
        return path;
    }
    static QByteArray content(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The kinds of the recorded requests in the store's order. Parallel blocks share the kind
    // mkblk, so their order of arrival cannot change the list.
    QStringList kinds() const {
        QStringList out;
        for (const auto& u : store->uploads)
            out << u.kind;
        return out;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so uploads and
    // objects start empty every time.
    void init() {
        store = std::make_unique<FakeStorage>();
        QVERIFY(store->start() != 0);
        store->useAsUploadHost();
    }
    // Runs after a failed check too, as QVERIFY and QCOMPARE merely return from the test function.
    // The limits, 1 MiB and ten minutes, are set again here because endlessReplyFails() lowers
    // them for the whole process.
    void cleanup() {
        QnyUtil::setReplyLimits(1024 * 1024, 10 * 60'000);
        store.reset();
        ServiceConfig::clearAll();
    }

    // The upload host sends the request on to another origin: the token must not follow it.
    void redirectToAnotherOriginCarriesNoToken() {
        // Listens on its own port, which is enough to make the store a different origin although
        // both run on this machine.
        QTcpServer redirector;
        QVERIFY(redirector.listen(QHostAddress::LocalHost));
        const QByteArray elsewhere = store->baseUrl().toUtf8() + "/";
        connect(&redirector, &QTcpServer::newConnection, &redirector, [&redirector, elsewhere] {
            // One newConnection signal may stand for several waiting sockets, so the loop drains
            // them all.
            while (QTcpSocket* socket = redirector.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, elsewhere] {
                    socket->readAll();
                    // 307 keeps method and body, so a client that followed it would send the form
                    // again, token included. The empty store->uploads below shows that this did
                    // not happen.
                    socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + elsewhere +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        ServiceConfig::setValue(QnyUtil::uploadHostName,
                                QStringLiteral("http://127.0.0.1:%1").arg(redirector.serverPort()));
        const QString path = writeFile(QStringLiteral("r.jpg"), 1000);
        const QnyUploadResult result =
            quill_test::awaitTask(QnyUtil::upload(path, QStringLiteral("k"), QStringLiteral("secret-token")));
        QVERIFY(!result.ok());
        QVERIFY(store->uploads.isEmpty());
    }

    // Under 4 MiB one form request; from 4 MiB on blocks of 4 MiB joined by mkfile.
    void uploadsTheFile_data() {
        // The rows at partSize - 1 and partSize pin the switch from form to blocks to a single
        // byte. 5,000,000 bytes make one full block of 4,194,304 and a rest of 805,696, hence two
        // mkblk before the mkfile.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("requests");
        const QStringList form{"form"};
        QTest::newRow("small, keyed") << qint64(20'000) << "quill/1/cover.jpg" << form;
        QTest::newRow("just under 4 MiB") << QnyUtil::partSize - 1 << "k" << form;
        QTest::newRow("exactly 4 MiB") << QnyUtil::partSize << "k4" << QStringList{"mkblk", "mkfile"};
        QTest::newRow("5 MB") << qint64(5'000'000) << "quill/1/big.jpg"
                              << QStringList{"mkblk", "mkblk", "mkfile"};
    }
    void uploadsTheFile() {
        QFETCH(qint64, size);
        QFETCH(QString, key);
        QFETCH(QStringList, requests);
        const QString path = writeFile(QStringLiteral("cover_1.jpg"), size);
        const QnyUploadResult result =
            quill_test::awaitTask(QnyUtil::upload(path, key, QStringLiteral("tok-1")));
        // Must come before *result.key: a failed upload carries no key to dereference. The error
        // text is printed if the check fails.
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(*result.key, key);
        QCOMPARE(store->objects.value(key), content(path));
        QCOMPARE(kinds(), requests);
        for (const auto& u : store->uploads)
            QCOMPARE(u.token, QStringLiteral("tok-1"));
        // The last request is the one that names the object: the form itself, or the mkfile that
        // follows the blocks.
        const auto& last = store->uploads.last();
        QCOMPARE(last.key, key);
        if (last.kind == QLatin1String("form"))
            QCOMPARE(last.fileName, QStringLiteral("cover_1.jpg"));
        else {
            // Blocks travel side by side, so they may arrive in any order; all but the last are full.
            qint64 largest = 0;
            // Taking the maximum avoids relying on which block came first. For 5,000,000 bytes it
            // is 4,194,304, whichever of the two blocks arrives last.
            for (const auto& u : store->uploads)
                if (u.kind == QLatin1String("mkblk"))
                    largest = std::max(largest, u.bytes);
            QCOMPARE(largest, QnyUtil::partSize);
        }
    }

    // The whole road: a token from our server, then the store takes exactly that token.
    // The store serves an uploaded object back under its key, as the image host does.
    void storedObjectsAreServedBack() {
        const QString path = writeFile(QStringLiteral("avatar.jpg"), 3000);
        const QString key = QStringLiteral("quill/7/avatar.jpg");
        QVERIFY(quill_test::awaitTask(QnyUtil::upload(path, key, QStringLiteral("tok-1"))).ok());
        QNetworkAccessManager manager;
        // A proxy configured on the machine must not get in between the test and the local store.
        manager.setProxy(QNetworkProxy::NoProxy);
        // The replies are children of the manager but owned here. Declared after it, they are
        // destroyed first; the other way round they would be deleted twice.
        std::unique_ptr<QNetworkReply> found(
            manager.get(QNetworkRequest(QUrl(store->baseUrl() + "/" + key))));
        std::unique_ptr<QNetworkReply> missing(
            manager.get(QNetworkRequest(QUrl(store->baseUrl() + QStringLiteral("/quill/7/other.jpg")))));
        QTRY_VERIFY(found->isFinished() && missing->isFinished());
        QCOMPARE(found->readAll(), content(path));
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }

    // Fetches token and key from the fake API as a logged-in account, then uploads with them. A
    // second upload with an invented token must be refused.
    void uploadsWithTheServersToken() {
        FakeServer server;
        QVERIFY(server.start() != 0);
        server.useAsApiBase();
        // Ties the token issuer to the store. From here on the invented token gets a 401, while
        // other tests upload with arbitrary strings such as tok-1.
        server.addModule<FakeQny>().attach(store.get());
        FakeAccount& account =
            server.accounts().addAccount(QStringLiteral("13800000000"), QStringLiteral("pw"));
        const QString bearer = server.accounts().login(account, QStringLiteral("device-1"));
        // Http is a single shared instance, so the source set here would stay in force for later
        // tests. It holds its own copy of the bearer token.
        Http::_getInstance().setIdentitySource([bearer] {
            Http::Identity identity;
            identity.token = bearer;
            return identity;
        });
        HttpRequestArgs args;
        const ResponseEntity reply =
            quill_test::awaitTask(Http::_getInstance().request(API::getQnyToken, std::move(args)));
        // Cleared before the first check on the reply, because a failing check returns at once and
        // would leave the identity in place.
        Http::_getInstance().setIdentitySource({});
        // Checked before the body is read, since the next lines dereference reply.data and at()
        // throws on a missing field.
        QCOMPARE(reply.status, 200);
        const QString token = QString::fromStdString(reply.data->at("token").get<std::string>());
        const QString key = QString::fromStdString(reply.data->at("key").get<std::string>());
        const QString path = writeFile(QStringLiteral("cover_5.jpg"), 3000);
        const QnyUploadResult result = quill_test::awaitTask(QnyUtil::upload(path, key, token));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(*result.key, key);
        // Uses a key of its own: the first upload has already stored an object under the issued
        // key, so only a new key can show that nothing was written.
        const QnyUploadResult forged =
            quill_test::awaitTask(QnyUtil::upload(path, QStringLiteral("other"), QStringLiteral("forged")));
        QVERIFY(!forged.ok());
        QCOMPARE(forged.statusCode, 401);
        QVERIFY(!store->objects.contains(QStringLiteral("other")));
    }

    // With no key given, the request reaches the store with an empty one, and result.key is the
    // name the store chose. Looking the object up under that name proves the caller got the right
    // one.
    void withoutAKeyTheStoreNamesTheObject() {
        const QString path = writeFile(QStringLiteral("a.jpg"), 1000);
        const QnyUploadResult result = quill_test::awaitTask(QnyUtil::upload(path, {}, QStringLiteral("t")));
        QVERIFY(result.ok());
        QVERIFY(!result.key->isEmpty());
        QCOMPARE(store->objects.value(*result.key), content(path));
        QCOMPARE(store->uploads.first().key, QString());
    }

    void atMostFivePartsInFlight() {
        store->setHoldBlocks(QnyUtil::maxPartsInFlight);
        // Six full blocks and one of 10 bytes make seven, more than may travel at once, so the
        // limit really comes into play.
        const QString path = writeFile(QStringLiteral("huge.jpg"), 6 * QnyUtil::partSize + 10);
        const QnyUploadResult result =
            quill_test::awaitTask(QnyUtil::upload(path, QStringLiteral("huge"), QStringLiteral("t")));
        QVERIFY2(result.ok(), qPrintable(result.error));
        // Equality checks both sides: the limit is never exceeded, and the blocks do run in
        // parallel up to it.
        QCOMPARE(store->maxBlocksInFlight, QnyUtil::maxPartsInFlight);
        QCOMPARE(kinds().count(QStringLiteral("mkblk")), 7);
        QCOMPARE(store->objects.value(QStringLiteral("huge")), content(path));
    }

    // The store's own error text reaches the caller, and no key comes back.
    void storeErrorReachesTheCaller_data() {
        QTest::addColumn<qint64>("size");
        QTest::newRow("form") << qint64(100);
        QTest::newRow("blocks") << qint64(5'000'000);
    }
    void storeErrorReachesTheCaller() {
        QFETCH(qint64, size);
        // One refusal must sink the whole upload. In the blocks row, 5,000,000 bytes need two
        // blocks, and the empty store->objects shows that no object was joined from what did
        // arrive.
        store->failNext(401, QStringLiteral("expired token"));
        const QString path = writeFile(QStringLiteral("x.jpg"), size);
        const QnyUploadResult result =
            quill_test::awaitTask(QnyUtil::upload(path, QStringLiteral("k"), QStringLiteral("t")));
        QVERIFY(!result.ok());
        QVERIFY(!result.key);
        QCOMPARE(result.statusCode, 401);
        QCOMPARE(result.error, QStringLiteral("expired token"));
        QVERIFY(store->objects.isEmpty());
    }

    // A store host that answers 200 and streams for ever: the upload fails, with its memory bounded,
    // whether the stream floods (the size limit stops it; the time limit is out of its way, so a slow
    // machine cannot reach it first) or drips (the time limit stops it).
    void endlessReplyFails_data() {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<QString>("error");
        // In the flood row four chunks of 64 KiB already make up the 256 KiB limit. The drip sends
        // about 15 bytes in its 150 ms, far below that limit, so only the clock can end it. The
        // error fragment tells which of the two limits struck.
        QTest::newRow("flood") << 64 * 1024 << 1 << 60'000 << "larger than";
        QTest::newRow("slow drip") << 1 << 10 << 150 << "within";
    }
    void endlessReplyFails() {
        QFETCH(int, chunk);
        QFETCH(int, intervalMs);
        QFETCH(int, timeLimitMs);
        QFETCH(QString, error);
        EndlessHttpServer endless(chunk, intervalMs);
        QVERIFY(endless.start() != 0);
        ServiceConfig::setValue(QnyUtil::uploadHostName, endless.baseUrl());
        QnyUtil::setReplyLimits(256 * 1024, timeLimitMs);
        const QString path = writeFile(QStringLiteral("x.jpg"), 100);
        const QnyUploadResult result =
            quill_test::awaitTask(QnyUtil::upload(path, QStringLiteral("k"), QStringLiteral("t")));
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        // 8 MiB is 32 times the reply limit. The slack allows for data the server has already
        // pushed into socket buffers when the client gives up.
        QVERIFY(endless.bytesSent() < 8 * 1024 * 1024);
    }

    // The token travels with every request: no configured host, or one in the clear, sends nothing.
    void refusesAMissingOrPlainHost_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("unset") << QString();
        QTest::newRow("plain http elsewhere") << "http://upload.example.com";
        QTest::newRow("not a url") << "upload";
    }
    void refusesAMissingOrPlainHost() {
        QFETCH(QString, host);
        // Replaces the host set by init(). The empty store->uploads at the end thus also rules out
        // a fallback to the earlier host.
        ServiceConfig::setValue(QnyUtil::uploadHostName, host);
        const QString path = writeFile(QStringLiteral("x.jpg"), 100);
        const QnyUploadResult result =
            quill_test::awaitTask(QnyUtil::upload(path, QStringLiteral("k"), QStringLiteral("t")));
        QVERIFY(!result.ok());
        // The message has to name the setting, so that whoever reads it knows what to configure.
        QVERIFY(result.error.contains(QnyUtil::uploadHostName));
        QVERIFY(store->uploads.isEmpty());
    }

    // The host is valid here and no test writes gone.jpg, so the failure can only come from the
    // file.
    void missingFileFailsWithoutARequest() {
        const QnyUploadResult result = quill_test::awaitTask(QnyUtil::upload(
            dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("k"), QStringLiteral("t")));
        QVERIFY(!result.ok());
        QVERIFY(store->uploads.isEmpty());
    }

    // Only covers this program wrote into its own image folder are local files.
    void localCoverFile_data() {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("local");
        // The one accepted row; the others each break a rule. "own form, no file" shows that a
        // fitting name is not enough without a file. "leaves the folder" resolves to the very file
        // accepted here and is still refused, so the spelling counts too. "link out of the folder"
        // has a fitting spelling, and only its target gives it away.
        QTest::newRow("own cover") << "quill_images/cover_1700000000000.jpg" << true;
        QTest::newRow("own form, no file") << "quill_images/cover_42.jpg" << false;
        QTest::newRow("stored key") << "quill/1/image_3.jpg" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not digits") << "quill_images/cover_1a.jpg" << false;
        QTest::newRow("other extension") << "quill_images/cover_1.png" << false;
        QTest::newRow("leaves the folder") << "quill_images/../quill_images/cover_1700000000000.jpg" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("address") << "https://img.example.com/quill_images/cover_1.jpg" << false;
        QTest::newRow("other folder") << "quill_fonts/cover_7.jpg" << false;
        QTest::newRow("link out of the folder") << "quill_images/cover_9.jpg" << false;
    }
    void localCoverFile() {
        QFETCH(QString, cover);
        QFETCH(bool, local);
        const QString images = FileUtil::rootPath() + QStringLiteral("/quill_images");
        QDir().mkpath(images);
        QDir().mkpath(FileUtil::rootPath() + QStringLiteral("/quill_fonts"));
        // cover_7.jpg really exists in the other folder, so its row is refused for the folder and
        // not for a missing file.
        for (const QString& name : {QStringLiteral("/quill_images/cover_1700000000000.jpg"),
                                    QStringLiteral("/quill_fonts/cover_7.jpg")}) {
            QFile f(FileUtil::rootPath() + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("jpg");
        }
        const QString outside = writeFile(QStringLiteral("secret.jpg"), 10);
        // The link from the previous row is still there, and QFile::link() fails if the name is
        // taken. Removing it deletes the link, not its target.
        QFile::remove(images + QStringLiteral("/cover_9.jpg"));
        QVERIFY(QFile::link(outside, images + QStringLiteral("/cover_9.jpg")));
        const auto file = QnyUtil::localCoverFile(cover);
        QCOMPARE(file.has_value(), local);
        // Canonical paths are compared, so a symbolic link or another spelling in the root path
        // makes no difference.
        if (local)
            QCOMPARE(QFileInfo(*file).canonicalFilePath(),
                     QFileInfo(images + "/cover_1700000000000.jpg").canonicalFilePath());
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its moc output has to be included
// below, after the class.
QUILL_TEST_MAIN(TestQnyUtil)
#include "tst_qny_util.moc"
