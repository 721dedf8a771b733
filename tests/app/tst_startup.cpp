#include "app/app_startup_environment.h"
#include "app/app_window.h"
#include "appearance/theme_util.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "platform/package_util.h"
#include "platform/pc_screen_util.h"
#include "platform/platform_util.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace {
// Records each step; chosen steps wait on a timer before they finish, or throw.
class RecordingEnvironment : public StartupEnvironment {
public:
    QStringList steps;
    // Only steps that go through step() look at this; naming one that goes through sync() delays
    // nothing.
    QString slowStep;
    QString failingStep;

    // The name is taken by value because a coroutine keeps its own copy of such a parameter. A
    // reference to the caller's temporary would dangle once the step waits and then appends "
    // done". QCoro tasks start at once, so the name is recorded at the call, before anyone awaits
    // the task.
    QCoro::Task<> step(QString name) {
        steps << name;
        // The name is already in the list, so a failing step is its last entry. The exception is
        // kept in the task and comes out where the task is awaited.
        if (name == failingStep)
            throw std::runtime_error("step failed");
        if (name == slowStep) {
            // Resuming needs a running event loop, so a caller that does not await the task gets
            // control back first and " done" lands later in the list.
            QTimer timer;
            timer.start(20);
            co_await timer;
            steps << name + QStringLiteral(" done");
        }
    }
    // No coroutine here: the exception goes straight to the caller.
    void sync(const QString& name) {
        steps << name;
        if (name == failingStep)
            throw std::runtime_error("step failed");
    }

    // Delegates to the real argument check, so the tests with arguments exercise the parsing
    // itself. True ends the run with this single entry.
    bool runWebViewTitleBar(const QStringList& args) override {
        steps << QStringLiteral("webViewTitleBar");
        return isWebViewTitleBarRun(args);
    }
    void ensureToolkit() override { sync(QStringLiteral("toolkit")); }
    QCoro::Task<> initPlatform() override { return step(QStringLiteral("PlatformUtil.init")); }
    void setupWindowSize() override { sync(QStringLiteral("setupWindowSize")); }
    void prepareSqlite() override { sync(QStringLiteral("sqlite")); }
    void enableLogging() override { sync(QStringLiteral("logging")); }
    QCoro::Task<> unregisterAllHotKeys() override { return step(QStringLiteral("hotKeys.unregisterAll")); }
    QCoro::Task<> initSettings() override { return step(QStringLiteral("HiveUtil.init")); }
    QCoro::Task<> initDevice() override { return step(QStringLiteral("DeviceUtil.init")); }
    QCoro::Task<> initPackage() override { return step(QStringLiteral("PackageUtil.init")); }
    QCoro::Task<> loadAccountCache() override { return step(QStringLiteral("Account.loadCache")); }
    void createServices() override { sync(QStringLiteral("services")); }
    void initHud() override { sync(QStringLiteral("HUDUtil.init")); }
    QCoro::Task<> refreshAllFontList() override { return step(QStringLiteral("refreshAllFontList")); }
    QCoro::Task<> applyCachedDynamicFont() override { return step(QStringLiteral("applyCachedDynamicFont")); }
    QCoro::Task<> initRandomNames() override { return step(QStringLiteral("RandomNameUtil.initData")); }
    void createKeyboardSoundManager() override { sync(QStringLiteral("KeyboardSoundManager")); }
    void putGlobalLogic() override { sync(QStringLiteral("putGlobalLogic")); }
    void runApp() override { sync(QStringLiteral("MyApp")); }
};

