/*
 * Checks that the service records (notices, FAQs, popups, tasks, versions, text corrections, fonts
 * and random names) survive being read from JSON and written again. The table test sends each row
 * through roundTrip, which picks the record by a type text, and compares the written text exactly,
 * so key order counts. The font tests go further, because a font is also turned into text and read
 * back: a complete one must return unchanged, and one lacking a value must refuse to be written
 * and name the field.
 */
#include "entity/corrected_fragment_entity.h"
#include "entity/dynamic_font_entity.h"
#include "entity/faq_entity.h"
#include "entity/notice_entity.h"
#include "entity/popup_entity.h"
#include "entity/random_name_entity.h"
#include "entity/task_entity.h"
#include "entity/version_upgrade_entity.h"
#include "support/test_env.h"

// The service records' JSON forms, and the font record, whose text is what the settings store
// keeps for every imported font.
class TestServiceEntity : public QObject {
    Q_OBJECT

    // Test JSON is written with ' for " to keep the tables readable.
    static QString quoted(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char('"')); }
    static Json parse(const QString& text) { return Json::parse(quoted(text).toStdString()); }

    // Reads the map as the named record and writes it again. A type text that matches no branch
    // falls through to the random name record; the \"name\" row relies on that, so a new record
    // needs its own branch here.
    static JsonResult roundTrip(const QString& type, const Json& map) {
        if (type == QStringLiteral("notice"))
            return NoticeEntity::fromJson(map).toJson();
        if (type == QStringLiteral("faq"))
            return FaqEntity::fromJson(map).toJson();
        if (type == QStringLiteral("popup"))
            return PopupEntity::fromJson(map).toJson();
        if (type == QStringLiteral("task"))
            return TaskEntity::fromJson(map).toJson();
        if (type == QStringLiteral("version"))
            return VersionUpgradeEntity::fromJson(map).toJson();
        if (type == QStringLiteral("fragment"))
            return CorrectedFragmentEntity::fromJson(map).toJson();
        if (type == QStringLiteral("font"))
            return DynamicFontEntity::fromJson(map).toJson();
        return RandomNameEntity::fromJson(map).toJson();
    }

