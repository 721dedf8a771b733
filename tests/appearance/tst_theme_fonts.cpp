/*
 * Tests the font list and the chosen font against a settings store of their own and a fake list of
 * installed fonts. Entries are written to the store or added through ThemeUtil, the list is
 * rebuilt, and both the list in memory and the stored JSON are compared. The start-up test runs
 * the environment's two font steps in their real order and asks Qt which face results. Positions
 * matter throughout: two built-in fonts come first, then imported ones, then installed ones.
 */
#include "app/app_startup_environment.h"
#include "appearance/desktop_font_list.h"
#include "appearance/theme_util.h"
#include "base/file_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QFile>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using quill_test::awaitTask;

namespace {
// Tests that place this file fail at their set-up where it is not installed. Its family, DejaVu
// Serif, is what startUp expects to see.
const QString fixtureFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

// The path is relative to the application folder, and importedFont is the "type":2 seen in the
// stored JSON.
DynamicFontEntity imported(const QString& name, const QString& family, const QString& path) {
    DynamicFontEntity f;
    f.fontName = name;
    f.fontFamily = family;
    f.type = DynamicFontEntity::importedFont;
    f.path = path;
    return f;
}

QStringList names(const QList<DynamicFontEntity>& fonts) {
    QStringList out;
    for (const auto& f : fonts)
        out << f.fontName;
    return out;
}

// Copies the fixture font into the application folder under `relative`.
bool placeFont(const QString& relative) {
    // An unreadable fixture gives false, so the caller's QVERIFY stops the test before any font
    // check.
    QFile in(fixtureFont);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Splits the path for saving: quill_fonts/x.ttf becomes the name x.ttf and the folder
    // quill_fonts.
    const QFileInfo info(relative);
    return FileUtil::saveFileToSandBox(in.readAll(), info.fileName(), info.path()).ok();
}
} // namespace

class TestThemeFonts : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Counts calls of the fake enumerator, to show that the system's fonts are not asked for
    // again.
    int enumerations = 0;