// Runs the sequence to its end and keeps what escaped it. (QCoro::waitFor never returns when a
// task throws before its first suspension.)
QCoro::Task<> runCapturing(StartupEnvironment& env, QString* error, bool* done) {
    // Creating and awaiting the task both sit inside the try, so a failure before or after the
    // first suspension ends up in error. The pointers and env belong to the test, which must keep
    // them alive until done is true.
    try {
        auto run = realRunApp(QStringList(), env);
        co_await std::move(run);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    *done = true;
}

// These texts must match the literals in RecordingEnvironment exactly. Other tests use the list's
// positions and its size of 19.
const QStringList kOrder{"webViewTitleBar",
                         "toolkit",
                         "PlatformUtil.init",
                         "HiveUtil.init",
                         "setupWindowSize",
                         "sqlite",
                         "logging",
                         "hotKeys.unregisterAll",
                         "DeviceUtil.init",
                         "PackageUtil.init",
                         "Account.loadCache",
                         "services",
                         "HUDUtil.init",
                         "refreshAllFontList",
                         "applyCachedDynamicFont",
                         "RandomNameUtil.initData",
                         "KeyboardSoundManager",
                         "putGlobalLogic",
                         "MyApp"};
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepOrder() {
        RecordingEnvironment env;
        QCOMPARE(QCoro::waitFor(realRunApp({}, env)), StartupResult::started);
        QCOMPARE(env.steps, kOrder);
    }

    // One step near the start, one in the middle and one late in the sequence.
    void awaitedStepsFinishFirst_data() {
        QTest::addColumn<QString>("slow");
        QTest::newRow("settings") << "HiveUtil.init";
        QTest::newRow("account") << "Account.loadCache";
        QTest::newRow("fonts") << "refreshAllFontList";
    }
    void awaitedStepsFinishFirst() {
        QFETCH(QString, slow);
        RecordingEnvironment env;
        env.slowStep = slow;
        QCoro::waitFor(realRunApp({}, env));
        QStringList expected = kOrder;
        // The " done" entry has to come directly behind its step. HiveUtil.init is at index 3, so
        // its end is expected at 4, ahead of setupWindowSize; without the await, setupWindowSize
        // would be at 4.
        expected.insert(expected.indexOf(slow) + 1, slow + QStringLiteral(" done"));
        QCOMPARE(env.steps, expected);
    }

    // The reverse of the test above: the slow step's end must not appear among the first 19
    // entries.
    void randomNamesAreNotAwaited() {
        RecordingEnvironment env;
        env.slowStep = QStringLiteral("RandomNameUtil.initData");
        QCoro::waitFor(realRunApp({}, env));
        QCOMPARE(env.steps.mid(0, kOrder.size()), kOrder); // the root view started before it finished
        // QTRY_COMPARE keeps the event loop turning so the 20 ms timer can fire. The waiting step
        // still writes to env, which therefore has to live until then.
        QTRY_COMPARE(env.steps.last(), QStringLiteral("RandomNameUtil.initData done"));
    }

    void failingStepEndsTheSequence() {
        RecordingEnvironment env;
        env.failingStep = QStringLiteral("DeviceUtil.init");
        QString error;
        bool done = false;
        auto run = runCapturing(env, &error, &done);
        // error may only be read once done is set, since the sequence can still be suspended
        // before that.
        QTRY_VERIFY(done);
        QCOMPARE(error, QStringLiteral("step failed"));
        QCOMPARE(env.steps.last(), QStringLiteral("DeviceUtil.init"));
        QVERIFY(!env.steps.contains(QStringLiteral("MyApp")));
    }

    // A second instance finds the settings store taken and ends before any window exists.
    void lockedSettingsEndBeforeTheWindow() {
        RecordingEnvironment env;
        env.failingStep = QStringLiteral("HiveUtil.init");
        QString error;
        bool done = false;
        auto run = runCapturing(env, &error, &done);
        QTRY_VERIFY(done);
        QCOMPARE(env.steps.last(), QStringLiteral("HiveUtil.init"));
        // setupWindowSize comes directly after HiveUtil.init in kOrder, so its absence shows that
        // nothing followed the failed step.
        QVERIFY(!env.steps.contains(QStringLiteral("setupWindowSize")));
    }

    // A title bar run needs the exact first word and a numeric second argument; a third one does
    // not change the answer.
    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("title bar") << QStringList{"web_view_title_bar", "3"} << true;
        QTest::newRow("with third") << QStringList{"web_view_title_bar", "3", "0"} << true;
        QTest::newRow("id not a number") << QStringList{"web_view_title_bar", "x"} << false;
        QTest::newRow("no id") << QStringList{"web_view_title_bar"} << false;
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("other") << QStringList{"--help", "3"} << false;
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(bool, titleBar);
        RecordingEnvironment env;
        const auto result = QCoro::waitFor(realRunApp(args, env));
        QCOMPARE(result == StartupResult::webViewTitleBar, titleBar);
        // Either the first step ends the run with 1 entry, or all 19 steps are recorded.
        QCOMPARE(env.steps.size(), titleBar ? 1 : kOrder.size());
    }

    // Uses the real environment, so side effects would be real. The window and logging checks read
    // process-wide state, which an earlier test could spoil; QtTest runs the slots in the order of
    // their declaration.
    void titleBarRunTouchesNothing() {
        const QString logs = FileUtil::userTempRoot() + QStringLiteral("/quill_logs");
        // Logs left by a previous run would otherwise fail the check below.
        QDir(logs).removeRecursively();
        AppStartupEnvironment env;
        const auto result = QCoro::waitFor(realRunApp({"web_view_title_bar", "3"}, env));
        QCOMPARE(result, StartupResult::webViewTitleBar);
        QVERIFY(!AppWindow::instance());
        QVERIFY(!LogUtil::enabled);
        QVERIFY(!QDir(logs).exists());
        // Looks for a folder named hive at any depth of the sandbox, since finding one would mean
        // that a settings store was created.
        QDirIterator it(quill_test::sandboxRoot(), {QStringLiteral("hive")}, QDir::Dirs,
                        QDirIterator::Subdirectories);
        QVERIFY(!it.hasNext());
    }

    // The window is built on the theme's font. Built before it, the window kept the platform's
    // default face while the event loop was not running yet, and every view below it that sets
    // its own size or weight drew in that face (its Chinese in another font's glyph forms).
    void windowIsBuiltOnTheThemeFont() {
        AppStartupEnvironment env;
        env.setupWindowSize();
        QVERIFY(AppWindow::instance());
        // Compares the requested families, not the face they resolve to, so the result does not
        // depend on the installed fonts.
        QCOMPARE(AppWindow::instance()->font().families(), ThemeUtil::defaultFontFamilies());
    }

    // The rows fit a width of at most 1080 and a height of at most 750 after 40 are taken off the
    // display: 768 gives 728, 600 gives 560, 1080 is capped at 750, and 790 just reaches the cap.
    void normalWindowSize_data() {
        QTest::addColumn<QSize>("display");
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768) << QSize(1080, 728);
        QTest::newRow("1024x600") << QSize(1024, 600) << QSize(1024, 560);
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1080, 750);
        QTest::newRow("exactly enough") << QSize(1080, 790) << QSize(1080, 750);
    }
    void normalWindowSize() {
        QFETCH(QSize, display);
        QFETCH(QSize, window);
        QCOMPARE(PcScreenUtil::getNormalWindowSize(display), window);
        AppWindow w(false);
        w.prepare(window, nullptr);
        QCOMPARE(w.size(), window);
        // The prepared size is also the minimum, so the window cannot be made smaller than it
        // starts.
        QCOMPARE(w.minimumSize(), window);
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    // The constructor's argument decides: false gives the frameless window tested above, true
    // leaves the system's frame on.
    void systemTitleBarOnlyOnWindows7() {
        AppWindow w(true);
        QVERIFY(!w.windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    // The rows fit three quarters of the window height, capped at 620: 700 gives 525, while 900
    // would give 675 and is cut. A height of 0 gives 0, not the cap.
    void dialogMaxHeight_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("max");
        QTest::newRow("900") << 900 << 620.0;
        QTest::newRow("700") << 700 << 525.0;
        QTest::newRow("not reported yet") << 0 << 0.0;
    }
    void dialogMaxHeight() {
        QFETCH(int, height);
        QFETCH(double, max);
        PcScreenUtil util;
        util.windowSize = QSize(1080, height);
        QCOMPARE(util.dialogMaxHeight(), max);
    }

    // The whole name must match, including case; a longer name that merely starts with it does not
    // count.
    void windows7Flag_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("windows7");
        QTest::newRow("exact") << "Windows 7" << true;
        QTest::newRow("ten") << "Windows 10" << false;
        QTest::newRow("lower case") << "windows 7" << false;
        QTest::newRow("longer") << "Windows 7 Service Pack 1" << false;
    }
    void windows7Flag() {
        QFETCH(QString, name);
        QFETCH(bool, windows7);
        PlatformUtil::applyVersionName(name);
        QCOMPARE(PlatformUtil::isWindows7, windows7);
        // The flag is static, so the row's name is replaced before another test runs. A failed
        // comparison above returns early and skips this.
        PlatformUtil::applyVersionName({});
#ifndef Q_OS_WIN
        QCOMPARE(PlatformUtil::getPlatform(), 0);
#endif
    }

    // Reading before init throws, and so does setting the values a second time, even through
    // initWith. Start-up must therefore run init exactly once, ahead of the first reader.
    void packageInfoIsSetOnce() {
        PackageUtil package;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, package.version());
        QCoro::waitFor(package.init());
        QCOMPARE(package.appName(), QStringLiteral("青简"));
        QVERIFY(!package.version().isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, package.initWith({}, {}, {}, {}));
    }
};

QUILL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
