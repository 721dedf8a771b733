/*
 * Tests the settings store by checking both the values it returns and the bytes it leaves on disk.
 * The data file is a bare run of frames, each with a length, a key, an optional value and a
 * CRC-32; a later frame for a key overrides an earlier one, and a frame without a value is a
 * removal. A typical test writes through HiveUtil, closes it, perhaps damages the file, and opens
 * it again so that the answers come from disk and not from memory. HiveUtil is one store reached
 * through static calls, so a test must close it before changing the file or letting another
 * HiveBox open the same folder. Log captures tell a silent opening from one that repaired
 * something.
 */
#include "base/log_util.h"
#include "settings/hive_util.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened, so a comparison with
// expected content fails in either case.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncating matters: when a shorter damaged image replaces a longer file, no old frames may
// remain behind it. The file is flushed and closed when f goes out of scope, before the store
// opens it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The byte order is fixed here because the frame's length, counts and checksum are little-endian
// on any machine: 20 becomes 14 00 00 00.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A frame with a correct length and checksum around any body: the way to reach the decoder's
// checks behind the checksum.
QByteArray craftFrame(const QByteArray& key, const QByteArray& body) {
    // The length counts the whole frame, itself and the checksum included: key "u" with a one-byte
    // body gives 4 + 2 + 1 + 1 + 4 = 12. The key's own length has one byte, so key must not exceed
    // 255 bytes.
    QByteArray f = le32(quint32(4 + 2 + key.size() + body.size() + 4));
    f += char(1);
    f += char(key.size());
    f += key;
    f += body;
    // The checksum covers everything before it, the length field too, so it can only be computed
    // once the rest of the frame is in place.
    return f + le32(quint32(crc32(0L, reinterpret_cast<const Bytef*>(f.constData()), uInt(f.size()))));
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of its _data
// table, so no row sees files or an open store from the row before.
class TestHiveUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    // A subfolder that QTemporaryDir does not create, so the first opening also has to make the
    // folder.
    QString folder() const { return dir_->path() + QStringLiteral("/hive"); }
    QString dataPath() const { return folder() + QStringLiteral("/settings.hive"); }
    QString compactionPath() const { return folder() + QStringLiteral("/settings.hivec"); }

    // Used for first openings and reopenings alike; a file that needed recovery must also report
    // opened, not a failure.
    void open() { QCOMPARE(HiveUtil::initAt(folder()), HiveBox::OpenStatus::opened); }

    // Three frames a, b, c written by the store; returns the end offset of each.
    QList<qint64> writeThree() {
        // The sizes are taken while the store is still open, which works because a put reaches the
        // file before it returns. The frames take 21, 20 and 13 bytes, so the ends are 21, 41 and
        // 54; the tests below use them as exclusive end offsets.
        open();
        QList<qint64> ends;
        HiveUtil::setString(QStringLiteral("a"), QStringLiteral("alpha"));
        ends << QFileInfo(dataPath()).size();
        HiveUtil::setInt(QStringLiteral("b"), 2);
        ends << QFileInfo(dataPath()).size();
        HiveUtil::setBool(QStringLiteral("c"), true);
        ends << QFileInfo(dataPath()).size();
        HiveUtil::close();
        return ends;
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Logging has to be on, since many tests count captured messages.
        LogUtil::enabled = true;
        LogUtil::level = 4;
    }
    void cleanup() {
        // Closing comes first so that the store lets go of its files before the folder is deleted.
        // It also covers a test that stopped at a failed check with the store still open.
        HiveUtil::close();
        LogUtil::enabled = false;
        dir_.reset();
    }

    void goldenBytes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("hex");
        // Read as 14000000 length 20, 01 string key, 01 key length, 6e "n", 01 type int, then -42
        // as an eight-byte double, then the checksum. These rows pin the format: a change that
        // alters them makes existing files unreadable.
        QTest::newRow("int") << "int" << QByteArray("1400000001016e0100000000000045c093f3b94a");
        QTest::newRow("double") << "double" << QByteArray("1400000001016402000000000000f83fe7607f18");
        QTest::newRow("bool") << "bool" << QByteArray("0d000000010162030137c1e385");
        // The text length is in UTF-8 bytes, not characters: two characters of three bytes each
        // give 06.
        QTest::newRow("text") << "text" << QByteArray("160000000101740406000000e99d92e7ae80cbfad3e3");
        // An int list has one type byte and a count, then bare doubles: 4 + 2 + 1 + 1 + 4 + 3 * 8
        // + 4 = 40, which is hex 28. In the text list below, each item carries its own length
        // instead of a type.
        QTest::newRow("list of int")
            << "intList"
            << QByteArray("2800000001016706030000000000000000000840000000000000f03f000000000000004040d553fe");
        QTest::newRow("list of text")
            << "textList" << QByteArray("1c00000001016c0902000000010000007803000000e99d92c18d2561");
    }
    void goldenBytes() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, hex);
        open();
        if (kind == "int")
            QVERIFY(HiveUtil::setInt(QStringLiteral("n"), -42));
        else if (kind == "double")
            QVERIFY(HiveUtil::setDouble(QStringLiteral("d"), 1.5));
        else if (kind == "bool")
            QVERIFY(HiveUtil::setBool(QStringLiteral("b"), true));
        else if (kind == "text")
            QVERIFY(HiveUtil::setString(QStringLiteral("t"), QStringLiteral("青简")));
        else if (kind == "intList")
            QVERIFY(HiveUtil::setIntList(QStringLiteral("g"), {3, 1, 2}));
        else
            QVERIFY(
                HiveUtil::setStringList(QStringLiteral("l"), {QStringLiteral("x"), QStringLiteral("青")}));
        HiveUtil::close();
        // The whole file is compared, so a file header or any byte beside the one frame would fail
        // here.
        QCOMPARE(readFile(dataPath()).toHex(), hex);

        // Without closing and reopening, the getters could answer from memory and the decoder
        // would go untested.
        open();
        if (kind == "int")
            QCOMPARE(HiveUtil::getInt(QStringLiteral("n")), -42);
        else if (kind == "double")
            QCOMPARE(HiveUtil::getDouble(QStringLiteral("d")), 1.5);
        else if (kind == "bool")
            QCOMPARE(HiveUtil::getBool(QStringLiteral("b")), true);
        else if (kind == "text")
            QCOMPARE(HiveUtil::getString(QStringLiteral("t")), QStringLiteral("青简"));
        else if (kind == "intList")
            QCOMPARE(HiveUtil::getIntList(QStringLiteral("g")), QList<qint64>({3, 1, 2}));
        else
            QCOMPARE(HiveUtil::getStringList(QStringLiteral("l")), QStringList({"x", "青"}));
    }

    void deletionFrameAndAbsentKey() {
        open();
        HiveUtil::setInt(QStringLiteral("n"), -42);
        QVERIFY(HiveUtil::remove(QStringLiteral("n")));
        // Now 31 bytes: the 20-byte int frame and an 11-byte deletion frame.
        const qint64 size = QFileInfo(dataPath()).size();
        QVERIFY(HiveUtil::remove(QStringLiteral("n"))); // absent: nothing written
        QCOMPARE(QFileInfo(dataPath()).size(), size);
        HiveUtil::close();
        // Skipping the 20-byte int frame leaves the deletion frame: length 11, key type, key
        // length, "n" and checksum, with no value type byte at all.
        QCOMPARE(readFile(dataPath()).mid(20).toHex(), QByteArray("0b00000001016ead9cb82d"));
        open();
        QVERIFY(!HiveUtil::containsKey(QStringLiteral("n")));
        // The overridden value and its deletion frame count as one stale entry together, and the
        // count is rebuilt from the file at opening.
        QCOMPARE(HiveUtil::box()->staleCount(), 1);
    }

    void keyLengthLimit() {
        open();
        // 255 is the most that the key's single length byte can hold. The limit applies to UTF-8
        // bytes, not to characters.
        const QString longest(255, QLatin1Char('k'));
        QVERIFY(HiveUtil::setString(longest, QStringLiteral("v")));
        // 86 three-byte characters: 258 bytes of UTF-8, refused before anything is written.
        QVERIFY(!HiveUtil::setString(QString(86, QChar(0x9752)), QStringLiteral("v")));
        HiveUtil::close();
        open();
        QCOMPARE(HiveUtil::getString(longest), QStringLiteral("v"));
        // A count of one shows that the refused key left no entry behind.
        QCOMPARE(HiveUtil::box()->liveCount(), 1);
    }

    void defaultsAndWrongTypes() {
        LogCapture log;
        QCOMPARE(HiveUtil::getString(QStringLiteral("early")), QString()); // before opening
        QVERIFY(!HiveUtil::setString(QStringLiteral("early"), QStringLiteral("x")));
        // The read and the refused write above leave one such message between them.
        QCOMPARE(log.count(QStringLiteral("before the store was opened")), 1);
        open();
        QCOMPARE(HiveUtil::getString(QStringLiteral("none")), QString());
        QCOMPARE(HiveUtil::getInt(QStringLiteral("none")), 0);
        QCOMPARE(HiveUtil::getBool(QStringLiteral("none")), false);
        QCOMPARE(HiveUtil::getDouble(QStringLiteral("none")), 0.0);
        QVERIFY(HiveUtil::getStringList(QStringLiteral("none")).isEmpty());
        QVERIFY(HiveUtil::getIntList(QStringLiteral("none")).isEmpty());

        HiveUtil::setString(QStringLiteral("s"), QStringLiteral("text"));
        HiveUtil::setInt(QStringLiteral("i"), 3);
        // Drops the earlier messages so that the count below covers just the three mismatched
        // reads.
        log.clear();
        QCOMPARE(HiveUtil::getInt(QStringLiteral("s")), 0);
        // Ints and doubles share an encoding on disk but stay separate kinds: reading an int as a
        // double gives the default, not 3.0.
        QCOMPARE(HiveUtil::getDouble(QStringLiteral("i")), 0.0);
        QCOMPARE(HiveUtil::getStringList(QStringLiteral("s")), QStringList());
        QCOMPARE(log.count(QStringLiteral("the default is used")), 3);
        // A read of the wrong type must leave the stored value alone.
        QVERIFY(HiveUtil::containsKey(QStringLiteral("s")));

        // Ints travel as doubles: beyond 2^53 they come back rounded.
        HiveUtil::setInt(QStringLiteral("big"), (qint64(1) << 53) + 1);
        HiveUtil::close();
        open();
        // 9007199254740993 has no exact double and rounds to 9007199254740992. The reopening is
        // needed to see it, as the rounding comes from the encoded form.
        QCOMPARE(HiveUtil::getInt(QStringLiteral("big")), qint64(1) << 53);
        QCOMPARE(HiveUtil::getInt(QStringLiteral("i")), 3);
    }

    void initUsesApplicationSupportFolder() {
        QCOMPARE(HiveUtil::init(), HiveBox::OpenStatus::opened);
        HiveUtil::setBool(QStringLiteral("isDarkMode"), true);
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/hive");
        // The store is still open here, so the bytes must have reached the file without a close.
        QVERIFY(QFileInfo(folder + QStringLiteral("/settings.hive")).size() > 0);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/settings.lock")));
        // Only the user may read the folder and the files: they hold the login token.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        // The mask 0x0077 selects the read, write and execute bits of group and others; the
        // owner's bits lie above it and are ignored.
        QCOMPARE(QFileInfo(folder + QStringLiteral("/settings.hive")).permissions() & 0x0077,
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(folder + QStringLiteral("/settings.lock")).permissions() & 0x0077,
                 QFileDevice::Permissions());
    }

    void secondProcessIsLockedOut() {
        open();
        HiveUtil::setString(QStringLiteral("token"), QStringLiteral("t1"));
        // flock locks belong to the open file, so a second box in this process stands in for a
        // second process.
        HiveBox second(folder(), QStringLiteral("settings"));
        QString error;
        QCOMPARE(second.open(&error), HiveBox::OpenStatus::alreadyInUse);
        QVERIFY(error.contains(QStringLiteral("another Quill process")));
        // A box that failed to open must refuse writes, or it would append to a file that the
        // lock's holder is also writing.
        QVERIFY(!second.put(QStringLiteral("token"), HiveValue::ofText(QStringLiteral("t2"))));
        HiveUtil::close();
        // The same box object can be opened again once the holder has closed; a failed opening
        // does not spoil it.
        QCOMPARE(second.open(&error), HiveBox::OpenStatus::opened);
        // Reading t1 shows both that the first store's value is on disk and that the refused t2
        // went nowhere.
        QCOMPARE(std::get<QString>(second.get(QStringLiteral("token"))->data), QStringLiteral("t1"));
    }

    void recovery_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("framesKept"); // of a, b, c; 4: the whole file
        QTest::addColumn<bool>("recovered");
        QTest::newRow("last frame cut short") << "cutLast" << QStringList{"a", "b"} << 2 << true;
        // Frame c is intact but lost as well: reading stops at the first bad frame, and the file
        // is cut there.
        QTest::newRow("byte flipped in middle frame") << "flipMiddle" << QStringList{"a"} << 1 << true;
        QTest::newRow("length below 8") << "shortLength" << QStringList{"a"} << 1 << true;
        QTest::newRow("length past the end") << "longLength" << QStringList{"a"} << 1 << true;
        QTest::newRow("three stray bytes at the end") << "tail3" << QStringList{"a", "b", "c"} << 3 << true;
        // From here to the nesting row, an extra frame with a correct checksum follows the three
        // good ones. The fault shows only when the value is decoded, and the file is still cut
        // back to 54 bytes.
        QTest::newRow("unknown type byte") << "type12" << QStringList{"a", "b", "c"} << 3 << true;
        QTest::newRow("text past its frame") << "longText" << QStringList{"a", "b", "c"} << 3 << true;
        QTest::newRow("malformed UTF-8") << "badUtf8" << QStringList{"a", "b", "c"} << 3 << true;
        QTest::newRow("int that is not a number") << "nanInt" << QStringList{"a", "b", "c"} << 3 << true;
        QTest::newRow("lists nested too deep") << "deep" << QStringList{"a", "b", "c"} << 3 << true;
        // Valid frames of kinds that the typed setters do not produce must survive an opening;
        // cutting them would lose data.
        QTest::newRow("mixed list and map kept")
            << "mixed" << QStringList{"a", "b", "c", "m", "p"} << 4 << false;
        QTest::newRow("integer key kept") << "intKey" << QStringList{"a", "b", "c"} << 4 << false;
    }
    void recovery() {
        QFETCH(QString, damage);
        QFETCH(QStringList, kept);
        QFETCH(int, framesKept);
        QFETCH(bool, recovered);
        QList<qint64> ends = writeThree();
        QByteArray bytes = readFile(dataPath());
        QByteArray extra;
        // In-place damage aims at frame b, at offset 21. Offset 7 within it is the value type
        // byte, so the length stays right and the checksum has to catch the flip. A length of 7 is
        // below the 8 bytes that length and checksum alone need; a length of 54 exceeds the 33
        // bytes left. The deep case nests 100 one-item lists, five bytes per level, around a final
        // type byte.
        if (damage == "cutLast")
            bytes.chop(1);
        else if (damage == "flipMiddle")
            bytes[ends[0] + 7] = char(bytes[ends[0] + 7] ^ 0x10);
        else if (damage == "shortLength")
            bytes.replace(ends[0], 4, le32(7));
        else if (damage == "longLength")
            bytes.replace(ends[0], 4, le32(quint32(bytes.size())));
        else if (damage == "tail3")
            extra = QByteArray("\x05\x00\x00", 3);
        else if (damage == "type12")
            extra = craftFrame("u", QByteArray("\x0c", 1));
        else if (damage == "longText")
            extra = craftFrame("u", QByteArray("\x04", 1) + le32(100) + "abc");
        else if (damage == "badUtf8")
            extra = craftFrame("u", QByteArray("\x04", 1) + le32(2) + "\xc3\x28");
        else if (damage == "nanInt")
            extra = craftFrame("u", QByteArray("\x01\x00\x00\x00\x00\x00\x00\xf8\x7f", 9));
        else if (damage == "deep")
            extra =
                craftFrame("u", QByteArray(100, '\0').replace('\0', QByteArray("\x0a\x01\x00\x00\x00", 5)) +
                                    QByteArray(1, '\0'));
        else if (damage == "mixed")
            extra = craftFrame("m", QByteArray("\x0a\x02\x00\x00\x00\x03\x01\x04", 8) + le32(1) + "z") +
                    craftFrame("p", QByteArray("\x0b\x01\x00\x00\x00\x04", 6) + le32(1) + "k" +
                                        QByteArray("\x02", 1) + QByteArray(8, '\0'));
        else if (damage == "intKey") {
            // Built by hand because craftFrame always writes a string key. Key type 0 is followed
            // by a four-byte integer, then a bool: 4 + 5 + 2 + 4 = 15 bytes.
            QByteArray f = le32(4 + 5 + 2 + 4) + QByteArray("\x00\x07\x00\x00\x00\x03\x01", 7);
            extra =
                f + le32(quint32(crc32(0L, reinterpret_cast<const Bytef*>(f.constData()), uInt(f.size()))));
        }
        bytes += extra;
        writeFile(dataPath(), bytes);
        // Makes ends[3] the size of the whole file, which is what framesKept 4 looks up below.
        ends << bytes.size();

        // Must exist before the opening, because the recovery message is logged during it.
        LogCapture log;
        open();
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), recovered ? 1 : 0);
        // Recovery shortens the file itself, not just the view in memory: two frames kept means 41
        // bytes on disk.
        QCOMPARE(QFileInfo(dataPath()).size(), ends[framesKept - 1]);
        for (const char* key : {"a", "b", "c", "m", "p"})
            QCOMPARE(HiveUtil::containsKey(QString::fromLatin1(key)),
                     kept.contains(QString::fromLatin1(key)));
        if (kept.contains("b"))
            QCOMPARE(HiveUtil::getInt(QStringLiteral("b")), 2);
        // Kinds the store never writes are kept but read as the default.
        QCOMPARE(HiveUtil::getStringList(QStringLiteral("m")), QStringList());
        QCOMPARE(HiveUtil::getString(QStringLiteral("a")), QStringLiteral("alpha"));
        // Writing goes on after the kept frames.
        QVERIFY(HiveUtil::setString(QStringLiteral("z"), QStringLiteral("after")));
        HiveUtil::close();
        open();
        QCOMPARE(HiveUtil::getString(QStringLiteral("z")), QStringLiteral("after"));
        // The capture spans both openings, so an unchanged count means the second one found
        // nothing to repair and the new frame landed right behind the kept ones.
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), recovered ? 1 : 0);
    }

    void everyTruncationRecoversWholeFrames() {
        const QList<qint64> ends = writeThree();
        const QByteArray full = readFile(dataPath());
        // Runs from an empty file to the complete one, both ends included, so cuts exactly on a
        // frame boundary are tried too.
        for (qint64 cut = 0; cut <= full.size(); ++cut) {
            writeFile(dataPath(), full.left(cut));
            open();
            int whole = 0;
            // A frame is whole when its exclusive end is at or before the cut. A cut at 40 keeps
            // one frame and 21 bytes; a cut at 41 keeps two.
            while (whole < ends.size() && ends[whole] <= cut)
                ++whole;
            QCOMPARE(HiveUtil::box()->liveCount(), whole);
            QCOMPARE(QFileInfo(dataPath()).size(), whole ? ends[whole - 1] : 0);
            // The next round rewrites the file, so the store must have let go of it.
            HiveUtil::close();
        }
    }

    void everyFlippedByteKeepsAPrefix() {
        const QList<qint64> ends = writeThree();
        const QByteArray full = readFile(dataPath());
        for (qint64 at = 0; at < full.size(); ++at) {
            QByteArray bytes = full;
            // One flipped bit is enough, as CRC-32 detects any single-bit error. Flips in the
            // length field are tried as well; those change how many bytes the frame claims.
            bytes[at] = char(bytes[at] ^ 0x01);
            writeFile(dataPath(), bytes);
            open();
            int before = 0; // frames wholly before the flipped byte
            // Here at is an offset, not a size: offset 20 is the last byte of frame a, so nothing
            // is kept, while offset 21 is the first byte of b, so a is kept.
            while (before < ends.size() && ends[before] <= at)
                ++before;
            QCOMPARE(HiveUtil::box()->liveCount(), before);
            QCOMPARE(QFileInfo(dataPath()).size(), before ? ends[before - 1] : 0);
            HiveUtil::close();
        }
    }

    void leftoverCompactionFile_data() {
        QTest::addColumn<bool>("dataFilePresent");
        QTest::newRow("only the compaction file") << false;
        QTest::newRow("both files") << true;
    }
    void leftoverCompactionFile() {
        QFETCH(bool, dataFilePresent);
        open();
        HiveUtil::setString(QStringLiteral("from"), QStringLiteral("compacted"));
        HiveUtil::close();
        // Renaming a closed data file gives a complete, valid compaction file. When it is the only
        // file, opening must move it back to the data file's name and keep its values.
        QVERIFY(QFile::rename(dataPath(), compactionPath()));
        if (dataFilePresent) {
            open();
            HiveUtil::setString(QStringLiteral("from"), QStringLiteral("data"));
            HiveUtil::close();
        }
        LogCapture log;
        open();
        QVERIFY(!QFileInfo::exists(compactionPath()));
        QCOMPARE(HiveUtil::getString(QStringLiteral("from")),
                 dataFilePresent ? QStringLiteral("data") : QStringLiteral("compacted"));
        QCOMPARE(log.count(QStringLiteral("Restoring compacted file.")), dataFilePresent ? 0 : 1);
    }

    void compaction_data() {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("overwrites");
        QTest::addColumn<int>("removals");
        QTest::addColumn<bool>("compacted");
        // Compaction needs more than 60 stale entries and a ratio of stale to live entries above a
        // bound of about 0.15. The rows sit on either side of each limit: 60 against 61 stale,
        // then 61 / 407 = 0.1499 against 61 / 406 = 0.1502.
        QTest::newRow("60 stale over one key") << 1 << 60 << 0 << false;
        QTest::newRow("61 stale over one key") << 1 << 61 << 0 << true;
        QTest::newRow("61 stale over 407 keys (ratio 0.1499)") << 407 << 61 << 0 << false;
        QTest::newRow("61 stale over 406 keys (ratio 0.1502)") << 406 << 61 << 0 << true;
        QTest::newRow("removals count as stale") << 70 << 0 << 61 << true;
        // No live entry is left here, so the ratio has a zero divisor; the file must still be
        // compacted, down to zero bytes.
        QTest::newRow("every key removed") << 61 << 0 << 61 << true;
    }
    void compaction() {
        QFETCH(int, keys);
        QFETCH(int, overwrites);
        QFETCH(int, removals);
        QFETCH(bool, compacted);
        open();
        const auto key = [](int i) { return QStringLiteral("key%1").arg(i); };
        QHash<QString, qint64> expected;
        for (int i = 0; i < keys; ++i) {
            QVERIFY(HiveUtil::setInt(key(i), i));
            expected[key(i)] = i;
        }
        for (int i = 0; i < overwrites; ++i) {
            // With one key every overwrite hits key0, which ends as 1060 after 61 of them. With
            // 406 or 407 keys, the first 61 keys are overwritten once each.
            QVERIFY(HiveUtil::setInt(key(i % keys), 1000 + i));
            expected[key(i % keys)] = 1000 + i;
        }
        for (int i = 0; i < removals; ++i) {
            QVERIFY(HiveUtil::remove(key(i)));
            expected.remove(key(i));
        }
        QCOMPARE(HiveUtil::box()->liveCount(), expected.size());
        // In the compacted rows the limit is crossed by the very last operation, so nothing stale
        // can gather afterwards and the count is exactly zero.
        QCOMPARE(HiveUtil::box()->staleCount(), compacted ? 0 : overwrites + removals);
        QVERIFY(!QFileInfo::exists(compactionPath()));

        // After a compaction the file holds one int frame per live key and nothing else.
        qint64 liveBytes = 0;
        // An int frame for key0 takes 4 + 2 + 4 + 9 + 4 = 23 bytes. Counting characters as bytes
        // is right only because these keys are ASCII.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            liveBytes += 4 + 2 + it.key().size() + 9 + 4;
        // Checks both directions: equal sizes when compacted, and different sizes when stale
        // frames should still be there.
        QCOMPARE(QFileInfo(dataPath()).size() == liveBytes, compacted);

        // Appends after a compaction land behind the copied frames.
        QVERIFY(HiveUtil::setString(QStringLiteral("after"), QStringLiteral("x")));
        HiveUtil::close();
        open();
        QCOMPARE(HiveUtil::box()->liveCount(), expected.size() + 1);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(HiveUtil::getInt(it.key()), it.value());
        QCOMPARE(HiveUtil::getString(QStringLiteral("after")), QStringLiteral("x"));
        // The count recomputed from the file must match the one kept while writing, or the next
        // compaction would come too early or too late.
        QCOMPARE(HiveUtil::box()->staleCount(), compacted ? 0 : overwrites + removals);
    }

    // A secret's replaced or removed value leaves the file at once (with every other stale frame: the
    // file is compacted). A file of a build that kept them is cleaned at its next opening.
    void secretsLeaveNoOldValue_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("login token") << "token";
        QTest::newRow("user record") << "user";
        QTest::newRow("app lock") << "gesturePassword";
    }
    void secretsLeaveNoOldValue() {
        QFETCH(QString, key);
        open();
        // An ordinary key with a stale frame of its own, to show that compacting for the secret
        // keeps the latest value of other keys.
        QVERIFY(HiveUtil::setString(QStringLiteral("theme"), QStringLiteral("theme-one")));
        QVERIFY(HiveUtil::setString(QStringLiteral("theme"), QStringLiteral("theme-two")));
        QVERIFY(HiveUtil::setString(key, QStringLiteral("secret-one")));
        QVERIFY(HiveUtil::setString(key, QStringLiteral("secret-two")));
        // Read before any close: the old value has to be gone as soon as the put returns, far
        // below the usual 60 stale entries.
        QByteArray file = readFile(dataPath());
        QVERIFY(!file.contains("secret-one"));
        QVERIFY(file.contains("secret-two"));
        QVERIFY(HiveUtil::remove(key));
        file = readFile(dataPath());
        QVERIFY(!file.contains("secret-two"));
        QCOMPARE(HiveUtil::getString(QStringLiteral("theme")), QStringLiteral("theme-two"));
        HiveUtil::close();

        // Written by a store that knows no secrets: both values stay, until the next opening.
        {
            // The block ends this box's life, and with it its lock, before HiveUtil opens the same
            // folder again.
            HiveBox plain(folder(), QStringLiteral("settings"));
            QCOMPARE(plain.open(), HiveBox::OpenStatus::opened);
            QVERIFY(plain.put(key, HiveValue::ofText(QStringLiteral("secret-three"))));
            QVERIFY(plain.put(key, HiveValue::ofText(QStringLiteral("secret-four"))));
        }
        QVERIFY(readFile(dataPath()).contains("secret-three"));
        open();
        file = readFile(dataPath());
        QVERIFY(!file.contains("secret-three"));
        // Cleaning at opening drops just the overridden frame; the current secret must stay
        // readable.
        QVERIFY(file.contains("secret-four"));
        QCOMPARE(HiveUtil::getString(key), QStringLiteral("secret-four"));
    }

    void compactionStopsAtUnexpectedEnd() {
        open();
        // 61 puts to one key leave 60 stale entries, one short of compaction, so the next put
        // triggers it.
        for (int i = 0; i < 61; ++i)
            HiveUtil::setInt(QStringLiteral("k"), i);
        const QByteArray before = readFile(dataPath());
        // A write that claims success but never reached the disk: the live frame is missing.
        HiveUtil::box()->setWriter([](QFile&, const QByteArray& frame) { return frame.size(); });
        LogCapture log;
        // The put succeeds because the writer reported the full size. It also starts the
        // compaction, which then looks for the newest frame beyond the real end of the file.
        QVERIFY(HiveUtil::setInt(QStringLiteral("k"), 99));
        QCOMPARE(log.count(QStringLiteral("Could not compact box: Unexpected EOF.")), 1);
        QVERIFY(!QFileInfo::exists(compactionPath()));
        QCOMPARE(readFile(dataPath()), before); // the old file stays in use
        // Memory holds 99 although the file still ends with 60: a failed compaction does not undo
        // the put.
        QCOMPARE(HiveUtil::getInt(QStringLiteral("k")), 99);
    }

    void failedWriteRestoresValue_data() {
        QTest::addColumn<bool>("removal");
        QTest::newRow("put") << false;
        QTest::newRow("remove") << true;
    }
    void failedWriteRestoresValue() {
        QFETCH(bool, removal);
        open();
        QVERIFY(HiveUtil::setString(QStringLiteral("token"), QStringLiteral("old")));
        const QByteArray good = readFile(dataPath());
        // The disk fills up half-way through the frame.
        HiveUtil::box()->setWriter([](QFile& file, const QByteArray& frame) {
            // Leaves 11 of 23 bytes behind for the put, then reports failure. The store has to
            // discard them, or later frames would sit behind a broken one and be lost at the next
            // opening.
            file.write(frame.left(frame.size() / 2));
            return qint64(-1);
        });
        LogCapture log;
        QVERIFY(removal ? !HiveUtil::remove(QStringLiteral("token"))
                        : !HiveUtil::setString(QStringLiteral("token"), QStringLiteral("new")));
        // The value in memory must go back to what the file holds, for a failed removal as much as
        // for a failed put.
        QCOMPARE(HiveUtil::getString(QStringLiteral("token")), QStringLiteral("old"));
        QVERIFY(!HiveUtil::lastError().isEmpty());
        QCOMPARE(log.count(QStringLiteral("token")), 1);

        // An empty writer brings back normal writing on the same open box, so a failed write must
        // not leave it unusable.
        HiveUtil::box()->setWriter({});
        QVERIFY(HiveUtil::setString(QStringLiteral("user"), QStringLiteral("{}")));
        const QByteArray after = readFile(dataPath());
        // The earlier frame is untouched. This alone would not reveal leftover half-frame bytes;
        // the silent reopening below does.
        QCOMPARE(after.left(good.size()), good);
        HiveUtil::close();
        LogCapture reopen;
        open();
        QCOMPARE(reopen.count(QStringLiteral("Recovering corrupted box.")), 0);
        QCOMPARE(HiveUtil::getString(QStringLiteral("token")), QStringLiteral("old"));
        QCOMPARE(HiveUtil::getString(QStringLiteral("user")), QStringLiteral("{}"));
        // The failed operation must not be counted as having made the old value stale.
        QCOMPARE(HiveUtil::box()->staleCount(), 0);
    }
};

QUILL_TEST_MAIN(TestHiveUtil)
#include "tst_hive_util.moc"
