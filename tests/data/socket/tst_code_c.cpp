/*
 * Checks the socket wire format from the outside: a packet is encoded to bytes, those bytes are
 * compared with hand-written frames, and hand-written or damaged frames are decoded back. A frame
 * is a 12-byte big-endian header followed by a UTF-8 JSON body that repeats the version and
 * command beside the packet's data. The later tests take the byte buffer by itself: its writes
 * advance an offset, refuse to pass the fixed length, and feed the equality and hash that let a
 * buffer serve as a map key. The tests share no mutable state, so they can run in any order.
 */
#include "data/socket/byte_array.h"
#include "data/socket/code_c.h"
#include "support/test_env.h"

#include <QHash>
#include <QRandomGenerator>

#include <unordered_map>

using json = nlohmann::ordered_json;

namespace {
// Lets expected bytes be written in readable groups: "03 EE" becomes the two bytes 0x03 and 0xEE.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
// The buffer gets exactly as many bytes as the input, so the loop ends with the offset at the end.
// The cast matters where char is signed: without it 0xFF would be passed on as -1 instead of 255.
ByteArray bufferOf(const QByteArray& bytes) {
    ByteArray b(int(bytes.size()));
    for (const char c : bytes)
        b.writeUnsignedByte(static_cast<unsigned char>(c));
    return b;
}
// Header and body are passed separately so that a row can pair a body with a header that
// contradicts it.
QByteArray frame(const QByteArray& header, const QByteArray& body) {
    return header + body;
}
// As long as a real header but with none of its values, so a frame that decodes behind it took its
// version and command from the body.
const QByteArray zeroHeader(12, '\0');
} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for the slot of the same name without it.
class TestCodeC : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the whole layout: four fixed bytes, version in one byte, another single byte, command
    // in two (0x03E8 is 1000), body length in four (0x1C is 28). The length leaves out the header,
    // so the full frame is 12 + 28 = 40 bytes.
    void encodeGolden() {
        const QByteArray bytes = CodeC::encode(Packet::createPacket(json::object(), 1000));
        QCOMPARE(bytes.left(12), hex("12 34 56 78 01 01 03 E8 00 00 00 1C"));
        QCOMPARE(bytes.mid(12), QByteArray(R"({"version":1,"command":1000})"));
        QCOMPARE(bytes.size(), 12 + 28);
    }

    void encodeKeepsDataOrderAndCountsBytes() {
        json data = json::object();
        data["roomId"] = "r1";
        data["content"] = "你好\"\n";
        data["changeValue"] = -3;
        const QByteArray bytes = CodeC::encode(Packet::createPacket(data, 1006));
        // Version and command come first, then the data in insertion order, which is why the JSON
        // type has to be the ordered one. The quote and the newline are escaped to two characters
        // each, while the Chinese text stays as raw UTF-8.
        const QByteArray body = QByteArray(R"({"version":1,"command":1006,"roomId":"r1","content":")") +
                                QStringLiteral("你好").toUtf8() + "\\\"\\n\",\"changeValue\":-3}";
        QCOMPARE(bytes.mid(12), body);
        // 6 bytes for two Chinese characters, not 2: the length field counts bytes.
        QCOMPARE(bytes.mid(8, 4), hex("00 00 00 52"));
        QCOMPARE(body.size(), 0x52);
        QCOMPARE(bytes.mid(6, 2), hex("03 EE"));
    }

    // The header keeps only the low bits that fit: version 0x1FF becomes FF and command 0x12345
    // becomes 23 45. The body still carries the full values, 511 and 74565.
    void encodeTruncatesHeaderFieldsToTheirWidth() {
        Packet p = Packet::createPacket(json::object(), 0x12345);
        p.version = 0x1FF;
        const QByteArray bytes = CodeC::encode(p);
        QCOMPARE(bytes.mid(4, 4), hex("FF 01 23 45"));
        QVERIFY(bytes.mid(12).startsWith(R"({"version":511,"command":74565})"));
    }

    void roundTrip() {
        json data = json::object();
        data["token"] = "abc";
        // Mixes an integer, a real, a null and non-ASCII text, so a change of type or encoding on
        // the way shows up in the comparison.
        data["nested"] = {{"list", {1, 2.5, nullptr, "章"}}};
        const Packet back = CodeC::decode(CodeC::encode(Packet::createPacket(data, 1002)));
        QCOMPARE(back.version, 1);
        QCOMPARE(back.command, 1002);
        QVERIFY(back.data == data);
        // Decoding takes version and command out of the data and keeps the order of the rest, so
        // the first key left is the first one inserted.
        QCOMPARE(QString::fromStdString(back.data.begin().key()), QStringLiteral("token"));
    }

    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("data");

        QTest::newRow("zeroed header, body counts")
            << frame(zeroHeader, R"({"version":1,"command":1003,"success":true})") << true << 1003
            << QByteArray(R"({"success":true})");
        // The header claims a body of 0x7FFFFFFF bytes while 28 follow. The frame still decodes,
        // with the body's keys in the opposite order to the encoder's.
        QTest::newRow("header lies about length")
            << frame(hex("12 34 56 78 01 01 03 E9 7F FF FF FF"), R"({"command":1001,"version":2})") << true
            << 1001 << QByteArray("{}");
        QTest::newRow("negative command")
            << frame(zeroHeader, R"({"version":1,"command":-5})") << true << -5 << QByteArray("{}");
        // Neither text nor a real is converted, even where the value would be a valid command.
        QTest::newRow("command as text")
            << frame(zeroHeader, R"({"version":1,"command":"1003"})") << false << 0 << QByteArray();
        QTest::newRow("command as real")
            << frame(zeroHeader, R"({"version":1,"command":1003.0})") << false << 0 << QByteArray();
        // 4294968299 is 2^32 + 1003, so a plain cut to 32 bits would turn it into the valid
        // command 1003. It has to be refused instead.
        QTest::newRow("command past int")
            << frame(zeroHeader, R"({"version":1,"command":4294968299})") << false << 0 << QByteArray();
        QTest::newRow("version missing")
            << frame(zeroHeader, R"({"command":1003})") << false << 0 << QByteArray();
        QTest::newRow("version null")
            << frame(zeroHeader, R"({"version":null,"command":1})") << false << 0 << QByteArray();
        QTest::newRow("empty frame") << QByteArray() << false << 0 << QByteArray();
        QTest::newRow("short header") << hex("12 34 56 78 01 01 03") << false << 0 << QByteArray();
        QTest::newRow("header only") << zeroHeader << false << 0 << QByteArray();
        // C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte.
        QTest::newRow("malformed UTF-8 in a string")
            << frame(zeroHeader, QByteArray("{\"version\":1,\"command\":1,\"a\":\"") + "\xC3\x28" + "\"}")
            << false << 0 << QByteArray();
        QTest::newRow("stray byte outside strings")
            << frame(zeroHeader, QByteArray(R"({"version":1,"command":1})") + "\xFF") << false << 0
            << QByteArray();
        // The object inside is a valid body; it is refused because the top level must itself be an
        // object.
        QTest::newRow("array body") << frame(zeroHeader, R"([{"version":1,"command":1}])") << false << 0
                                    << QByteArray();
        QTest::newRow("number body") << frame(zeroHeader, "42") << false << 0 << QByteArray();
        QTest::newRow("cut body") << frame(zeroHeader, "{\"version\":1,\"comm") << false << 0 << QByteArray();
        QTest::newRow("trailing garbage")
            << frame(zeroHeader, R"({"version":1,"command":1}x)") << false << 0 << QByteArray();
        // The brackets balance and the text is valid JSON, so the nesting depth is the only ground
        // for refusing it.
        QTest::newRow("too deep") << frame(zeroHeader, R"({"version":1,"command":1,"a":)" +
                                                           QByteArray(100000, '[') + QByteArray(100000, ']') +
                                                           "}")
                                  << false << 0 << QByteArray();
    }
    // Refused rows must end in CodecError; another exception type escapes the catch and fails the
    // test. Their command and data columns are fillers that are not compared.
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(int, command);
        QFETCH(QByteArray, data);
        try {
            const Packet p = CodeC::decode(bytes);
            QVERIFY2(ok, "decoded a frame that should be refused");
            QCOMPARE(p.command, command);
            QCOMPARE(QByteArray::fromStdString(p.data.dump()), data);
        } catch (const CodecError& e) {
            QVERIFY2(!ok, e.what());
        }
    }

    // Random damage to valid frames must end in a packet or a CodecError, never anything else.
    void decodeSurvivesDamage() {
        // The fixed seed repeats the same sequence of damage on each run, so a failure can be
        // reproduced.
        QRandomGenerator rng(20240611);
        json data = json::object();
        data["room"] = {{"id", "r"}, {"name", "写作房间"}, {"users", {1, 2, 3}}};
        const QByteArray good = CodeC::encode(Packet::createPacket(data, 2000));
        for (int i = 0; i < 5000; ++i) {
            QByteArray bytes = good;
            switch (rng.bounded(3)) {
            case 0:
                // The bound is size + 1 so that the cut can fall anywhere from an empty frame to
                // the whole one.
                bytes.truncate(rng.bounded(bytes.size() + 1));
                break;
            case 1:
                // The limit is drawn again before each pass. The first pass always runs and a
                // fifth never can, so one to four bytes are overwritten.
                for (int k = 0; k < 1 + rng.bounded(4); ++k)
                    bytes[rng.bounded(bytes.size())] = static_cast<char>(rng.bounded(256));
                break;
            default:
                bytes.insert(rng.bounded(bytes.size() + 1), static_cast<char>(rng.bounded(256)));
                break;
            }
            try {
                (void)CodeC::decode(bytes);
            } catch (const CodecError&) {
            }
        }
    }

    // Writes are big-endian and keep the low bits: -2 gives FF FF FF FE, 0x1ABCD gives AB CD,
    // 0x180 gives 80. Together they fill the 4 + 2 + 1 + 1 = 8 bytes exactly.
    void byteArrayWrites() {
        ByteArray b(8);
        b.writeInt(-2);
        b.writeShort(0x1ABCD);
        b.writeByte(0x180);
        b.writeUnsignedByte(255);
        QCOMPARE(b.buffer(), hex("FF FF FF FE AB CD 80 FF"));
        QCOMPARE(b.offset(), 8);
        // Indexing yields the unsigned value, 254 here rather than -2.
        QCOMPARE(b[3], 0xFE);
        QCOMPARE(b[7], 255);
        QVERIFY(b == ByteArray(b));
        QVERIFY(!(b == ByteArray(8)));
    }

    // The offset in the message is where the write would have ended, prefill plus width: a short
    // at 3 reports 3 + 2 = 5.
    void byteArrayRangeErrors_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("prefill");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("message");
        QTest::newRow("int into 3") << 3 << 0 << 4 << "attempted to write to offset 4, length is 3";
        QTest::newRow("byte past end") << 4 << 4 << 1 << "attempted to write to offset 5, length is 4";
        QTest::newRow("short straddles end") << 4 << 3 << 2 << "attempted to write to offset 5, length is 4";
        QTest::newRow("empty buffer") << 0 << 0 << 1 << "attempted to write to offset 1, length is 0";
    }
    void byteArrayRangeErrors() {
        QFETCH(int, length);
        QFETCH(int, prefill);
        QFETCH(int, width);
        QFETCH(QString, message);
        ByteArray b(length);
        for (int i = 0; i < prefill; ++i)
            b.writeUnsignedByte(0x11);
        // Taken before the failing write to show that the write is all or nothing. In the
        // straddling row one of the short's two bytes would still fit, yet it must not be stored,
        // and the offset must not move.
        const QByteArray before = b.buffer();
        try {
            if (width == 4)
                b.writeInt(0x7FFFFFFF);
            else if (width == 2)
                b.writeShort(0x7FFF);
            else
                b.writeByte(0x7F);
            QFAIL("no range error");
        } catch (const std::out_of_range& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        QCOMPARE(b.buffer(), before);
        QCOMPARE(b.offset(), prefill);
    }

    // Five single-byte writes into four: the fifth fails and the first four stay.
    void fiveBytesIntoFour() {
        ByteArray b(4);
        for (int i = 1; i <= 4; ++i)
            b.writeUnsignedByte(i);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, b.writeUnsignedByte(5));
        QCOMPARE(b.buffer(), hex("01 02 03 04"));
    }

    void byteArrayOffset_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("below zero") << qint64(-1) << "attempting to set offset to -1, length is 4";
        QTest::newRow("past end") << qint64(5) << "attempting to set offset to 5, length is 4";
        QTest::newRow("at end") << qint64(4) << "";
        QTest::newRow("start") << qint64(0) << "";
    }
    void byteArrayOffset() {
        QFETCH(qint64, value);
        QFETCH(QString, message);
        ByteArray b(4);
        // Moves the offset to 2 first, so that a refused setOffset can be told from one that
        // resets it to 0.
        b.writeShort(1);
        try {
            b.setOffset(value);
            QVERIFY(message.isEmpty());
            QCOMPARE(b.offset(), int(value));
        } catch (const std::out_of_range& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
            QCOMPARE(b.offset(), 2);
        }
    }

    // Worked out step by step on paper for the empty buffer (0x811C9DC5, then 0x102414D53DC5,
    // 0x10045CFC97BE, 0x902744E155AE, 0x90270CF2F7DE, 0x129508AB51F39E) and for FF (the FNV step gives
    // the negative 0xFF7EE296F9F3A14E, so the shift by 7 must sign-extend). Reading bytes as unsigned
    // changes the 80, FF and 7F 80 rows; logical shifts change 80, FF and 12 34 56 78.
    void byteArrayHash_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("hash");
        // The last value of the working above, 0x129508AB51F39E, in decimal.
        QTest::newRow("empty") << QByteArray() << Q_INT64_C(5230414047343518);
        QTest::newRow("80") << hex("80") << Q_INT64_C(4233936071376258807);
        QTest::newRow("FF") << hex("FF") << Q_INT64_C(4234560996256158666);
        QTest::newRow("7F 80") << hex("7F 80") << Q_INT64_C(-1865984598895402237);
        QTest::newRow("12 34 56 78") << hex("12 34 56 78") << Q_INT64_C(-1289299237901327296);
        QTest::newRow("abc") << QByteArray("abc") << Q_INT64_C(2098334309456151811);
    }
    void byteArrayHash() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, hash);
        QCOMPARE(bufferOf(bytes).hashCode(), hash);
    }

    // Buffers built by different writes but holding the same bytes are one key; a zero-filled buffer
    // of another length is a different one.
    void byteArrayAsKey() {
        ByteArray viaInt(4);
        viaInt.writeInt(0x12345678);
        const ByteArray viaBytes = bufferOf(hex("12 34 56 78"));
        // Holds 12 34 00 00: the same length as the other two, so only the content sets it apart.
        ByteArray partlyWritten(4);
        partlyWritten.writeShort(0x1234);
        QVERIFY(viaInt == viaBytes);
        QVERIFY(viaInt != partlyWritten);
        QVERIFY(ByteArray(3) != ByteArray(4));

        // Both containers find a key by hash and then by equality, so buffers that compare equal
        // must also hash alike.
        QHash<ByteArray, int> qtMap;
        std::unordered_map<ByteArray, int> stdMap;
        const std::pair<ByteArray, int> entries[] = {{viaInt, 1}, {ByteArray(3), 3}, {ByteArray(4), 4}};
        for (const auto& [key, value] : entries) {
            qtMap.insert(key, value);
            stdMap.emplace(key, value);
        }
        // This buffer was never inserted; it reaches the entry stored under viaInt because the
        // bytes match.
        QCOMPARE(qtMap.value(viaBytes), 1);
        QCOMPARE(stdMap.at(viaBytes), 1);
        QCOMPARE(qtMap.value(ByteArray(4)), 4);
        QCOMPARE(stdMap.at(ByteArray(3)), 3);
        QVERIFY(!qtMap.contains(partlyWritten));
        QVERIFY(!stdMap.contains(partlyWritten));
    }

    // The data appears in full as compact JSON, after the version that createPacket fills in.
    void packetTextForm() {
        json data = json::object();
        data["success"] = true;
        QCOMPARE(Packet::createPacket(data, 1003).toString(),
                 QStringLiteral("Packet{version: 1, command: 1003, data: {\"success\":true}}"));
    }
};

// The class is declared in a source file, so the moc output for Q_OBJECT has to be included here,
// after it.
QUILL_TEST_MAIN(TestCodeC)
#include "tst_code_c.moc"
