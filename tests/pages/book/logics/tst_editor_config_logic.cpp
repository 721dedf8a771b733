/*
 * Checks the editor's settings controller against a settings store on disk: which keys a first
 * start writes, what text styles, colours and backgrounds the stored indexes turn into, and what
 * the setters store and announce. `init` opens the store in a fresh temporary directory and
 * `cleanup` closes it, so no key passes from one test to the next. Within a test, `start` gives a
 * controller that has run its start-up step, setters drive it, and the results are read from the
 * controller, from the store or from the recorded wake lock calls.
 */
#include "appearance/theme_util.h"
#include "base/color_util.h"
#include "base/file_util.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_config_logic.h"
#include "settings/hive_util.h"
#include "support/fake_wake_lock.h"
#include "support/test_env.h"

#include <QTemporaryDir>

namespace {
// Keys a first start must leave in the store. A name that `settingKeys()` returns and this list
// lacks must be absent then, so a setting that gains or loses a first-run default has to be
// changed here too.
const QStringList firstRunKeys{"isJumpToRecentChapter",
                               "isCompletePunctuation",
                               "keyboardSoundSetName",
                               "keyboardSoundVolume",
                               "keyboardSoundPlaybackRate",
                               "feePer1kWords",
                               "isShowSystemTime",
                               "isShowWordCount",
                               "isShowRealTimeWriteSpeed",
                               "fontSizeIndex",
                               "rowSpacingIndex",
                               "wordSpacingIndex",
                               "isFormatIntent",
                               "emptyRowCountIndex",
                               "isAdaptiveEditorScroll",
                               "adjustableSidebarOpacity",
                               "isUseLocalSensitive"};
} // namespace

class TestEditorConfigLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Belongs to the test object, so one instance records across all tests; `init` empties its
    // list to let a test compare exact calls.
    FakeWakeLock wakeLock;

    // Runs `onInit` by hand because no registry creates the controller here. The caller owns the
    // result, and letting it go out of scope is how a test ends one run before starting another.
    std::unique_ptr<EditorConfigLogic> start() {
        auto config = std::make_unique<EditorConfigLogic>();
        config->onInit();
        return config;
    }
    // Writes the store directly, without telling a controller. `textStyles` relies on a running
    // controller seeing the new mode at its next colour query.
    void setDark(bool dark) { QVERIFY(HiveUtil::setBool(QStringLiteral("isDarkMode"), dark)); }

