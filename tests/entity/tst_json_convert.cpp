/*
 * Feeds short JSON texts through the lenient conversions and checks what comes back, first for
 * single values and then for whole records. Qt Test runs each `_data` table before the test it
 * belongs to, and that test then runs once per row. Results are compared as dumped JSON text, so a
 * missing value and a number's exact form both show. The later tests look records up by type name
 * and check which failures are logged and which stay silent. Each test that looks at the log
 * creates its own capture before converting anything.
 */
#include "entity/chapter_entity.h"
#include "entity/json_convert.h"
#include "entity/trash_entity.h"
#include "support/log_capture.h"
#include "support/test_env.h"

// The lenient conversions every record reader relies on, and the registry that reads records by
// type name.
class TestJsonConvert : public QObject {
    Q_OBJECT

    // Test JSON is written with ' for " to keep the tables readable.
    static Json parse(QString text) {
        // Every ' is replaced, so a test text cannot contain a literal apostrophe. The text is
        // taken by value because replace() edits it in place.
        return Json::parse(text.replace(QLatin1Char('\''), QLatin1Char('"')).toStdString());
    }
    // Expected texts get the same swap so that they match dump(), which writes compact JSON: write
    // [1,2], not [1, 2].
    static QString quoted(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char('"')); }

private Q_SLOTS:
    // kind: the field type converted to; input and expected are JSON texts ("null" = nothing).
    void conversion_data() {
        // The column names and types must match the QFETCH lines in conversion(), and their order
        // must match the << chain in the row helper.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("logLines");

        const auto row = [](const char* name, const char* kind, const char* input, const char* expected,
                            int logLines = 0) {
            QTest::newRow(name) << kind << input << expected << logLines;
        };
        row("int from int", "int", "12", "12");
        row("int from numeric text", "int", "'12'", "12");
        row("int from whole real", "int", "12.0", "12");
        // Text that is not a whole number is still read as a real and cut toward zero, so '12.7'
        // gives 12 and '-12.9' gives -12, not -13.
        row("int from real text", "int", "'12.7'", "12");
        row("int from real truncates", "int", "12.9", "12");
        row("int from negative real", "int", "-3.9", "-3");
        row("int from negative real text", "int", "'-12.9'", "-12");
        row("int from padded text", "int", "' 7 '", "7");
        row("int from signed text", "int", "'+7'", "7");
        // Both ends of the signed 64-bit range must survive exactly. A detour through double would
        // break this row, since 9223372036854775807 rounds to 9223372036854775808 there.
        row("int from largest", "int", "9223372036854775807", "9223372036854775807");
        row("int from smallest", "int", "-9223372036854775808", "-9223372036854775808");
        // Input of the wrong kind gives nothing and logs nothing. The log is kept for input that
        // is numeric but cannot be held, as in the rows that end in 1.
        row("int from word", "int", "'abc'", "null");
        row("int from empty text", "int", "''", "null");
        row("int from bool", "int", "true", "null");
        row("int from list", "int", "[1]", "null");
        row("int from map", "int", "{'a':1}", "null");
        row("int from null", "int", "null", "null");
        row("int from NaN text", "int", "'NaN'", "null", 1);
        row("int from Infinity text", "int", "'-Infinity'", "null", 1);
        // This is 2^64 - 1, which JSON parsing accepts as an unsigned number but which is above
        // the signed maximum.
        row("int from too large unsigned", "int", "18446744073709551615", "null", 1);
        row("int from too many digits", "int", "'99999999999999999999'", "null", 1);
        row("int from huge real", "int", "1e300", "null", 1);
        // Quoted on purpose: 1e400 is beyond double, so as a bare number it would already fail in
        // the JSON parser and never reach the conversion.
        row("int from overflowing text", "int", "'1e400'", "null", 1);

        // Only true, 1, '1' and 'true' count as true. Other values give false rather than nothing,
        // even the real 1.0 and 'TRUE'; just null gives nothing.
        row("bool from true", "bool", "true", "true");
        row("bool from false", "bool", "false", "false");
        row("bool from 1", "bool", "1", "true");
        row("bool from text 1", "bool", "'1'", "true");
        row("bool from text true", "bool", "'true'", "true");
        row("bool from 0", "bool", "0", "false");
        row("bool from 2", "bool", "2", "false");
        row("bool from text 0", "bool", "'0'", "false");
        row("bool from yes", "bool", "'yes'", "false");
        row("bool from TRUE", "bool", "'TRUE'", "false");
        row("bool from True", "bool", "'True'", "false");
        row("bool from real 1.0", "bool", "1.0", "false");
        row("bool from null", "bool", "null", "null");

        row("text from int", "text", "5", "'5'");
        row("text from negative int", "text", "-3", "'-3'");
        // Text keeps the JSON spelling of the number, so 12.0 stays '12.0' although the int
        // conversion turns it into 12.
        row("text from whole real", "text", "12.0", "'12.0'");
        row("text from real", "text", "12.7", "'12.7'");
        row("text from bool", "text", "false", "'false'");
        row("text from text", "text", "'青简'", "'青简'");
        row("text from list", "text", "[1,2]", "'[1,2]'");
        row("text from null", "text", "null", "null");
    }
    void conversion() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(int, logLines);

        LogCapture log;
        const Json value = parse(input);
        // A default Json is null and dumps as "null", so a conversion that gives nothing matches
        // the "null" rows without a separate branch.
        Json result;
        if (kind == QStringLiteral("int")) {
            if (auto v = jsonConvert().convert<qint64>(value))
                result = std::int64_t(*v);
        } else if (kind == QStringLiteral("bool")) {
            if (auto v = jsonConvert().convert<bool>(value))
                result = *v;
        } else {
            if (auto v = jsonConvert().convert<QString>(value))
                result = v->toStdString();
        }
        QCOMPARE(QString::fromStdString(result.dump()), quoted(expected));
        // The first count takes in conversion messages for any type. The check after it shows that
        // they all name int, the only kind with logging rows.
        QCOMPARE(log.count(QStringLiteral("asT<")), logLines);
        if (logLines > 0)
            QCOMPARE(log.count(QStringLiteral("asT<int> ")), logLines);
    }

    // Per kind of field (defaulted, required, nullable), what a reader keeps and the writer gives
    // back. `input` "absent" leaves the key out; `written` is the JSON text the writer puts under
    // the key.
    void fieldKinds_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");

        const auto row = [](const char* name, const char* record, const char* key, const char* input,
                            const char* written) {
            QTest::newRow(name) << record << key << input << written;
        };
        // A defaulted field falls back to its default for any unusable input, and the writer then
        // puts out that default: 0 here, '' for volumeId.
        row("defaulted absent", "chapter", "wordCount", "absent", "0");
        row("defaulted null", "chapter", "wordCount", "null", "0");
        row("defaulted wrong type", "chapter", "wordCount", "{'n':1}", "0");
        row("defaulted word", "chapter", "wordCount", "'many'", "0");
        row("defaulted numeric text", "chapter", "wordCount", "'7'", "7");
        row("defaulted 1", "chapter", "wordCount", "1", "1");
        row("defaulted 1.0", "chapter", "wordCount", "1.0", "1");
        row("defaulted out of range", "chapter", "wordCount", "1e30", "0");
        row("defaulted text field from int", "chapter", "volumeId", "42", "'42'");
        row("defaulted text field null", "chapter", "volumeId", "null", "''");
        // A required field has no fallback. It stays unset and is written as null, while an empty
        // text counts as given.
        row("required absent", "chapter", "id", "absent", "null");
        row("required null", "chapter", "id", "null", "null");
        row("required from int", "chapter", "id", "5", "'5'");
        row("required empty text is given", "chapter", "id", "''", "''");
        row("nullable absent", "trash", "usn", "absent", "null");
        row("nullable null", "trash", "usn", "null", "null");
        row("nullable word", "trash", "usn", "'x'", "null");
        row("nullable numeric text", "trash", "usn", "'5'", "5");
        row("nullable real", "trash", "usn", "2.5", "2");
        // -1e19 lies below the 64-bit minimum of about -9.22e18, so the field becomes null instead
        // of being clamped.
        row("nullable out of range", "trash", "usn", "'-1e19'", "null");
        row("nullable text from int", "trash", "dataType", "0", "'0'");
    }
    void fieldKinds() {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QString, input);
        QFETCH(QString, written);

        LogCapture log;
        Json map = Json::object();
        // A missing key and a key holding null are separate cases, so "absent" must not reach
        // parse(), where it would not be valid JSON.
        if (input != QStringLiteral("absent"))
            map[key.toStdString()] = parse(input);
        const JsonResult out = record == QStringLiteral("chapter") ? ChapterEntity::fromJson(map).toJson()
                                                                   : TrashEntity::fromJson(map).toJson();
        // at() needs the key to exist, so the writer has to put out unset fields as null rather
        // than leave them out.
        QCOMPARE(QString::fromStdString(out.json.at(key.toStdString()).dump()), quoted(written));
        // The chapter misses its other required fields too; the first one reported is id when
        // id was not given.
        if (key == QStringLiteral("id"))
            QCOMPARE(out.error->field == QStringLiteral("id"), written == QStringLiteral("null"));
    }

    void readerIgnoresNonMapsAndUnknownKeys() {
        // The first four texts are not maps and still give a record with defaults. The last is a
        // map without an id.
        for (const char* text : {"null", "[]", "'text'", "7", "{'other':1,'title':'t'}"}) {
            const ChapterEntity chapter = ChapterEntity::fromJson(parse(QString::fromLatin1(text)));
            QCOMPARE(chapter.wordCount, 0);
            QVERIFY(!chapter.id.isSet());
        }
        QCOMPARE(ChapterEntity::fromJson(parse("{'other':1,'title':'t'}")).title.value(),
                 QStringLiteral("t"));
    }

    void registryReadsByTypeName() {
        const JsonConvertClassCollection& registry = jsonConvert().convertFuncMap();
        // The comparison with keys() includes order, so a newly registered reader needs its name
        // added here at the same position.
        const QStringList names{
            QStringLiteral("BookEntity"),         QStringLiteral("ChapterEntity"),
            QStringLiteral("GroupEntity"),        QStringLiteral("HistoryEntity"),
            QStringLiteral("StatisticEntity"),    QStringLiteral("TrashEntity"),
            QStringLiteral("VolumeEntity"),       QStringLiteral("CorrectedFragmentEntity"),
            QStringLiteral("DynamicFontEntity"),  QStringLiteral("FaqEntity"),
            QStringLiteral("NoticeEntity"),       QStringLiteral("PopupEntity"),
            QStringLiteral("RandomNameEntity"),   QStringLiteral("CodeWordRankEntity"),
            QStringLiteral("RoomEntity"),         QStringLiteral("RoomMessageEntity"),
            QStringLiteral("RoomPkRecordEntity"), QStringLiteral("RoomUserEntity"),
            QStringLiteral("TaskEntity"),         QStringLiteral("DeviceEntity"),
            QStringLiteral("StorageEntity"),      QStringLiteral("UserEntity"),
            QStringLiteral("VipLevelEntity"),     QStringLiteral("VersionUpgradeEntity")};
        QCOMPARE(registry.keys(), names);
        // Every registered reader yields its own record type.
        for (const QString& name : names) {
            // The map is empty, so no reader may depend on a key being present in order to return
            // a record.
            const std::any record = registry[name](Json::object());
            QVERIFY2(record.has_value(), qPrintable(name));
        }
        QVERIFY(registry.containsKey(QStringLiteral("ChapterEntity")));
        QVERIFY(!registry.containsKey(QStringLiteral("chapterentity")));
        // Looking up an unknown name gives an empty entry that tests false, so a caller can check
        // it before calling.
        QVERIFY(!registry[QStringLiteral("Nope")]);

        const auto chapter = jsonConvert().convert<ChapterEntity>(parse("{'id':'c1','wordCount':'3'}"));
        QVERIFY(chapter.has_value());
        QCOMPARE(chapter->id.value(), QStringLiteral("c1"));
        QCOMPARE(chapter->wordCount, 3);
    }

    void registryFailuresAreLoggedAndNull() {
        LogCapture log;
        // Unlike ChapterEntity::fromJson, which turns a text or number into a default record,
        // convert() gives nothing for them and logs one line each.
        QVERIFY(!jsonConvert().convert<ChapterEntity>(parse("'c1'")));
        QVERIFY(!jsonConvert().convert<ChapterEntity>(parse("12")));
        QCOMPARE(log.count(QStringLiteral("asT<ChapterEntity> ")), 2);

        // Cleared so that the two lines above do not count. Null means no value, not a failure,
        // and must leave the log empty.
        log.clear();
        QVERIFY(!jsonConvert().convert<ChapterEntity>(parse("null")));
        QCOMPARE(log.lines().size(), 0);

        // The whole log is compared, so an unknown name must produce exactly this one line, with
        // the name in it twice.
        QVERIFY(!jsonConvert().convertByName(QStringLiteral("Foo"), parse("{}")));
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("asT<Foo> Foo unimplemented,you can try running the app again")});
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// here, after the class.
QUILL_TEST_MAIN(TestJsonConvert)
#include "tst_json_convert.moc"