private Q_SLOTS:
    // `input` is read and written back; the written text must equal `output`.
    void jsonForms_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // For records already in their written form: the golden text serves as both input and
        // expected output.
        const auto same = [](const char* name, const char* type, const char* golden) {
            QTest::newRow(name) << type << golden << golden;
        };
        same("notice", "notice",
             "{'id':5,'title':'活动','url':'https://e.test/n','imgUrl':'/img/n.png','endAt':'2030-01-01 "
             "00:00:00',"
             "'createdAt':'2024-01-01 00:00:00','updatedAt':null}");
        same("faq", "faq",
             "{'id':1,'title':'q','content':'a','faqType':'2','sort':3,'createdAt':null,'updatedAt':null}");
        // The keys of this record are written alphabetically, unlike the others, which start with
        // their id or name, so the expected text must not be reordered to match them.
        same("popup in its alphabetical order", "popup",
             "{'content':'c','createdAt':null,'endAt':'e','id':9,'startAt':'s','status':'1','title':'t',"
             "'updatedAt':null,'url':''}");
        same("task", "task",
             "{'taskName':'签到','taskType':'1','routeName':null,'awardGold':10,'currentCount':0,'count':1}");
        same("version", "version",
             "{'id':2,'clientType':4,'version':'1.2.3','downloadUrl':'https://e.test/d','upgradeType':3,"
             "'upgradePoint':'修复','createdAt':null,'updatedAt':null}");
        same("fragment", "fragment", "{'beginPos':3,'endPos':5,'oriFrag':'在','correctFrag':'再'}");
        same("font", "font", "{'fontName':'霞鹜文楷','fontFamily':'LXGWWenKai','type':0,'path':''}");
        same("random name", "name",
             "{'id':17,'type':'中文','location':'','category':'男','condition':'','content':'青'}");
        // Numbers are normalised on reading: '10' becomes 10, and the real 2.0 becomes the integer
        // 2, not 2.0. The absent texts become null.
        QTest::newRow("task counts as text")
            << "task"
            << "{'taskName':'t','awardGold':'10','currentCount':'2','count':2.0}"
            << "{'taskName':'t','taskType':null,'routeName':null,'awardGold':10,"
               "'currentCount':2,'count':2}";
        // This record has no nulls: a missing position becomes 0 and a missing fragment the empty
        // text, where the task above writes null.
        QTest::newRow("fragment defaults") << "fragment"
                                           << "{'endPos':'4'}"
                                           << "{'beginPos':0,'endPos':4,'oriFrag':'','correctFrag':''}";
    }
    void jsonForms() {
        QFETCH(QString, type);
        QFETCH(QString, input);
        QFETCH(QString, output);
        const JsonResult out = roundTrip(type, parse(input));
        // Writing can fail, as the font tests below show, so the result is checked before its json
        // is used.
        QVERIFY(out.ok());
        QCOMPARE(QString::fromStdString(out.json.dump()), quoted(output));
    }

    // Follows an imported font through text and back. The second text must equal the first, so
    // repeated saving cannot alter the record.
    void importedFontTextRoundTrip() {
        DynamicFontEntity font;
        font.fontName = QStringLiteral("My Font");
        font.fontFamily = QStringLiteral("f_1700000000000");
        font.type = DynamicFontEntity::importedFont;
        font.path = QStringLiteral("fonts/my.ttf");
        const std::optional<QString> text = font.toString();
        QVERIFY(text.has_value());
        QCOMPARE(
            *text,
            quoted("{'fontName':'My Font','fontFamily':'f_1700000000000','type':2,'path':'fonts/my.ttf'}"));

        // The text already has real double quotes, so it is parsed directly and not through the
        // helper, which would also change any apostrophe in a font name.
        const DynamicFontEntity back = DynamicFontEntity::fromJson(Json::parse(text->toStdString()));
        QCOMPARE(back.fontName.value(), font.fontName.value());
        QCOMPARE(back.fontFamily.value(), font.fontFamily.value());
        QCOMPARE(back.type.value(), 2);
        QCOMPARE(back.path.value(), font.path.value());
        QCOMPARE(back.toString(), text);
    }

    // A stored font text that lost a key reads, but cannot be written back.
    void fontWithoutAKeyCannotBeWritten_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no path") << "{'fontName':'n','fontFamily':'f','type':2}"
                                 << "path";
        // A value that cannot be read as a number counts as missing: 'x' leaves type unset, and
        // the write then fails on type. The null family below is treated alike.
        QTest::newRow("type not a number") << "{'fontName':'n','fontFamily':'f','type':'x','path':''}"
                                           << "type";
        QTest::newRow("null family") << "{'fontName':'n','fontFamily':null,'type':0,'path':''}"
                                     << "fontFamily";
    }
    void fontWithoutAKeyCannotBeWritten() {
        QFETCH(QString, stored);
        QFETCH(QString, missing);
        const DynamicFontEntity font = DynamicFontEntity::fromJson(parse(stored));
        QVERIFY(!font.toString().has_value());
        // toString only tells that writing failed; toJson carries the error that names the field.
        QCOMPARE(font.toJson().error->field, missing);
    }

    void versionTextIsItsJson() {
        const VersionUpgradeEntity version =
            VersionUpgradeEntity::fromJson(parse("{'version':'2.0.1','upgradeType':'1'}"));
        // Unlike the font, this record can be written with values missing: they appear as null.
        // The text '1' for upgradeType comes out as the number 1.
        QCOMPARE(version.toString(),
                 quoted("{'id':null,'clientType':null,'version':'2.0.1','downloadUrl':null,'upgradeType':1,"
                        "'upgradePoint':null,'createdAt':null,'updatedAt':null}"));
    }
};

QUILL_TEST_MAIN(TestServiceEntity)
#include "tst_service_entity.moc"
