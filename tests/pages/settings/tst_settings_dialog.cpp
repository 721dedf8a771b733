/*
 * Drives the settings dialog and its tab pages with synthetic clicks and key presses, then checks
 * stored values, toasts, bus events and what was handed to the URL opener. init() gives each test
 * its own overlay host, which shows the dialogs and also serves as toast presenter. Some tests
 * build one page directly; those about closing, recording or the version check show the whole
 * SettingsDialog and reach its content through the host. Account, hot keys, sync and package data
 * sit in process-wide instances, so state changed through them can outlast a test unless it is put
 * back.
 */
#include "support/test_env.h"

#include "account/account.h"
#include "account/app_lock.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "data/http/http.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/settings/dialogs/settings_controls.h"
#include "pages/settings/dialogs/settings_dialog.h"
#include "pages/settings/dialogs/settings_general_me_page.h"
#include "pages/settings/dialogs/settings_tab_about_me_page.h"
#include "pages/settings/dialogs/settings_tab_bak_page.h"
#include "pages/settings/dialogs/settings_tab_hot_key_page.h"
#include "pages/settings/logics/hot_key_recording_logic.h"
#include "pages/settings/logics/settings_general_logic.h"
#include "platform/file_picker.h"
#include "platform/package_util.h"
#include "services/backup/bak_util.h"
#include "services/hotkeys/hot_key_util.h"
#include "services/sync/sync_util.h"
#include "settings/hive_util.h"
#include "support/await_rest.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/fake_server/fake_app_info.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_url_opener.h"
#include "support/recording_main_page_presenter.h"
#include "widget/gesture_password_dialog.h"
#include "widget/settings_list_item_widget.h"
#include "widget/themed_label.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStandardPaths>

using quill_test::awaitTask;

// The settings dialog and its four tabs on a real overlay: what each control stores and starts,
// the hot-key recording rules, and how the dialog closes.
class TestSettingsDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // Filled in order of appearance by the toastShown connection made in init(), so first() tells
    // which toast came first in the current test.
    QStringList toasts;

    // w must not be null, because its rect is read before the event is sent.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Matches the exact text and returns the first hit, or null if there is none.
    // isVisibleTo(page) asks whether the button would show once the page does, so this also works
    // on pages that a test builds but never shows.
    template <typename T>
    static T* rowButton(QWidget* page, const QString& text) {
        for (auto* b : page->findChildren<T*>())
            if (b->text() == text && b->isVisibleTo(page))
                return b;
        return nullptr;
    }

    // Sets or clears token and user together, without any request. The account is a singleton, so
    // cleanup() calls this with false to keep a login from reaching the next test.
    static void logIn(bool on) {
        Account& account = Account::_getInstance();
        if (on) {
            account.token = QStringLiteral("token");
            UserEntity user;
            user.id = 1;
            account.user = user;
        } else {
            account.token.reset();
            account.user.reset();
        }
    }