private Q_SLOTS:
    // QtTest calls this before every test function and every data row. The previous store is
    // closed first, then one opens in a folder named after the function and row, so no stored font
    // carries over. ThemeUtil's list is static and is not reset here; tests rebuild it with
    // refreshAllFontList.
    void init() {
        HiveUtil::close();
        const QString folder = dir.path() + QStringLiteral("/") + QTest::currentTestFunction() +
                               QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(HiveUtil::initAt(folder), HiveBox::OpenStatus::opened);
        enumerations = 0;
        // The input covers an "@" name, a duplicate, and Chinese and Latin names out of order.
        DesktopFontList::setEnumerator([this] {
            ++enumerations;
            return QStringList{"Arial", "@SimSun", "宋体", "Zeta", "黑体", "Arial"};
        });
    }
    // The enumerator captures this object and must not outlive it.
    void cleanupTestCase() { DesktopFontList::setEnumerator({}); }

    // Built-ins, imported, then the installed fonts: Chinese names first, each group in code-unit
    // order, "@" names left out, duplicates kept. The system is asked once.
    void listOrder() {
        HiveUtil::setStringList(
            ThemeUtil::importFontListKey,
            {R"({"fontName":"A","fontFamily":"f1","type":2,"path":"quill_fonts/a.ttf"})"});
        ThemeUtil::refreshAllFontList();
        // Indices 0 and 1 are built in, 2 is imported, and the installed fonts start at 3. 宋
        // (U+5B8B) sorts before 黑 (U+9ED1).
        QCOMPARE(names(ThemeUtil::allFontList()),
                 QStringList({"默认字体", "霞鹜文楷", "A", "宋体", "黑体", "Arial", "Arial", "Zeta"}));
        // A built-in font's shown name differs from its family id, while an installed font uses
        // one name for both.
        QCOMPARE(ThemeUtil::allFontList().at(1).fontFamily, QStringLiteral("LXGWWenKai"));
        QCOMPARE(ThemeUtil::allFontList().at(3).fontFamily, QStringLiteral("宋体"));
        // A second refresh must neither ask the system again nor add the imported entry twice.
        ThemeUtil::refreshAllFontList();
        QCOMPARE(enumerations, 1);
        QCOMPARE(ThemeUtil::importFontList().size(), 1);
    }

    // Damaged stored entries are left out instead of stopping the list.
    void damagedImportEntries() {
        // One entry is no JSON and one lacks its other fields. The valid entry comes last, so
        // reading has to go on past both.
        HiveUtil::setStringList(
            ThemeUtil::importFontListKey,
            {"not json", R"({"fontName":"B"})",
             R"({"fontName":"A","fontFamily":"f1","type":2,"path":"quill_fonts/a.ttf"})"});
        ThemeUtil::refreshAllFontList();
        QCOMPARE(names(ThemeUtil::importFontList()), QStringList{"A"});
    }

    // The imported list is stored as compact JSON in the record's key order; rename keeps the
    // order and the ids; delete removes the entry and its file, also when the file is gone.
    void importRenameDelete() {
        // Starts the static list from this test's empty store before fonts are added to it.
        ThemeUtil::refreshAllFontList();
        QVERIFY(placeFont(QStringLiteral("quill_fonts/x.ttf")));
        ThemeUtil::importFont(imported("A", "id1", "quill_fonts/x.ttf"));
        // No file is ever placed for this one; importing it still works, and deleting it later
        // covers the missing file.
        ThemeUtil::importFont(imported("B", "id2", "quill_fonts/gone.ttf"));
        QCOMPARE(
            HiveUtil::getStringList(ThemeUtil::importFontListKey),
            QStringList({R"({"fontName":"A","fontFamily":"id1","type":2,"path":"quill_fonts/x.ttf"})",
                         R"({"fontName":"B","fontFamily":"id2","type":2,"path":"quill_fonts/gone.ttf"})"}));
        QCOMPARE(names(ThemeUtil::allFontList()).mid(2, 2), QStringList({"A", "B"}));

        // The font is passed as a newly built record, so the entry has to be found by its values.
        // Only the shown name changes; the family id and the path stay, and with them the link to
        // the file.
        ThemeUtil::renameFontName(imported("A", "id1", "quill_fonts/x.ttf"), QStringLiteral("新名字"));
        QCOMPARE(HiveUtil::getStringList(ThemeUtil::importFontListKey).first(),
                 QStringLiteral(
                     R"({"fontName":"新名字","fontFamily":"id1","type":2,"path":"quill_fonts/x.ttf"})"));
        QCOMPARE(names(ThemeUtil::importFontList()), QStringList({"新名字", "B"}));

        // The first entry is the one with a file. Once it is gone, B moves to the front and is
        // deleted next.
        ThemeUtil::deleteFont(ThemeUtil::importFontList().first());
        QVERIFY(!FileUtil::getFileFromSandBox(QStringLiteral("quill_fonts/x.ttf")));
        ThemeUtil::deleteFont(ThemeUtil::importFontList().first());
        QCOMPARE(HiveUtil::getStringList(ThemeUtil::importFontListKey), QStringList());
        // With both imports gone, the first installed font moves up to index 2.
        QCOMPARE(names(ThemeUtil::allFontList()).mid(0, 3), QStringList({"默认字体", "霞鹜文楷", "宋体"}));
    }

    // What start-up leaves applied.
    void startUp_data() {
        // A system font that is no longer installed falls back to the default at index 0, but an
        // imported font stays selected even without its file. 黑体 is at 4 because every row also
        // stores one imported font, at index 2, and 宋体 takes 3.
        QTest::addColumn<QString>("stored");  // customFontFamily before start, "-" for none
        QTest::addColumn<bool>("withFile");   // the imported font "fam-<tag>" has its file
        QTest::addColumn<QString>("applied"); // customFontFamily after start
        QTest::addColumn<int>("index");
        QTest::newRow("fresh store") << "-" << false << "PuHuiTi" << 0;
        QTest::newRow("uninstalled system font") << "Gone Sans" << false << "PuHuiTi" << 0;
        QTest::newRow("installed system font") << "黑体" << false << "黑体" << 4;
        QTest::newRow("imported with file") << "fam-file" << true << "fam-file" << 2;
        QTest::newRow("imported without file") << "fam-nofile" << false << "fam-nofile" << 2;
    }
    void startUp() {
        QFETCH(QString, stored);
        QFETCH(bool, withFile);
        QFETCH(QString, applied);
        QFETCH(int, index);
        // The two cases use different families because fonts loaded by an application stay known
        // to the whole process. With a shared name, the file loaded for one row could make the
        // other resolve.
        const QString family = QStringLiteral("fam-") + (withFile ? "file" : "nofile");
        const QString path = QStringLiteral("quill_fonts/") + family + QStringLiteral(".ttf");
        if (withFile)
            QVERIFY(placeFont(path));
        HiveUtil::setStringList(ThemeUtil::importFontListKey, {*imported("F", family, path).toString()});
        if (stored != "-")
            HiveUtil::setString(ThemeUtil::customFontFamilyKey, stored);

        AppStartupEnvironment env;
        // The list comes first, as in start-up; the index checked below is a position in it.
        awaitTask(env.refreshAllFontList());
        awaitTask(env.applyCachedDynamicFont());
        QCOMPARE(ThemeUtil::customFontFamily(), applied);
        QCOMPARE(ThemeUtil::customFontIndex(), index);
        QCOMPARE(ThemeUtil::editorFontFamily(), applied);
        // QFontInfo tells which face Qt really uses. The comparison works both ways: with the
        // file, the id must lead to DejaVu Serif, and without it, it must not.
        const QString resolved = QFontInfo(QFont(applied)).family();
        if (applied.startsWith("fam-"))
            QCOMPARE(resolved == QStringLiteral("DejaVu Serif"), withFile);
    }

    // The built-in ids resolve to the packaged faces.
    void builtInFamiliesResolve() {
        ThemeUtil::refreshAllFontList();
        // Named in the desktop's language where the face has such a name (a Chinese desktop).
        const QString wenKai = QFontInfo(QFont(ThemeUtil::wenKaiFontFamily)).family();
        QVERIFY2(wenKai == QStringLiteral("LXGW WenKai") || wenKai == QStringLiteral("霞鹜文楷"),
                 qPrintable(wenKai));
        // Only the start is compared, since the family name goes on with a region such as SC.
        QVERIFY(QFontInfo(QFont(ThemeUtil::defaultFontFamily))
                    .family()
                    .startsWith(QStringLiteral("Noto Sans CJK")));
    }

    // Only a bracket pair that follows a space and closes at the very end is taken off. In "A [b
    // [c]" the cut starts at the first " [", as no "]" comes before the last character; in "A [b]
    // [c]" the first pair closes too early, so only the second goes.
    void foundryLeftOut_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("name");
        QTest::newRow("foundry") << "C059 [urw]"
                                 << "C059";
        QTest::newRow("none") << "Noto Sans CJK SC"
                              << "Noto Sans CJK SC";
        QTest::newRow("empty brackets") << "A []"
                                        << "A";
        QTest::newRow("no space before") << "A[urw]"
                                         << "A[urw]";
        QTest::newRow("not at the end") << "A [urw] Bold"
                                        << "A [urw] Bold";
        QTest::newRow("bracket inside") << "A [b [c]"
                                        << "A";
        QTest::newRow("closed inside") << "A [b] [c]"
                                       << "A [b]";
        QTest::newRow("only a close") << "A ]"
                                      << "A ]";
        QTest::newRow("Chinese") << "宋体 [方正]"
                                 << "宋体";
    }

    // Qt's " [foundry]" suffix goes exactly as the regular expression below takes it.
    void foundryLeftOut() {
        QFETCH(QString, family);
        QFETCH(QString, name);
        QCOMPARE(DesktopFontList::withoutFoundry(family), name);
        // Holds the table itself to the expression, so a wrong expected name in a row fails here.
        QCOMPARE(QString(family).remove(QRegularExpression(R"( \[[^\]]*\]$)")), name);
    }

    // Order is by code unit, so B (0x42) comes before a (0x61), and 丁 (U+4E01) before 中 (U+4E2D).
    // One Chinese character anywhere makes a name Chinese.
    void desktopOrder() {
        QCOMPARE(DesktopFontList::order({"b", "@x", "中", "a", "丁", "B"}),
                 QStringList({"丁", "中", "B", "a", "b"}));
        QVERIFY(DesktopFontList::isChinese(QStringLiteral("Noto 宋")));
        QVERIFY(!DesktopFontList::isChinese(QStringLiteral("Noto")));
    }
};

QUILL_TEST_MAIN(TestThemeFonts)
#include "tst_theme_fonts.moc"
