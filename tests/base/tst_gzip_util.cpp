/*
 * Checks GZipUtil in both directions: JSON and raw bytes are compressed, and streams are inflated
 * under a size limit. Encoding is verified with gunzip(), which calls zlib directly, so an error
 * shared by the encoder and decoder of GZipUtil cannot hide itself. The decoding tests feed it
 * streams that are whole, cut short or altered, and then check that a buffer passed in by the
 * caller is reused.
 */
#include "base/gzip_util.h"
#include "support/test_env.h"

#include <zlib.h>

class TestGZipUtil : public QObject {
    Q_OBJECT

    // Inflates a gzip stream (windowBits 15 + 16 accepts only gzip framing).
    static QByteArray gunzip(const QByteArray& data, bool* ok) {
        // Zeroed fields are required before inflateInit2(): null allocator pointers select zlib's
        // own allocation, and next_in must be set.
        z_stream stream{};
        *ok = inflateInit2(&stream, 15 + 16) == Z_OK;
        QByteArray out;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        stream.avail_in = uInt(data.size());
        char buffer[4096];
        int result = Z_OK;
        // inflate() returns Z_OK while it makes progress. It leaves the loop with Z_STREAM_END at
        // the end, or with an error such as Z_BUF_ERROR when the input runs out early, so
        // truncated data cannot spin here. Success also demands that no input is left over.
        while (*ok && result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        }
        *ok = *ok && result == Z_STREAM_END && stream.avail_in == 0;
        inflateEnd(&stream);
        return out;
    }

private Q_SLOTS:
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty object") << QByteArray("{}");
        // zeta stands before alpha because a sorting JSON type would swap them, and the round trip
        // compares bytes.
        QTest::newRow("ordered keys and Chinese text")
            << QByteArray("{\"zeta\":1,\"alpha\":\"第一章　青简\",\"list\":[1,2.5,null,true]}");
        // Each repeat is four characters of 3 bytes, so the body has 200,000 x 12 + 14 = 2,400,014
        // bytes.
        std::string large = "{\"content\":\"";
        for (int i = 0; i < 200000; ++i)
            large += "　　写作";
        large += "\"}";
        QTest::newRow("large body") << QByteArray::fromStdString(large);
    }
    void roundTrip() {
        QFETCH(QByteArray, json);
        const QByteArray gz = GZipUtil::gzipEncodeData(nlohmann::ordered_json::parse(json.toStdString()));
        // A gzip header takes 10 bytes and the trailer 8, so more than 18 means there is
        // compressed data between them.
        QVERIFY(gz.size() > 18);
        QCOMPARE(quint8(gz[0]), quint8(0x1f));
        QCOMPARE(quint8(gz[1]), quint8(0x8b));
        QCOMPARE(quint8(gz[2]), quint8(8)); // deflate
        bool ok = false;
        QCOMPARE(gunzip(gz, &ok), json);
        QVERIFY(ok);
    }

    void invalidUtf8IsReplacedNotThrown() {
        // The literal is split because "\xffb" would be read as one longer hex escape. The byte
        // 0xff cannot occur in valid UTF-8, and nlohmann's default dump throws on it.
        nlohmann::ordered_json value{{"t", std::string("a\xff"
                                                       "b")}};
        bool ok = false;
        const QByteArray text = gunzip(GZipUtil::gzipEncodeData(value), &ok);
        QVERIFY(ok);
        QCOMPARE(QString::fromUtf8(text), QStringLiteral("{\"t\":\"a\uFFFDb\"}"));
    }

    // Replies and request bodies come from outside: damage or a bomb is refused, never thrown.
    void decodeRefusesWhatIsNotAWholeStreamWithinTheLimit_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("readable");
        const QByteArray text(100000, 'a');
        const QByteArray gz = GZipUtil::gzipEncode(text);
        // The limit is inclusive: exactly 100,000 bytes pass, and 99,999 in a later row do not.
        QTest::newRow("whole") << gz << qint64(text.size()) << true;
        QTest::newRow("empty input") << QByteArray() << qint64(10) << false;
        QTest::newRow("not gzip") << QByteArray("{\"a\":1}") << qint64(100) << false;
        QTest::newRow("truncated") << gz.left(gz.size() / 2) << qint64(text.size()) << false;
        QTest::newRow("one byte past the limit") << gz << qint64(text.size() - 1) << false;
        // The trailer's size sets the first buffer only: a lie there is caught by zlib's check.
        const auto withSize = [&gz](quint32 size) {
            QByteArray out = gz;
            // The last four bytes of a gzip stream hold the uncompressed size, lowest byte first:
            // 1000 is 0x3e8 and becomes e8 03 00 00.
            for (int i = 0; i < 4; ++i)
                out[out.size() - 4 + i] = char((size >> (8 * i)) & 0xff);
            return out;
        };
        // The limit of 1,048,576 is far above the real 100,000 bytes, so the refusal comes from
        // the false size and not from the limit.
        QTest::newRow("trailer claims less") << withSize(1000) << qint64(1 << 20) << false;
        QTest::newRow("trailer claims more") << withSize(0xffffffff) << qint64(1 << 20) << false;
    }
    void decodeRefusesWhatIsNotAWholeStreamWithinTheLimit() {
        QFETCH(QByteArray, data);
        QFETCH(qint64, limit);
        QFETCH(bool, readable);
        const auto out = GZipUtil::gzipDecode(data, limit);
        QCOMPARE(out.has_value(), readable);
        if (readable)
            QCOMPARE(*out, QByteArray(100000, 'a'));
    }

    // A reader of page after page inflates into one buffer: each result is exactly its own text,
    // in the memory the buffer already holds when that is enough.
    void decodeIntoReusesItsBuffer_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("shorter after longer") << 300000 << 1000;
        QTest::newRow("longer after shorter") << 1000 << 300000;
        QTest::newRow("empty after text") << 1000 << 0;
    }
    void decodeIntoReusesItsBuffer() {
        QFETCH(int, before);
        QFETCH(int, after);
        QByteArray out;
        QVERIFY(GZipUtil::gzipDecodeInto(GZipUtil::gzipEncode(QByteArray(before, 'a')), 1 << 20, out));
        // Kept to compare addresses after the second decode; constData() is used because data()
        // could detach and move the bytes.
        const char* memory = out.constData();
        const QByteArray text(after, 'b');
        QVERIFY(GZipUtil::gzipDecodeInto(GZipUtil::gzipEncode(text), 1 << 20, out));
        QCOMPARE(out, text);
        if (after <= before)
            QCOMPARE(static_cast<const void*>(out.constData()), static_cast<const void*>(memory));
        QVERIFY(!GZipUtil::gzipDecodeInto(QByteArray("no gzip"), 1 << 20, out));
    }
};

QUILL_TEST_MAIN(TestGZipUtil)
#include "tst_gzip_util.moc"
