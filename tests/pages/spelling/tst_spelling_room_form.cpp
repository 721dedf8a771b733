/*
 * Tests the data behind the create and settings forms of a room as a plain value, with no dialog
 * and no server. A form comes from forCreate() or forUpdate(), its text fields are overwritten,
 * and then check(), the request body or a hint is compared with the expected text. The present
 * time and the choice of the opening phrase are passed in, which makes the results repeatable.
 * Separately, filter() is tested as the step that limits what can be typed, before check() judges
 * the ranges.
 */
#include "pages/spelling/logics/spelling_room_form.h"
#include "support/test_env.h"

#include <QDateTime>

using Field = SpellingRoomForm::Field;

// QTest columns and QFETCH need these types known to Qt's meta-type system. The macro has to stand
// outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(RoomEntity)
Q_DECLARE_METATYPE(SpellingRoomForm::Field)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A create form that passes every check; each row changes what it tests.
SpellingRoomForm validCreate() {
    // The picker returns 0 each time, so every run gets the same phrase. forCreate() fills in the
    // name and remark but leaves the target empty; 1000 words is the lowest target allowed in its
    // starting mode 1.
    SpellingRoomForm form = SpellingRoomForm::forCreate(QStringLiteral("甲"), [](int) { return 0; });
    form.target = QStringLiteral("1000");
    form.maxUserCount = QStringLiteral("10");
    return form;
}

// The target suits the mode, 3000 words or 60 minutes, so a settings form made from this room
// passes until a row changes something. createdAt is optional so that a record without it can be
// tested.
RoomEntity room(const QString& mode, std::optional<QString> createdAt) {
    RoomEntity r;
    r.id = 7;
    r.mode = mode;
    r.target = mode == QLatin1String("1") ? 3000 : 60;
    r.name = QStringLiteral("乙的房间");
    r.remark = QStringLiteral("妙笔生花");
    r.createdAt = std::move(createdAt);
    return r;
}

// A fixed noon in local time. minutesBefore() writes local time too, so the results do not depend
// on the machine's time zone.
const qint64 now = QDateTime(QDate(2026, 3, 1), QTime(12, 0)).toMSecsSinceEpoch();