private Q_SLOTS:
    void init() {
        // Assigning the new directory deletes the previous one, which is why the store must have
        // been closed by `cleanup` before.
        dir = std::make_unique<QTemporaryDir>();
        QCOMPARE(HiveUtil::initAt(dir->path()), HiveBox::OpenStatus::opened);
        wakeLock.calls.clear();
    }
    void cleanup() { HiveUtil::close(); }

    void firstRunWritesSeventeenKeysOnce() {
        const QStringList keys = EditorConfigLogic::settingKeys();
        {
            // The block ends this controller before the second start, which then has only the
            // store to go by.
            auto config = start();
            // Comparing two booleans catches both directions: a listed key that was not written
            // and an unlisted one that was.
            for (const QString& key : keys)
                QVERIFY2(HiveUtil::containsKey(key) == firstRunKeys.contains(key), qPrintable(key));
            QCOMPARE(HiveUtil::getString(QStringLiteral("keyboardSoundSetName")), QStringLiteral("钢琴"));
            QCOMPARE(HiveUtil::getDouble(QStringLiteral("adjustableSidebarOpacity")), 0.3);
            QCOMPARE(HiveUtil::getInt(QStringLiteral("fontSizeIndex")), 6);
            // `isScreenAlwaysOn` is not written on a first start, yet its value, off, still
            // reaches the wake lock exactly once.
            QCOMPARE(wakeLock.calls, QList<bool>{false});
        }
        int writes = 0;
        // Counts each write and still passes the bytes on, so the store keeps working. It goes in
        // after the first run, so the 0 below speaks for the second start alone.
        HiveUtil::box()->setWriter([&writes](QFile& file, const QByteArray& frame) {
            ++writes;
            return file.write(frame);
        });
        auto again = start();
        QCOMPARE(writes, 0);
        QCOMPARE(again->rowSpacingIndex(), 8);
        QVERIFY(again->isUseLocalSensitive());

        // A setter writes its key and announces; the wake lock follows its setting.
        QSignalSpy spy(again.get(), &BaseLogic::changed);
        again->setIsScreenAlwaysOn(true);
        QCOMPARE(writes, 1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(HiveUtil::getBool(QStringLiteral("isScreenAlwaysOn")));
        // Only the last call matters: the two starts may have added calls of their own.
        QCOMPARE(wakeLock.calls.last(), true);
    }

    void textStyles() {
        auto config = start();
        // The first-run indexes come out as real measures: size index 6 gives 17, row spacing
        // index 8 gives 1.8.
        const EditorTextStyle style = config->contentStyle();
        QCOMPARE(style.fontSize, 17);
        QCOMPARE(style.lineHeight, 1.8);
        QCOMPARE(style.letterSpacing, 1.1);
        QCOMPARE(style.fontWeight, 400);
        QCOMPARE(style.color.rgba(), 0xFF252a38u);
        setDark(true);
        // Dark mode swaps the default colour for a translucent one, alpha 0xCC. Picking index 1
        // while still dark gives that entry's colour instead.
        QCOMPARE(config->currentFontColor().rgba(), 0xCCE9E9E9u);
        config->setFontColorIndex(1);
        QCOMPARE(config->currentFontColor().rgba(), 0xFF93b0ceu);
        setDark(false);
        // The chapter bold setting moves the body weight from 400 to 600.
        config->setIsChapterFontBold(true);
        QCOMPARE(config->contentStyle().fontWeight, 600);
        QCOMPARE(config->titleStyle().fontSize, 24);

        // Own colours: removing one goes through the list; an invalid index does nothing.
        config->addDiyFontColor(QColor::fromRgba(0xFF112233));
        // The same index setting now points into the user's own list. That list has one entry, so
        // the index goes from 1 back to 0.
        config->setIsFontUseDIYColor(true);
        config->setFontColorIndex(0);
        QCOMPARE(config->currentFontColor().rgba(), 0xFF112233u);
        // Colours are stored as text: "0x" and eight lower-case hex digits, alpha first.
        QCOMPARE(HiveUtil::getStringList(QStringLiteral("diyFontColorList")), QStringList{"0xff112233"});
        config->removeDiyFontColor(5);
        QCOMPARE(config->diyFontColorList().size(), 1);
        config->removeDiyFontColor(0);
        QVERIFY(config->diyFontColorList().isEmpty());
    }

    // Settings keep indexes into these tables, so an entry inserted or dropped would change what a
    // saved index means.
    void tables() {
        QCOMPARE(EditorConfigLogic::fontColorList().size(), 14);
        QCOMPARE(EditorConfigLogic::bgColorList().size(), 14);
        QCOMPARE(EditorConfigLogic::rowSpacingList().last(), 4.0);
        QCOMPARE(EditorConfigLogic::horizontalMarginList().size(), 50);
        QCOMPARE(EditorConfigLogic::bottomMarginList().size(), 81);
        // 0 and 50 have a wording of their own; 30 shows the number with a percent sign.
        QCOMPARE(EditorConfigLogic::bottomMarginLabel(0), QStringLiteral("编辑器底部"));
        QCOMPARE(EditorConfigLogic::bottomMarginLabel(50), QStringLiteral("编辑器中间"));
        QCOMPARE(EditorConfigLogic::bottomMarginLabel(30), QStringLiteral("30%"));
        // Every built-in background image is in the resources.
        for (const QString& path : EditorConfigLogic::bgImageList())
            QVERIFY2(QFile::exists(QStringLiteral(":/") + path), qPrintable(path));
    }

    // `base` is the colour blended with the page colour. Both dark rows expect the same one
    // although their background types differ.
    void coverColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("bgType");
        QTest::addColumn<int>("bgIndex");
        QTest::addColumn<QColor>("base"); // invalid: the page colour itself
        QTest::newRow("plain page") << false << 0 << 0 << QColor();
        QTest::newRow("colour 3") << false << 0 << 3 << ColorUtil::brighten(QColor::fromRgba(0xFFcdddee));
        QTest::newRow("image 2") << false << 1 << 2 << ColorUtil::brighten(QColor::fromRgba(0xFFb0d2f9));
        QTest::newRow("own image") << false << 2 << 0 << QColor(Qt::white);
        QTest::newRow("dark") << true << 1 << 2 << QColor::fromRgba(0xFF292C33);
        QTest::newRow("dark plain") << true << 0 << 0 << QColor::fromRgba(0xFF292C33);
    }
    void coverColour() {
        QFETCH(bool, dark);
        QFETCH(int, bgType);
        QFETCH(int, bgIndex);
        QFETCH(QColor, base);
        setDark(dark);
        auto config = start();
        config->setBgType(bgType);
        config->setBgIndex(bgIndex);
        config->setAdjustableSidebarOpacity(0.3);
        const QColor page = ThemeUtil::pageBgColor();
        const QColor got = config->adjustableContainerCoverColor();
        if (!base.isValid()) {
            QCOMPARE(got, page);
            QVERIFY(config->isNormalBgStyle());
            return;
        }
        QVERIFY(!config->isNormalBgStyle());
        // The cover lies 0.3 of the way from base to page, the opacity set above. With base 255
        // and page 205 that is 255 - 15 = 240; the 0.5 allows for rounding to whole channel
        // values.
        auto near = [](int got, int a, int b) { return std::abs(got - (a + (b - a) * 0.3)) <= 0.5; };
        QVERIFY(near(got.red(), base.red(), page.red()));
        QVERIFY(near(got.green(), base.green(), page.green()));
        QVERIFY(near(got.blue(), base.blue(), page.blue()));
        // Dark mode shows the plain page colour whatever the background says.
        if (dark)
            QCOMPARE(config->currentBackground().color, page);
    }

    void backgrounds() {
        setDark(false);
        auto config = start();
        config->setBgType(1);
        config->setBgIndex(2);
        // Indexes count from 0 and file names from 1, so index 2 is image 3.
        QCOMPARE(config->currentBackground().path,
                 QStringLiteral("assets/images/theme/book_editor_background_3.png"));
        config->setBgIndex(8);
        QCOMPARE(config->currentBackground().path, QString());
        // Out-of-range choices must give an empty result: no path for image 8, transparent for
        // colour -1, the empty kind for type 7.
        config->setBgType(0);
        config->setBgIndex(-1);
        QCOMPARE(config->currentBackground().color, QColor(Qt::transparent));
        config->setBgType(7);
        QCOMPARE(config->currentBackground().kind, EditorBackground::Kind::empty);

        // Own images: a file that is gone shows nothing and is not cached; one on disk is.
        const auto saved = FileUtil::saveFileToSandBox(QByteArray("png"), QStringLiteral("background_1.png"),
                                                       QStringLiteral("image"));
        QVERIFY(saved.ok());
        config->addDiyBgImage(QStringLiteral("image/missing.png"));
        config->addDiyBgImage(saved.path);
        // The missing file is entry 0 and the saved one entry 1. The cache is checked after each
        // background query, since that query is what may fill it.
        config->setBgType(2);
        config->setBgIndex(0);
        QCOMPARE(config->currentBackground().kind, EditorBackground::Kind::empty);
        QVERIFY(!config->isImageCached(QStringLiteral("image/missing.png")));
        config->setBgIndex(1);
        QCOMPARE(config->currentBackground().kind, EditorBackground::Kind::fileImage);
        QVERIFY(config->isImageCached(saved.path));
        config->removeDiyBgImage(0);
        QCOMPARE(HiveUtil::getStringList(QStringLiteral("diyBgImageNameList")), QStringList{saved.path});
    }
};

QUILL_TEST_MAIN(TestEditorConfigLogic)
#include "tst_editor_config_logic.moc"
