/*
 * Checks name generation first through the generator alone and then through the dialog, with an
 * in-memory table as the source of name parts. A query becomes a text key, is recorded, looked up
 * and cut to its count, so a test can check both the composed names and what was asked for.
 * Generator results are awaited directly, while the dialog test polls, because proposals arrive
 * some time after opening or a click. Sources keep a pointer to their table, which must therefore
 * outlive them.
 */
#include "pages/book/dialogs/editor_random_name_dialog.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace {
// A table of name parts by query; records every query it answers.
struct FakeNames {
    QHash<QString, QStringList> rows; // "type/location/category/condition" -> contents
    QList<RandomNameQuery> queries;

    static QString keyOf(const RandomNameQuery& q) {
        // An unset field becomes "-", so 1/1/1/- is a query with type, location and category but
        // no condition. The keys in rows must be spelled the same way to be found.
        return QStringList{q.type, q.location.value_or("-"), q.category.value_or("-"),
                           q.condition.value_or("-")}
            .join('/');
    }
    RandomNameSource source() {
        // The query is taken by value, so the coroutine owns its copy. An unknown key is still
        // recorded and answers with an empty list, which is how the tests imitate an empty table.
        return [this](RandomNameQuery q) -> QCoro::Task<QStringList> {
            queries << q;
            co_return rows.value(keyOf(q)).mid(0, int(q.count));
        };
    }
};

QStringList many(const QString& prefix, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << prefix + QString::number(i);
    return out;
}
} // namespace

using Options = RandomNameGenerator::PersonOptions;

class TestEditorRandomNameDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void composesPersonNames_data() {
        // The three numbers are cast straight to the generator's enums, so they depend on the
        // order of the enumerators. In the expected key, category is country + 1 and condition is
        // gender + 1: western (2) and female (1) give 1/2/3/2, where location 2 stands for given
        // names and 1 for surnames.
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("surnameLength");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("givenQuery");
        QTest::newRow("china single male") << 0 << 0 << 0 << ""
                                           << ""
                                           << "李明"
                                           << "1/2/1/1";
        QTest::newRow("china compound female") << 0 << 1 << 1 << ""
                                               << ""
                                               << "欧阳芳"
                                               << "1/2/1/2";
        // The spaces around 岳 must be trimmed before it is joined to 明.
        QTest::newRow("china typed surname") << 0 << 0 << 0 << " 岳 "
                                             << ""
                                             << "岳明"
                                             << "1/2/1/1";
        QTest::newRow("china typed given") << 0 << 0 << 0 << ""
                                           << "子安"
                                           << "李子安"
                                           << "1/2/1/1";
        QTest::newRow("japan") << 1 << 0 << 1 << ""
                               << ""
                               << "佐藤太郎"
                               << "1/2/2/1";
        // Western names put the given name first with a middle dot between the parts, whereas the
        // other two countries join surname and given name directly.
        QTest::newRow("western") << 2 << 1 << 0 << ""
                                 << ""
                                 << "艾米丽·史密斯"
                                 << "1/2/3/2";
        QTest::newRow("western typed surname") << 2 << 1 << 0 << "布朗"
                                               << ""
                                               << "艾米丽·布朗"
                                               << "1/2/3/2";
        QTest::newRow("western typed given") << 2 << 0 << 0 << ""
                                             << "汤姆"
                                             << "汤姆·史密斯"
                                             << "1/2/3/1";
    }
    void composesPersonNames() {
        QFETCH(int, country);
        QFETCH(int, gender);
        QFETCH(int, surnameLength);
        QFETCH(QString, surname);
        QFETCH(QString, given);
        QFETCH(QString, first);
        QFETCH(QString, givenQuery);
        FakeNames names;
        // Both lengths share one key, so the choice of length has to be applied to the answer:
        // single leaves 李 and 王, compound leaves 欧阳 and 司马.
        names.rows["1/1/1/-"] = {"李", "欧阳", "王", "司马"};
        names.rows["1/1/2/-"] = {"佐藤", "高桥"};
        names.rows["1/1/3/-"] = {"史密斯"};
        names.rows["1/2/1/1"] = {"明", "强"};
        names.rows["1/2/1/2"] = {"芳"};
        names.rows["1/2/2/1"] = {"太郎"};
        names.rows["1/2/3/1"] = {"杰克"};
        names.rows["1/2/3/2"] = {"艾米丽"};
        Options options;
        options.country = RandomNameGenerator::Country(country);
        options.gender = RandomNameGenerator::Gender(gender);
        options.surnameLength = RandomNameGenerator::SurnameLength(surnameLength);
        options.surname = surname;
        options.givenName = given;
        const auto result = quill_test::awaitTask(RandomNameGenerator::personNames(names.source(), options));
        QVERIFY(result);
        QCOMPARE(result->size(), 21);
        QCOMPARE(result->first(), first);
        // Both lists are requested even when one part was typed. The surname query comes first
        // with the far larger count, as its answer may still be thinned by length; the given names
        // need no more than the 21 results.
        QCOMPARE(names.queries.size(), 2);
        QCOMPARE(FakeNames::keyOf(names.queries.at(1)), givenQuery);
        QCOMPARE(names.queries.at(1).count, 21);
        QCOMPARE(names.queries.at(0).count, 9999);
        // Short lists are cycled in order.
        if (country == 0 && surname.isEmpty() && given.isEmpty() && surnameLength == 0)
            QCOMPARE(result->mid(0, 4), (QStringList{"李明", "王强", "李明", "王强"}));
    }

    void bothPartsTypedOnlyToasts() {
        RecordingHud hud;
        FakeNames names;
        Options options;
        options.surname = "李";
        options.givenName = "明";
        const auto result = quill_test::awaitTask(RandomNameGenerator::personNames(names.source(), options));
        // Typing both parts gives no result at all, unlike an empty table, which gives a result
        // holding an empty list. The check comes before the source is used, so no query is
        // recorded.
        QVERIFY(!result);
        QVERIFY(names.queries.isEmpty());
        QCOMPARE(hud.toasts, QStringList{"不能同时指定姓氏和名字"});
    }

    void emptyAndShortTablesNeverFail() {
        FakeNames names;
        const auto person =
            quill_test::awaitTask(RandomNameGenerator::personNames(names.source(), Options{}));
        // Default options on an empty table: the result is present but has no names in it.
        QVERIFY(person && person->isEmpty());
        // No surname of the chosen length: nothing rather than a half name.
        names.rows["1/1/1/-"] = {"欧阳"};
        names.rows["1/2/1/1"] = {"明"};
        const auto single =
            quill_test::awaitTask(RandomNameGenerator::personNames(names.source(), Options{}));
        QVERIFY(single && single->isEmpty());
        QVERIFY(quill_test::awaitTask(RandomNameGenerator::twoPartNames(names.source(), "10", "")).isEmpty());
        names.rows["10/1/-/-"] = {"天", "青"};
        names.rows["10/2/-/-"] = {"门", "派", "宗"};
        // Each list is cycled by its own length: with 2 heads and 3 tails, index 2 takes head 0
        // and tail 2 (天宗), and index 3 takes head 1 and tail 0 (青门).
        QCOMPARE(quill_test::awaitTask(RandomNameGenerator::twoPartNames(names.source(), "10", "")).mid(0, 4),
                 (QStringList{"天门", "青派", "天宗", "青门"}));
        // A typed ending is trimmed and takes the place of the second list, so only the heads
        // vary.
        QCOMPARE(
            quill_test::awaitTask(RandomNameGenerator::twoPartNames(names.source(), "10", " 阁 ")).mid(0, 2),
            (QStringList{"天阁", "青阁"}));
        names.rows["11/-/-/-"] = many("地", 5);
        // Names from a single query are not cycled: 5 rows stay 5, and 40 rows are cut to 21.
        QCOMPARE(quill_test::awaitTask(RandomNameGenerator::oneQueryNames(names.source(), "11")),
                 many("地", 5));
        names.rows["11/-/-/-"] = many("地", 40);
        QCOMPARE(quill_test::awaitTask(RandomNameGenerator::oneQueryNames(names.source(), "11")).size(), 21);
    }

    void dialogGeneratesOnOpenAndCopiesAProposal() {
        auto host = quill_test::openDialogHost(QStringLiteral("random_name_hive"));
        QVERIFY(host);
        RecordingHud hud;
        FakeNames names;
        names.rows["1/1/1/-"] = {"李", "王"};
        names.rows["1/1/2/-"] = {"佐藤"};
        names.rows["1/2/1/1"] = many("明", 30);
        names.rows["1/2/2/1"] = {"太郎"};
        names.rows["8/-/-/-"] = {"白鹿", "青牛"};
        EditorRandomNameDialog dialog;
        // The source has to be set before show(), since opening the dialog already generates
        // names.
        dialog.source = names.source();
        QVERIFY(dialog.show(*host) != 0);
        auto* content = qobject_cast<RandomNameDialogContent*>(host->topDialogContent());
        QVERIFY(content);
        QTRY_COMPARE(content->proposals().size(), 21);
        QCOMPARE(content->proposals().first(), QStringLiteral("李明0"));

        // 日本 hides the surname-length row and generates at once.
        auto rows = content->settingView()->findChildren<SettingSingleSelectionWidget*>();
        // The rows are addressed by position below, so this count guards against a changed layout:
        // row 1 selects the country and row 2 the surname length.
        QCOMPARE(rows.size(), 3);
        QTest::mouseClick(rows.at(1)->chip(1), Qt::LeftButton);
        QTRY_COMPARE(content->proposals().first(), QStringLiteral("佐藤太郎"));
        QVERIFY(rows.at(2)->isHidden());

        // Pictures are saved only when QUILL_SHOT is set. Its value is used as a prefix here and
        // as the whole file name at the end, so x.png gives x.png_person.png and x.png.
        if (qEnvironmentVariableIsSet("QUILL_SHOT")) {
            QTest::qWait(50);
            content->grab().save(qEnvironmentVariable("QUILL_SHOT") + QStringLiteral("_person.png"));
        }
        const auto cells = content->proposalCells();
        QCOMPARE(cells.size(), 21);
        QTest::mouseClick(cells.at(0), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("佐藤太郎"));
        // The list holds just this one toast, so neither opening the dialog nor changing the
        // country showed a message.
        QCOMPARE(hud.toasts, QStringList{"拷贝成功"});

        // Another tab: a fresh view, and its own proposals.
        content->setCurrentTab(5);
        QTRY_COMPARE(content->proposals(), (QStringList{}));
        // The setting view is searched again because the tab change built a new one; the row
        // pointers collected earlier belong to the previous tab. The second chip leads to the rows
        // stored under type 8, and those two are not repeated to fill 21.
        QTest::mouseClick(
            content->settingView()->findChildren<SettingSingleSelectionWidget*>().at(0)->chip(1),
            Qt::LeftButton);
        QTRY_COMPARE(content->proposals(), (QStringList{"白鹿", "青牛"}));
        if (qEnvironmentVariableIsSet("QUILL_SHOT"))
            content->grab().save(qEnvironmentVariable("QUILL_SHOT"));
    }
};

QUILL_TEST_MAIN(TestEditorRandomNameDialog)
#include "tst_editor_random_name_dialog.moc"