private Q_SLOTS:
    void initTestCase() {
        Account::_getInstance().setSocketActions({[] {}, [] {}});
        AppLock::setIterations(1000);
        // The reset comes first so that initWith() starts from an empty state. Version 1.2.0 is
        // the installed version that aboutVersionCheck() measures the server's answers against.
        PackageUtil::instance().reset();
        PackageUtil::instance().initWith(QStringLiteral("青简"), QStringLiteral("quill"),
                                         QStringLiteral("1.2.0"), QStringLiteral("1"));
    }
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("settings_dialog_hive"));
        QVERIFY(host);
        HUDUtil::setPresenter(host.get());
        // Short times keep the toast checks quick; a QTRY check gives up after five seconds by
        // default.
        OverlaySettings::current().toastDisplayMs = 30;
        OverlaySettings::current().toastGapMs = 10;
        toasts.clear();
        // The connection ends with the host, which each test replaces, so no toast is recorded
        // twice although `this` lives through all tests.
        connect(host.get(), &OverlayHost::toastShown, this, [this](const QString& t) { toasts << t; });
        logIn(false);
    }
    void cleanup() {
        logIn(false);
        // The presenter is a raw pointer to the host, so it has to be taken away before the host
        // is destroyed.
        HUDUtil::setPresenter(nullptr);
        host.reset();
        ServiceConfig::clearAll();
    }

    // Logged out only the app lock; logged in the auto-sync row too, showing the stored interval.
    void generalTabRows() {
        {
            // The inner scope destroys the logged-out page before the login, so the second page is
            // built from scratch with the account present.
            SettingsGeneralMePage page;
            QVERIFY(page.appLockBox());
            QVERIFY(!page.autoSyncBox());
        }
        logIn(true);
        // Stored before the page is built, because the box has to take its text from the stored
        // value: 30 gives "30分钟".
        SyncUtil::instance().setAutoSyncDuration(30);
        SettingsGeneralMePage page;
        QVERIFY(page.autoSyncBox());
        QCOMPARE(page.autoSyncBox()->text(), QStringLiteral("30分钟"));
        // The sync instance is shared and cleanup() does not touch it, so the interval is set back
        // to 0 here.
        SyncUtil::instance().setAutoSyncDuration(0);
    }

    // A choice stores its minutes and restarts the timer, also for the same entry; "不自动同步"
    // stops it.
    void autoSyncChoiceRearmsTheTimer() {
        // A separate instance with short intervals leaves the shared one alone. The second number
        // is the milliseconds that count as one minute of auto-sync: one minute gives a timer
        // interval of 20, sixty minutes give 1200.
        SyncUtil sync(SyncUtil::Intervals{1000, 20});
        SettingsGeneralLogic::selectAutoSyncDuration(sync, 1);
        QCOMPARE(HiveUtil::getInt(SyncUtil::autoSyncDurationKey), qint64(1));
        QVERIFY(sync.autoSyncTimer && sync.autoSyncTimer->isActive());
        QCOMPARE(sync.autoSyncTimer->interval(), 20);
        QCOMPARE(SettingsGeneralLogic::autoSyncDurationIndex(sync), 1);
        // About 10 of the 20 ms pass here. Choosing the same entry again must lift the remaining
        // time back to nearly 20, whereas a timer that was merely left running would have less
        // than before.
        QTest::qWait(10);
        const int left = sync.autoSyncTimer->remainingTime();
        SettingsGeneralLogic::selectAutoSyncDuration(sync, 1);
        QVERIFY(sync.autoSyncTimer->remainingTime() > left); // started again from a full interval
        // The argument is the position in the list, not the minutes: entry 6 stands for 60
        // minutes, hence 60 * 20 ms.
        SettingsGeneralLogic::selectAutoSyncDuration(sync, 6);
        QCOMPARE(sync.autoSyncTimer->interval(), 60 * 20);
        SettingsGeneralLogic::selectAutoSyncDuration(sync, 0);
        QCOMPARE(HiveUtil::getInt(SyncUtil::autoSyncDurationKey), qint64(0));
        // Both ways of stopping are accepted, a timer that is gone and one that is still there but
        // inactive.
        QVERIFY(!sync.autoSyncTimer || !sync.autoSyncTimer->isActive());
    }

    // Off needs no pattern and takes effect at once; on opens the set mode, whose cross stores
    // nothing.
    void appLockOnAndOff() {
        // The lock is set before the page is built, so the box starts out checked and the first
        // click switches it off.
        QVERIFY(awaitTask(AppLock::set({0, 1, 2, 5, 8}, QString())));
        auto* page = new SettingsGeneralMePage;
        host->content()->setParent(nullptr);
        host->setContent(page);
        QVERIFY(page->appLockBox()->isChecked());
        click(page->appLockBox());
        QVERIFY(!AppLock::isSet());
        // Checked without waiting: switching off is finished when the click returns, and no dialog
        // may have been opened for it.
        QCOMPARE(host->dialogCount(), 0);
        QVERIFY(!page->appLockBox()->isChecked());

        click(page->appLockBox());
        QTRY_COMPARE(host->dialogCount(), 1);
        auto* gesture = qobject_cast<GesturePasswordDialogContent*>(host->topDialogContent());
        QVERIFY(gesture);
        click(gesture->closeCross());
        QTRY_COMPARE(host->dialogCount(), 0);
        QVERIFY(!AppLock::isSet());
        // The box follows the stored lock, not the click: the cross left no pattern behind, so the
        // box has to be unchecked again.
        QVERIFY(!page->appLockBox()->isChecked());
    }

    // First use: plain text format, no daily backup, no last time, and the default folder made.
    // "立即备份" writes a new run even on a day with a backup; a chosen folder takes the next run,
    // a cancelled chooser changes nothing; "查看" makes a deleted folder again before opening it.
    void backupTab() {
        QVERIFY(BakUtil::lastBakTime().isEmpty());
        // The picker holds this variable by reference, so the test can change the answer between
        // clicks. It is empty at first, and calling an empty std::function throws, so it needs a
        // value before the first click on "修改".
        std::function<std::optional<QString>(QString title)> choose;
        FilePicker::setFolder([&choose](QString title) -> QCoro::Task<std::optional<QString>> {
            co_return choose(std::move(title));
        });
        // Declared after `choose` and therefore run before it is destroyed, even when a failed
        // check returns early. Otherwise the picker would keep a reference to a dead local.
        const auto noPicker = qScopeGuard([] { FilePicker::setFolder({}); });
        SettingsTabBakPage page;
        const QString defaultDir = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                       .filePath(QStringLiteral("青简写作备份"));
        QCOMPARE(QDir::cleanPath(page.bakPath()), QDir::cleanPath(defaultDir));
        QVERIFY(QDir(defaultDir).exists());
        QVERIFY(!BakUtil::isInnerFormat());
        QVERIFY(!BakUtil::isAutoBak());
        auto boxes = page.findChildren<SettingsCheckBox*>();
        // Collecting every checked label and comparing the whole list proves two things at once:
        // the plain format is on, and no other box is.
        QStringList checked;
        for (auto* b : boxes)
            if (b->isChecked())
                checked << b->label();
        QCOMPARE(checked, QStringList{QStringLiteral("通用格式")});

        click(rowButton<SettingsCheckBox>(&page, QStringLiteral("专用格式")));
        QVERIFY(BakUtil::isInnerFormat());
        click(rowButton<SettingsCheckBox>(&page, QStringLiteral("每日自动备份")));
        QVERIFY(BakUtil::isAutoBak());

        int chooserCalls = 0;
        QString title;
        // An empty optional is the cancelled chooser. The click only starts the coroutine, so the
        // call count is waited for before the title and the unchanged path are checked.
        choose = [&](QString asked) {
            ++chooserCalls;
            title = asked;
            return std::optional<QString>();
        };
        click(rowButton<SettingsRowButton>(&page, QStringLiteral("修改")));
        QTRY_COMPARE(chooserCalls, 1);
        QCOMPARE(title, QStringLiteral("选择备份位置"));
        QCOMPARE(QDir::cleanPath(page.bakPath()), QDir::cleanPath(defaultDir));

        const QString chosen = QDir(quill_test::sandboxRoot()).filePath(QStringLiteral("elsewhere/bak"));
        // Makes only the parent folder "elsewhere". The folder "bak" has to come from the page,
        // which is what the exists() check below proves.
        QVERIFY(QDir().mkpath(QFileInfo(chosen).path()));
        choose = [&](QString) { return std::optional<QString>(chosen); };
        click(rowButton<SettingsRowButton>(&page, QStringLiteral("修改")));
        QTRY_COMPARE(page.bakPath(), chosen);
        QVERIFY(QDir(chosen).exists());

        FakeUrlOpener opener;
        // With the folder deleted first, finding it after the click shows that "查看" made it again.
        QDir(chosen).removeRecursively();
        click(rowButton<SettingsRowButton>(&page, QStringLiteral("查看")));
        QVERIFY(QDir(chosen).exists());
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(chosen)});

        // With no live book the run writes nothing but both toasts are shown.
        awaitTask(page.doOnceBak());
        QTRY_VERIFY(toasts.contains(SettingsTabBakPage::doneToast));
        // Holds only while no earlier step of this test shows a toast, since the list has been
        // filling since init().
        QCOMPARE(toasts.first(), SettingsTabBakPage::startedToast);
    }

    // Outcomes and modifiers travel as int, so the table needs no metatype for them;
    // recordingRules() converts them back. `stored` is only the beginning of the stored text, up
    // to the end of the modifier list, and an empty one means that no key is compared.
    void recordingRules_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("stored");
        using O = HotKeyRecordingLogic::Outcome;
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                  meta = Qt::MetaModifier;
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << int(O::noKey) << "";
        QTest::newRow("Ctrl+Shift+G") << int(Qt::Key_G) << (ctrl | shift) << int(O::recorded)
                                      << R"({"keyCode":"keyG","modifiers":["control","shift"])";
        QTest::newRow("Shift+Ctrl+G same") << int(Qt::Key_G) << (shift | ctrl) << int(O::recorded)
                                           << R"({"keyCode":"keyG","modifiers":["control","shift"])";
        // With Shift held, Qt reports the character typed, here "!", and not the key. The stored
        // code must still name the digit key, digit1.
        QTest::newRow("shifted symbol") << int(Qt::Key_Exclam) << (ctrl | shift) << int(O::recorded)
                                        << R"({"keyCode":"digit1","modifiers":["control","shift"])";
        // Modifier flags carry no order, so the order in the stored list comes from the
        // conversion: alt stands before meta although meta is written first here.
        QTest::newRow("Alt+Win") << int(Qt::Key_K) << (meta | alt) << int(O::recorded)
                                 << R"({"keyCode":"keyK","modifiers":["alt","meta"])";
        QTest::newRow("plain letter") << int(Qt::Key_H) << 0 << int(O::refused) << "";
        QTest::newRow("Shift only") << int(Qt::Key_H) << shift << int(O::refused) << "";
        // A function key needs no modifier, unlike the plain letter above, and is stored with an
        // empty modifier list.
        QTest::newRow("bare F5") << int(Qt::Key_F5) << 0 << int(O::recorded)
                                 << R"({"keyCode":"f5","modifiers":[])";
        // Ctrl is held, yet the result is noKey and not refused: a key without a code is passed
        // over just like a lone modifier.
        QTest::newRow("unknown key") << int(Qt::Key_VolumeUp) << ctrl << int(O::noKey) << "";
    }
    void recordingRules() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, outcome);
        QFETCH(QString, stored);
        const auto result = HotKeyRecordingLogic::fromKeyPress(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(result.outcome), outcome);
        if (!stored.isEmpty())
            QVERIFY2(HotKeyUtil::toStoredText(result.key).startsWith(stored),
                     qPrintable(HotKeyUtil::toStoredText(result.key)));
    }

    // A selected row takes every press until a press elsewhere: Ctrl alone does nothing, Ctrl +
    // Shift + G is stored with one event, Ctrl + H replaces it, a key without Ctrl, Alt or Win is
    // refused with a toast; a tab switch keeps the selection, the cross ends it with the dialog.
    void hotKeyRecordingInTheDialog() {
        int events = 0;
        auto sub = eventBus().on<HotKeyChangedEvent>([&](const HotKeyChangedEvent&) { ++events; });
        // The temporary SettingsDialog is gone after this statement. What stays is the content on
        // the host, which is why the test fetches it from there.
        SettingsDialog{}.show(*host);
        QTRY_COMPARE(host->dialogCount(), 1);
        auto* dialog = qobject_cast<SettingsDialogContent*>(host->topDialogContent());
        QVERIFY(dialog);
        QCOMPARE(dialog->selectedIndex(), 0);
        click(dialog->tabEntry(2));
        QCOMPARE(dialog->selectedIndex(), 2);
        auto* page = qobject_cast<SettingsTabHotKeyPage*>(dialog->page(2));
        // Builds the expected text with the same hotKeyDesc() the program uses, so the test does
        // not fix how a combination is written out.
        const auto label = [](const char* key) {
            return HotKeyUtil::hotKeyDesc(
                HotKey::create(QString::fromLatin1(key), {KeyModifier::control, KeyModifier::shift}));
        };
        QCOMPARE(page->keyBox(HotKeyType::fullBookFindReplace)->text(), label("keyF"));
        click(page->keyBox(HotKeyType::fullBookFindReplace));
        QVERIFY(HotKeyUtil::instance().isRecording());
        QCOMPARE(page->selectedType(), std::optional<HotKeyType>(HotKeyType::fullBookFindReplace));

        // The keys go to the host and not to the selected box, since a recording has to catch
        // presses wherever they arrive.
        QTest::keyPress(host.get(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(host.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(events, 1);
        QCOMPARE(page->keyBox(HotKeyType::fullBookFindReplace)->text(), label("keyG"));
        QTest::keyClick(host.get(), Qt::Key_H, Qt::ControlModifier);
        QTRY_COMPARE(events, 2);
        QCOMPARE(HotKeyUtil::getHotKey(HotKeyType::fullBookFindReplace).keyCode, QStringLiteral("keyH"));
        QTest::keyClick(host.get(), Qt::Key_J);
        QTRY_VERIFY(toasts.contains(HotKeyRecordingLogic::refusedToast));
        QCOMPARE(HotKeyUtil::getHotKey(HotKeyType::fullBookFindReplace).keyCode, QStringLiteral("keyH"));
        // Esc is a key to record, not the dialog's back key.
        QTest::keyClick(host.get(), Qt::Key_Escape);
        QCOMPARE(host->dialogCount(), 1);

        click(dialog->page(2)); // a press outside every key box
        // The recording flag is in the shared HotKeyUtil and the selection is in the page; one
        // press outside has to clear both.
        QVERIFY(!HotKeyUtil::instance().isRecording());
        QVERIFY(!page->selectedType());

        // The pages live as long as the dialog: a tab switch shows the same page again (and, being
        // a press outside the key boxes, ends a recording).
        click(page->keyBox(HotKeyType::sync));
        click(dialog->tabEntry(0));
        QVERIFY(!HotKeyUtil::instance().isRecording());
        click(dialog->tabEntry(2));
        QCOMPARE(dialog->page(2), page);

        click(page->keyBox(HotKeyType::boos));
        QVERIFY(HotKeyUtil::instance().isRecording());
        click(dialog->closeCross());
        QTRY_COMPARE(host->dialogCount(), 0);
        // The flag would outlive the dialog if closing left it on, because no page would remain to
        // end the recording.
        QVERIFY(!HotKeyUtil::instance().isRecording());
        // Still two, for G and H. The lone Ctrl, the refused J, the bare Esc and the two
        // recordings ended without a key have posted nothing.
        QCOMPARE(events, 2);
        HotKeyUtil::setHotKey(HotKeyUtil::getDefaultHotKey(HotKeyType::fullBookFindReplace),
                              HotKeyType::fullBookFindReplace);
    }

    // The quick-input choice is stored by name and posts no event.
    void quickInputModifier() {
        int events = 0;
        auto sub = eventBus().on<HotKeyChangedEvent>([&](const HotKeyChangedEvent&) { ++events; });
        QCOMPARE(HotKeyRecordingLogic::quickInputIndex(), 0);
        HotKeyRecordingLogic::selectQuickInputModifier(1);
        QCOMPARE(HiveUtil::getString(HotKeyUtil::quickInputModifierKey), QStringLiteral("meta"));
        // Built after the choice, so its box has to read the stored "meta" and show it as "Win".
        SettingsTabHotKeyPage page;
        QCOMPARE(page.quickInputBox()->text(), QStringLiteral("Win"));
        // Events are delivered later, so a count of zero means something only after the bus has
        // been drained.
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(events, 0);
        HotKeyRecordingLogic::selectQuickInputModifier(0);
    }

    // A click on the mask and Esc leave the dialog open; only the cross closes it.
    void onlyTheCrossCloses() {
        SettingsDialog{}.show(*host);
        QTRY_COMPARE(host->dialogCount(), 1);
        auto* dialog = qobject_cast<SettingsDialogContent*>(host->topDialogContent());
        // A point in the host's corner lies outside the dialog and so hits the mask.
        QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(3, 3));
        host->back();
        // A close that was wrongly started gets time to run; without the wait the count could
        // still be 1 and hide it.
        QTest::qWait(5);
        QCOMPARE(host->dialogCount(), 1);
        click(dialog->closeCross());
        QTRY_COMPARE(host->dialogCount(), 0);
    }

    // Copy puts the id alone on the clipboard; "打开目录" hands the log folder to the launcher.
    void aboutTabActions() {
        ServiceConfig::setValue(SettingsTabAboutMePage::supportWechatName, QStringLiteral("quill_help"));
        SettingsTabAboutMePage page(nullptr);
        click(rowButton<SettingsRowButton>(&page, QStringLiteral("拷贝")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quill_help"));
        QTRY_VERIFY(toasts.contains(SettingsTabAboutMePage::copiedToast));
        FakeUrlOpener opener;
        // Removed first, so that the exists() check below shows the button makes the log folder
        // again.
        QDir(LogUtil::getLogsDirectory()).removeRecursively();
        click(rowButton<SettingsRowButton>(&page, QStringLiteral("打开目录")));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(LogUtil::getLogsDirectory())});
        QVERIFY(QDir(LogUtil::getLogsDirectory()).exists());
        // The site's pages are pages of the web host; only web addresses open.
        ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("www.example.com"));
        opener.opened.clear();
        click(rowButton<SettingsRowButton>(&page, QStringLiteral("打开网页")));
        QCOMPARE(opener.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/ys/useragreement.html"))});
        opener.opened.clear();
        // The refused address comes first and the list must hold just the second one, which proves
        // that the file address never reached the opener.
        SettingsTabAboutMePage::openWebPage(QStringLiteral("file:///etc"));
        SettingsTabAboutMePage::openWebPage(QStringLiteral("https://example.com/w"));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/w"))});
    }

    // "检查更新": the latest installed toasts so; a release offered only on a manual check is
    // offered through the presenter the dialog was opened with; an unreachable server toasts the
    // failure.
    void aboutVersionCheck() {
        const auto presenter = quill_test::RecordingMainPagePresenter::create();
        Http::_getInstance().setIdentitySource([] { return Http::Identity{}; });
        PackageUtil::instance().reset();
        PackageUtil::instance().initWith(QStringLiteral("青简"), QStringLiteral("quill"),
                                         QStringLiteral("1.2.0"), QStringLiteral("1"));
        // Held by pointer so that the test can destroy the server halfway and make it unreachable.
        auto server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        // A reference into the server's own module: changing it changes the next answer, and it
        // must not be used after server.reset().
        auto& info = server->addModule<FakeAppInfo>();
        info.version.data = {{"id", 1}, {"clientType", 3}, {"version", "1.2.0"}, {"upgradeType", 2}};
        SettingsDialog{presenter}.show(*host);
        QTRY_COMPARE(host->dialogCount(), 1);
        auto* dialog = qobject_cast<SettingsDialogContent*>(host->topDialogContent());
        QVERIFY(dialog);
        QWidget* page = dialog->page(3);
        // Checked before the click, because click() would read through a null pointer if the
        // button were not found.
        QVERIFY(rowButton<SettingsRowButton>(page, QStringLiteral("检查更新")));
        click(rowButton<SettingsRowButton>(page, QStringLiteral("检查更新")));
        QTRY_VERIFY(toasts.contains(QStringLiteral("当前已是最新版本")));
        info.version.data["version"] = "1.3.0";
        info.version.data["upgradeType"] = 1; // offered on a manual check only
        click(rowButton<SettingsRowButton>(page, QStringLiteral("检查更新")));
        QTRY_COMPARE(presenter->asked, QStringList{"upgrade"});
        QCOMPARE(presenter->upgrades.first().version.value_or(QString()), QStringLiteral("1.3.0"));
        // The API base still points at the stopped server, so the next check fails to connect.
        // Clearing the toasts makes sure that the one awaited below belongs to this failure.
        server.reset();
        toasts.clear();
        click(rowButton<SettingsRowButton>(page, QStringLiteral("检查更新")));
        QTRY_VERIFY(!toasts.isEmpty());
        // Still one entry: the failed check must not offer the upgrade a second time.
        QCOMPARE(presenter->asked, QStringList{"upgrade"});
        click(dialog->closeCross());
        QTRY_COMPARE(host->dialogCount(), 0);
        Http::_getInstance().setIdentitySource({});
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so the generated moc code
// has to be included here, after the class.
QUILL_TEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