// Takes fractions: 20.9 minutes are 1,254,000 ms, which gives 11:39:06. The format keeps whole
// seconds only.
QString minutesBefore(double minutes) {
    return QDateTime::fromMSecsSinceEpoch(now - qint64(minutes * 60'000))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

// The two room forms: their checks in order, the bodies they send, what they start with and
// what their fields keep of an edit.
class TestSpellingRoomForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // All fields are text, as typed. Each range is tried at its limits and just outside them,
    // starting from values that pass, so a message can come only from the field that the row
    // changes.
    void createChecks_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("maxUserCount");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("autoStart");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // "" passes

        const QString target = QStringLiteral("拼字目标1000-20000字");
        const QString minutes = QStringLiteral("拼字目标30-1440分钟");
        const QString size = QStringLiteral("最大人数2-100人");
        const QString autoStart = QStringLiteral("自动开始5-60分钟");
        QTest::newRow("valid") << 1 << "1000"
                               << "10"
                               << "n"
                               << ""
                               << ""
                               << "";
        QTest::newRow("words 999") << 1 << "999"
                                   << "10"
                                   << "n"
                                   << ""
                                   << "" << target;
        // The upper limit itself is allowed; 20001 in the next row is not.
        QTest::newRow("words 20000") << 1 << "20000"
                                     << "10"
                                     << "n"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("words 20001") << 1 << "20001"
                                     << "10"
                                     << "n"
                                     << ""
                                     << "" << target;
        // In mode 2 the same field holds minutes, with limits and a message of its own.
        QTest::newRow("minutes 29") << 2 << "29"
                                    << "10"
                                    << "n"
                                    << ""
                                    << "" << minutes;
        QTest::newRow("minutes 30") << 2 << "30"
                                    << "10"
                                    << "n"
                                    << ""
                                    << ""
                                    << "";
        // 1440 minutes are a full day.
        QTest::newRow("minutes 1440") << 2 << "1440"
                                      << "10"
                                      << "n"
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("minutes 1441") << 2 << "1441"
                                      << "10"
                                      << "n"
                                      << ""
                                      << "" << minutes;
        // 500 would do as minutes, but mode 1 reads it as words and it falls short of 1000.
        QTest::newRow("minutes in word mode") << 1 << "500"
                                              << "10"
                                              << "n"
                                              << ""
                                              << "" << target;
        QTest::newRow("size 1") << 1 << "1000"
                                << "1"
                                << "n"
                                << ""
                                << "" << size;
        QTest::newRow("size 2") << 1 << "1000"
                                << "2"
                                << "n"
                                << ""
                                << ""
                                << "";
        QTest::newRow("size 100") << 1 << "1000"
                                  << "100"
                                  << "n"
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("size 101") << 1 << "1000"
                                  << "101"
                                  << "n"
                                  << ""
                                  << "" << size;
        QTest::newRow("auto 4") << 1 << "1000"
                                << "10"
                                << "n"
                                << "4"
                                << "" << autoStart;
        // The automatic start is optional, as the empty rows show, but once given it must lie from
        // 5 to 60, both included.
        QTest::newRow("auto 5") << 1 << "1000"
                                << "10"
                                << "n"
                                << "5"
                                << ""
                                << "";
        QTest::newRow("auto 60") << 1 << "1000"
                                 << "10"
                                 << "n"
                                 << "60"
                                 << ""
                                 << "";
        QTest::newRow("auto 61") << 1 << "1000"
                                 << "10"
                                 << "n"
                                 << "61"
                                 << "" << autoStart;
        // The length is exact: five digits are refused and six pass, while an empty password means
        // a room without one.
        QTest::newRow("password 5 digits") << 1 << "1000"
                                           << "10"
                                           << "n"
                                           << ""
                                           << "12345"
                                           << "房间密码为6位数字";
        QTest::newRow("password 6 digits") << 1 << "1000"
                                           << "10"
                                           << "n"
                                           << ""
                                           << "123456"
                                           << "";
        // U+3000 is the full-width space. A name made only of it counts as empty.
        QTest::newRow("blank name") << 1 << "1000"
                                    << "10"
                                    << "\u3000"
                                    << ""
                                    << ""
                                    << "房间名称不能为空";
        // Only the first fault is told.
        QTest::newRow("no target, no name") << 1 << ""
                                            << "10"
                                            << ""
                                            << ""
                                            << ""
                                            << "请输入拼字目标";
        QTest::newRow("no size, no name") << 1 << "1000"
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "请输入最大人数";
        // Every field but the name is wrong here, and only the target is reported. The next rows
        // put the faults right one at a time, which pins the order target, size, automatic start,
        // password.
        QTest::newRow("target before size") << 1 << "999"
                                            << "101"
                                            << "n"
                                            << "61"
                                            << "1" << target;
        // The target is right now, so the size is the first fault.
        QTest::newRow("size before auto") << 1 << "1000"
                                          << "101"
                                          << "n"
                                          << "61"
                                          << "1" << size;
        // With the size right as well, the automatic start is told before the password.
        QTest::newRow("auto before password") << 1 << "1000"
                                              << "10"
                                              << "n"
                                              << "61"
                                              << "1" << autoStart;
    }
    void createChecks() {
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(QString, maxUserCount);
        QFETCH(QString, name);
        QFETCH(QString, autoStart);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Every field that a row gives is overwritten; only the prefilled remark stays.
        SpellingRoomForm form = validCreate();
        form.mode = mode;
        form.target = target;
        form.maxUserCount = maxUserCount;
        form.name = name;
        form.autoStart = autoStart;
        form.password = password;
        // check() returns nothing for a form that passes, and value_or() turns that into the empty
        // message of the rows.
        QCOMPARE(form.check().value_or(QString()), message);
    }

    void createBodies_data() {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("autoStart");
        QTest::addColumn<QString>("body");
        // The size, target and automatic start are typed as text but leave as JSON numbers, while
        // the password stays a string, which keeps any leading zeros.
        QTest::newRow("all keys")
            << "妙笔生花"
            << "123456"
            << "15"
            << R"({"name":"甲的房间","remark":"妙笔生花","maxUserCount":10,"mode":2,"target":60,"deviceUuid":"dev","password":"123456","autoStart":15})";
        // Optional keys are left out when empty; a cleared remark is still sent.
        QTest::newRow("optional keys empty")
            << ""
            << ""
            << ""
            << R"({"name":"甲的房间","remark":"","maxUserCount":10,"mode":2,"target":60,"deviceUuid":"dev"})";
    }
    void createBodies() {
        QFETCH(QString, remark);
        QFETCH(QString, password);
        QFETCH(QString, autoStart);
        QFETCH(QString, body);
        SpellingRoomForm form = validCreate();
        form.mode = 2;
        form.target = QStringLiteral("60");
        form.remark = remark;
        form.password = password;
        form.autoStart = autoStart;
        // The body is built from a form that passes its checks, as it would be when sent, because
        // the numbers in it come from typed text.
        QVERIFY(!form.check());
        // Compared as text, so the order of the keys counts as well.
        QCOMPARE(QString::fromStdString(form.createBody(QStringLiteral("dev")).dump()), body);
    }

    void createStartsWithNickAndPhrase() {
        // The picker is given the number of phrases and returns an index, so count - 1 asks for
        // the last phrase and shows that the valid range is 0 to count - 1.
        const SpellingRoomForm form =
            SpellingRoomForm::forCreate(QStringLiteral("甲"), [](int count) { return count - 1; });
        QCOMPARE(form.name, QStringLiteral("甲的房间"));
        QCOMPARE(form.remark, QStringLiteral("任尔东西南北风"));
        QCOMPARE(form.mode, 1);
        QVERIFY(form.target.isEmpty() && form.password.isEmpty() && form.autoStart.isEmpty());
        // Without a nick the name is just the suffix; it is not replaced by some other default.
        QCOMPARE(SpellingRoomForm::forCreate(QString()).name, QStringLiteral("的房间"));
        // No picker is given here, so which phrase comes is left open and only its place in the
        // list is checked.
        QVERIFY(SpellingRoomForm::remarkPhrases().contains(SpellingRoomForm::forCreate(QString()).remark));
    }

    // The automatic start of the settings form may reach at most the minutes left of the
    // room's first hour.
    void updateBound_data() {
        QTest::addColumn<std::optional<QString>>("createdAt");
        QTest::addColumn<int>("bound");
        // The bound is 60 less the whole minutes since creation: 60 - 20 = 40.
        QTest::newRow("20 minutes") << std::optional<QString>(minutesBefore(20)) << 40;
        // Cutting 20.9 to 20 leaves 40; rounding it to 21 would leave 39.
        QTest::newRow("20.9 minutes cut to 20") << std::optional<QString>(minutesBefore(20.9)) << 40;
        // Lower than the least allowed start of 5, so no value fits any more; updateChecks() shows
        // what the form does then.
        QTest::newRow("58 minutes") << std::optional<QString>(minutesBefore(58)) << 2;
        // 60 - 75 = -15: the bound is not raised to 0.
        QTest::newRow("older than an hour") << std::optional<QString>(minutesBefore(75)) << -15;
        // A creation time that cannot be parsed counts like a missing one and leaves the full
        // hour.
        QTest::newRow("unreadable") << std::optional<QString>(QStringLiteral("gestern")) << 60;
        QTest::newRow("absent") << std::optional<QString>() << 60;
    }
    void updateBound() {
        QFETCH(std::optional<QString>, createdAt);
        QFETCH(int, bound);
        const SpellingRoomForm form = SpellingRoomForm::forUpdate(room(QStringLiteral("1"), createdAt), now);
        QCOMPARE(form.autoStartBound, bound);
        // The hint carries the same bound that check() applies, so the user sees the limit before
        // running into it.
        QCOMPARE(form.autoStartHint(), QStringLiteral("5-%1分钟后(可选)").arg(bound));
    }

    void updateChecks_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("autoStart");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sendsAutoStart");
        // A room 20 minutes old has a bound of 40, and the bound itself is allowed.
        QTest::newRow("40 of 40") << "1" << 20.0 << "3000"
                                  << "40"
                                  << "" << true;
        // One over the bound, and the message names 40 and not the fixed 60 of the create form.
        QTest::newRow("41 of 40") << "1" << 20.0 << "3000"
                                  << "41"
                                  << "自动开始5-40分钟" << false;
        // At 58 minutes the range is 5 to 2, so every entry is refused, even the usual minimum of
        // 5.
        QTest::newRow("5 of 2") << "1" << 58.0 << "3000"
                                << "5"
                                << "自动开始5-2分钟" << false;
        // An empty field skips that check, so an old room can still be saved; the body then has no
        // autoStart key.
        QTest::newRow("empty of 2") << "1" << 58.0 << "3000"
                                    << ""
                                    << "" << false;
        // The target keeps the limits of the room's own mode, here words, just as in the create
        // form.
        QTest::newRow("words 999") << "1" << 1.0 << "999"
                                   << ""
                                   << "拼字目标1000-20000字" << false;
        QTest::newRow("minutes 20") << "2" << 1.0 << "20"
                                    << ""
                                    << "拼字目标30-1440分钟" << false;
        QTest::newRow("no target") << "2" << 1.0 << ""
                                   << ""
                                   << "请输入拼字目标" << false;
    }
    void updateChecks() {
        QFETCH(QString, mode);
        QFETCH(double, age);
        QFETCH(QString, target);
        QFETCH(QString, autoStart);
        QFETCH(QString, message);
        QFETCH(bool, sendsAutoStart);
        // The age is turned into a creation time and measured against the same fixed now, so the
        // bound is exact.
        SpellingRoomForm form = SpellingRoomForm::forUpdate(room(mode, minutesBefore(age)), now);
        form.target = target;
        form.autoStart = autoStart;
        QCOMPARE(form.check().value_or(QString()), message);
        // Only a form that passes is turned into a body, so sendsAutoStart has no effect in the
        // rows that expect a message.
        if (message.isEmpty())
            QCOMPARE(form.updateBody(7, QStringLiteral("dev")).contains("autoStart"), sendsAutoStart);
    }

    void updatePrefill_data() {
        QTest::addColumn<RoomEntity>("room");
        QTest::addColumn<QStringList>("texts"); // target, name, remark, password, autoStart
        QTest::addColumn<QString>("targetHint");
        // Every optional field is set, so each text can be traced to its source in the record.
        RoomEntity full = room(QStringLiteral("1"), minutesBefore(10));
        full.password = QStringLiteral("246810");
        full.autoStart = 15;
        QTest::newRow("all set") << full << QStringList{"3000", "乙的房间", "妙笔生花", "246810", "15"}
                                 << "1000-20000字";
        // An automatic start of 0 is shown as an empty field, the same as none; a "0" in it would
        // fail the minimum of 5.
        RoomEntity zero = room(QStringLiteral("2"), minutesBefore(10));
        zero.autoStart = 0;
        QTest::newRow("auto start 0, no password")
            << zero << QStringList{"60", "乙的房间", "妙笔生花", "", ""} << "30-1440分钟";
        // A record with nothing set still gives a form: the target becomes "0", and without a mode
        // the hint is the one for minutes.
        QTest::newRow("nothing set") << RoomEntity{} << QStringList{"0", "", "", "", ""} << "30-1440分钟";
    }
    void updatePrefill() {
        QFETCH(RoomEntity, room);
        QFETCH(QStringList, texts);
        QFETCH(QString, targetHint);
        const SpellingRoomForm form = SpellingRoomForm::forUpdate(room, now);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE((QStringList{form.target, form.name, form.remark, form.password, form.autoStart}), texts);
        QCOMPARE(form.targetHint(), targetHint);
        // The settings form does not ask for the size, and accordingly its body has no
        // maxUserCount.
        QVERIFY(!form.asksMaxUserCount);
    }

    void updateBodies() {
        // Twenty minutes old, so the bound is 40 and the automatic start of 30 fits.
        RoomEntity r = room(QStringLiteral("1"), minutesBefore(20));
        r.password = QStringLiteral("135790");
        r.autoStart = 30;
        SpellingRoomForm form = SpellingRoomForm::forUpdate(r, now);
        // The room's id and the device are passed in and do not come from the fields. Neither mode
        // nor size is sent, so an update cannot change them.
        QCOMPARE(
            QString::fromStdString(form.updateBody(7, QStringLiteral("dev")).dump()),
            QStringLiteral(
                R"({"roomId":7,"name":"乙的房间","remark":"妙笔生花","target":3000,"deviceUuid":"dev","password":"135790","autoStart":30})"));
        // The three emptied fields act differently: password and autoStart drop out of the body,
        // while the remark is sent as "" so that the server can tell a cleared remark from an
        // untouched one.
        form.password.clear();
        form.autoStart.clear();
        form.remark.clear();
        QCOMPARE(
            QString::fromStdString(form.updateBody(7, QStringLiteral("dev")).dump()),
            QStringLiteral(R"({"roomId":7,"name":"乙的房间","remark":"","target":3000,"deviceUuid":"dev"})"));
    }

    // Each row gives the text before an edit, the text after it and what the field then holds. The
    // filter looks at characters and length only; a value out of range, such as a size of 999, is
    // left for check() to refuse.
    void fieldsKeep_data() {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("kept");
        // The plain space and the full-width U+3000 are both dropped.
        QTest::newRow("name drops spaces") << Field::name << ""
                                           << "a b\u3000c"
                                           << "abc";
        QTest::newRow("name paste cut to 15")
            << Field::name << "" << QString(16, u'字') << QString(15, u'字');
        // The field is already full, so a sixteenth character leaves it as it was.
        QTest::newRow("name full: typing ignored")
            << Field::name << QString(15, u'字') << QString(16, u'字') << QString(15, u'字');
        // The emoji takes two UTF-16 units, so the text has 16. A cut at 15 would leave half of
        // the pair, therefore the whole emoji goes and 14 remain.
        QTest::newRow("name never splits a pair")
            << Field::name << "" << QString(14, u'字') + QStringLiteral("😀") << QString(14, u'字');
        QTest::newRow("target digits only") << Field::target << ""
                                            << "1a2 3"
                                            << "123";
        // Five digits are just enough for the largest target, 20000.
        QTest::newRow("target 5 digits") << Field::target << ""
                                         << "123456"
                                         << "12345";
        // Three digits are enough for the largest size, so 1000 becomes 100.
        QTest::newRow("size 3 digits") << Field::maxUserCount << ""
                                       << "1000"
                                       << "100";
        // The space goes before the cut: "12 34567" becomes 1234567 and then 123456. Cutting to
        // six first would leave only 12345.
        QTest::newRow("password 6 digits") << Field::password << ""
                                           << "12 34567"
                                           << "123456";
        // The third digit is dropped, leaving 60, which happens to be the highest start allowed.
        QTest::newRow("auto start 2 digits") << Field::autoStart << ""
                                             << "605"
                                             << "60";
        // Unlike the number fields, the remark keeps letters and loses only the space.
        QTest::newRow("remark keeps letters") << Field::remark << ""
                                              << "ok 好"
                                              << "ok好";
    }
    void fieldsKeep() {
        QFETCH(Field, field);
        QFETCH(QString, before);
        QFETCH(QString, edited);
        QFETCH(QString, kept);
        // Only the resulting text is compared. The size passed along is in UTF-16 units, the same
        // units the limits count.
        QCOMPARE(SpellingRoomForm::filter(field, before, edited, edited.size()).text, kept);
    }
};

// The .moc include after this line supplies the meta-object of the class above, which is defined
// in this .cpp and not in a header.
QUILL_TEST_MAIN(TestSpellingRoomForm)
#include "tst_spelling_room_form.moc"
