/*
 * Clicks and types through the account dialogs as a user would, on an overlay host opened for the
 * test, with a fake server standing in for the account service. init() builds the host and server
 * and empties the session, gate and timing state that outlive a single test; cleanup() takes them
 * down again. A test shows a dialog, fetches its content through top(), sends events to its
 * widgets, then judges by widget state, dialog count, toasts or the server's record. Server
 * answers and pattern checks arrive through the event loop, so their results are polled with the
 * QTRY macros before anything that depends on them is read.
 */
#include "account/account.h"
#include "account/app_lock.h"
#include "account/token_store.h"
#include "base/timing_util.h"
#include "config/service_config.h"
#include "data/local/writer_db.h"
#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/dialogs/app_lock_gate.h"
#include "pages/main/dialogs/delete_account_dialog.h"
#include "pages/main/dialogs/login_dialog.h"
#include "pages/main/dialogs/sms_verify_dialog.h"
#include "pages/main/logics/delete_account_logic.h"
#include "pages/main/logics/login_logic.h"
#include "pages/main/logics/sms_verify_logic.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_server.h"
#include "support/test_env.h"
#include "widget/custom_alert_dialog.h"
#include "widget/gesture_password_dialog.h"
#include "widget/get_code_button.h"
#include "widget/themed_label.h"
#include "widget/underline_text_field.h"

#include <QLineEdit>

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <algorithm>

using quill_test::awaitTask;

// The account dialogs on a real overlay: the login typed and clicked through, the app lock at
// start (five failures, the right pattern, the SMS removal), the set mode's cross, the deletion
// form and the missing web-view alert.
class TestAccountDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // Created afresh in init(); the dialogs' requests reach it once it is made the API base.
    std::unique_ptr<FakeServer> server;
    // Counts calls of the presenter's third callback. appLockAtStart passes a counter there, so
    // running out of attempts can be observed without ending the test program.
    int destroyed = 0;

    // The content may be the wanted type itself or a wrapper around it, so the cast is tried first
    // and the child search second. The result is null when no dialog is open or none of its
    // widgets is a T. The pointer belongs to the open dialog: fetch it again after another dialog
    // is shown.
    template <typename T>
    T* top() const {
        QWidget* content = host->topDialogContent();
        if (auto* t = qobject_cast<T*>(content))
            return t;
        return content ? content->findChild<T*>() : nullptr;
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // One drag over the pad through the centres of `points`.
    static void drag(GesturePatternPad* pad, const QList<int>& points) {
        // sendEvent delivers before it returns, so the event can live on the stack and the pad has
        // handled each step when the next one is built.
        const auto send = [pad](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            QMouseEvent event(type, pos, pad->mapToGlobal(pos), Qt::LeftButton, buttons, {});
            QApplication::sendEvent(pad, &event);
        };
        // An empty list has no first point to ask for, so the press and release then fall at (5,
        // 5) with no move between them.
        const QPointF first = points.isEmpty() ? QPointF(5, 5) : pad->tracker().center(points.first());
        send(QEvent::MouseButtonPress, first, Qt::LeftButton);
        // The first point gets a move as well as the press: {8, 5, 2, 1, 0} sends one press, five
        // moves and one release.
        for (int p : points)
            send(QEvent::MouseMove, pad->tracker().center(p), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, first, Qt::NoButton);
    }

private Q_SLOTS:
    // Runs once for the whole class. These settings are process-wide, so init() has no need to
    // repeat them; the two empty socket actions leave the account nothing to connect or
    // disconnect.
    void initTestCase() {
        TokenStore::setKeyringEnabled(false);
        Account::_getInstance().setSocketActions({[] {}, [] {}});
        AppLock::setIterations(1000);
    }
    // Runs before each test function and again before each data row, so a row cannot see the
    // session, gate or counters of the row before it.
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("account_dialogs_hive"));
        QVERIFY(host);
        HUDUtil::setPresenter(host.get());
        // Short toasts, so that one message does not hold up the next while a test is polling for
        // it.
        OverlaySettings::current().toastDisplayMs = 30;
        OverlaySettings::current().toastGapMs = 10;
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase();
        server->addModule<FakeOAuth>();
        awaitTask(Account::_getInstance().clear());
        awaitTask(WriterDB::instance().dropOfflineDB());
        // The gate opens once per process; without this reset only the first test to call it would
        // get a dialog.
        AppLockGate::resetForTests();
        TimingUtil::reset();
        destroyed = 0;
    }
    void cleanup() {
        // The HUD was given a raw pointer to the host, so it is taken away before the host is
        // destroyed.
        HUDUtil::setPresenter(nullptr);
        host.reset();
        awaitTask(Account::_getInstance().clear());
        server.reset();
        ServiceConfig::clearAll();
        HiveUtil::close();
    }

    // Covers the refusal first and the login second: the same filled form is confirmed without the
    // agreement, then with it.
    void smsLoginByHand() {
        QVERIFY(LoginDialog().show(*host));
        auto* dialog = top<LoginDialogContent>();
        QVERIFY(dialog);
        QVERIFY(!dialog->passwordField()->isVisible());
        // The number is typed with spaces and the field keeps digits only: "138 0000 0051" becomes
        // "13800000051", the key under which the server files the code.
        QTest::keyClicks(dialog->mobileField()->lineEdit(), QStringLiteral("138 0000 0051"));
        QCOMPARE(dialog->mobileField()->text(), QStringLiteral("13800000051"));
        click(dialog->codeButton());
        // The countdown label is the sign that the request was answered, so the code can be read
        // from the server right after it without polling.
        QTRY_COMPARE(dialog->codeButton()->state()->text(), QStringLiteral("还剩60秒"));
        const QString code = server->accounts().smsCode(QStringLiteral("13800000051"));
        QTest::keyClicks(dialog->codeField()->lineEdit(), code);
        // Confirm is enabled by the filled fields alone. The agreement is still unticked here and
        // is checked at the click, which answers with a toast.
        QVERIFY(dialog->logic()->isConfirmEnabled());
        QSignalSpy toasts(host.get(), &OverlayHost::toastShown);
        click(dialog->confirmButton());
        QTRY_VERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last().first().toString(), LoginLogic::agreementToast);
        // Ticking the box writes the agreement to the store at once, before any login succeeds.
        click(dialog->agreementBox());
        QVERIFY(HiveUtil::getBool(LoginLogic::agreementKey));
        // The same button is clicked a second time straight away; the timing state is cleared so
        // that the first click has no bearing on it.
        TimingUtil::reset();
        click(dialog->confirmButton());
        QTRY_COMPARE(host->dialogCount(), 0);
        QVERIFY(Account::_getInstance().isLogin());
        QVERIFY(!host->isLoadingVisible());
    }

    // The mode switch swaps the code field for the password field in the same dialog. The
    // forgotten password link replaces the login dialog, so the count stays at 1 and does not grow
    // to 2.
    void passwordModeAndForgottenPassword() {
        LoginDialog().show(*host);
        auto* dialog = top<LoginDialogContent>();
        click(dialog->modeSwitch());
        QVERIFY(dialog->passwordField()->isVisible());
        QVERIFY(!dialog->codeField()->isVisible());
        QCOMPARE(dialog->passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
        click(dialog->forgotPassword());
        QTRY_VERIFY(top<SmsVerifyDialogContent>());
        QCOMPARE(host->dialogCount(), 1);
        QCOMPARE(top<SmsVerifyDialogContent>()->logic()->type(), 3);
        // Nobody is logged in, so there is no number to fill in and the field must accept typing.
        QVERIFY(!top<SmsVerifyDialogContent>()->mobileField()->lineEdit()->isReadOnly());
    }

    void webviewMissingOffersTheDownload() {
        // The agreement is stored beforehand; otherwise the click on the button could end in the
        // agreement toast and not reach the alert.
        HiveUtil::setBool(LoginLogic::agreementKey, true);
        LoginDialog().show(*host);
        auto* dialog = top<LoginDialogContent>();
        QCoreApplication::processEvents(); // the runtime check answers: no browser here
        click(dialog->qqButton());
        DialogCard* alert = quill_test::topDialogCard(*host);
        QVERIFY(alert);
        QVERIFY(quill_test::dialogButton(alert, QStringLiteral("立即下载")));
        // The alert lies over the login dialog, which stays open beneath it.
        QCOMPARE(host->dialogCount(), 2);
    }

    // Three passes through the gate: unlocking on the last attempt, running out of attempts, and
    // no pattern stored. The gate is reset between them.
    void appLockAtStart() {
        QVERIFY(awaitTask(AppLock::set({0, 1, 2, 5, 8}, QString())));
        int verified = 0;
        // The window's own end of the program, recorded.
        const auto presenter = AccountDialogPresenter::create(host.get(), {}, [this] { ++destroyed; });
        // True means that a dialog was opened. The callback waits for the right pattern, so
        // `verified` is still 0 after this call.
        QVERIFY(AppLockGate::checkOnce(*host, presenter, [&] { ++verified; }));
        QVERIFY(!AppLockGate::checkOnce(*host, presenter, [&] { ++verified; })); // once per process
        auto* content = top<GesturePasswordDialogContent>();
        QVERIFY(content);
        QVERIFY(!content->closeCross());
        host->back(); // Esc does not remove it
        QCOMPARE(host->dialogCount(), 1);
        // The stored path drawn backwards is wrong, so direction counts. The attempts left go 4,
        // 3, 2, 1, leaving one for the right pattern below. Each result is awaited before the next
        // drag, since the check finishes later than the release.
        for (int i = 0; i < 4; ++i) {
            drag(content->pad(), {8, 5, 2, 1, 0});
            QTRY_COMPARE(content->logic()->attemptsLeft(), 4 - i);
        }
        QCOMPARE(destroyed, 0);
        drag(content->pad(), {0, 1, 2, 5, 8});
        QTRY_COMPARE(verified, 1);
        QCOMPARE(host->dialogCount(), 0);

        AppLockGate::resetForTests();
        // A new dialog starts with the full five attempts again: the first failure below leaves 4,
        // not 0.
        AppLockGate::checkOnce(*host, presenter, {});
        content = top<GesturePasswordDialogContent>();
        // The fifth failure leaves 0 attempts, and the end callback has run by the time that 0 is
        // seen.
        for (int i = 0; i < 5; ++i) {
            drag(content->pad(), {4});
            QTRY_COMPARE(content->logic()->attemptsLeft(), 4 - i);
        }
        QCOMPARE(destroyed, 1);
        drag(content->pad(), {0, 1, 2, 5, 8});
        // Nothing should happen after the last attempt, so there is no change to poll for; the
        // short wait gives an unwanted reaction time to appear.
        QTest::qWait(20);
        QCOMPARE(destroyed, 1);

        // Without a stored pattern the window goes on at once.
        AppLock::clear();
        AppLockGate::resetForTests();
        // False has two meanings: the gate was already used, and the callback is not called, or no
        // pattern is stored, and the callback runs at once. Here it is the second, so `verified`
        // goes from 1 to 2.
        QVERIFY(!AppLockGate::checkOnce(*host, presenter, [&] { ++verified; }));
        QCOMPARE(verified, 2);
    }

    // The pattern dialog hands its presenter to the SMS removal: with the window's reset the
    // removal resets the navigation; without one every dialog over the old page goes all the same.
    void forgottenPatternIsRemovedBySms_data() {
        QTest::addColumn<bool>("windowReset");
        QTest::newRow("window's reset") << true;
        QTest::newRow("no reset of the window") << false;
    }
    void forgottenPatternIsRemovedBySms() {
        QFETCH(bool, windowReset);
        int resets = 0;
        // The reset callback only counts and does not rebuild any page, which is why the two rows
        // end with different dialog counts.
        const auto presenter = windowReset ? AccountDialogPresenter::create(host.get(), [&] { ++resets; })
                                           : AccountDialogPresenter::create(host.get());
        QVERIFY(awaitTask(AppLock::set({0, 1, 2, 5, 8}, QString())));
        AppLockGate::checkOnce(*host, presenter, {});
        click(top<GesturePasswordDialogContent>()->forgotLink());
        auto* sms = top<SmsVerifyDialogContent>();
        QVERIFY(sms);
        QCOMPARE(host->dialogCount(), 2); // on top of the pattern dialog
        QTest::keyClicks(sms->mobileField()->lineEdit(), QStringLiteral("13800000052"));
        click(sms->codeButton());
        // The code exists only once the server has handled the request, so the test waits for it
        // before typing it in.
        QTRY_VERIFY(!server->accounts().smsCode(QStringLiteral("13800000052")).isEmpty());
        QCOMPARE(server->accounts().smsType(QStringLiteral("13800000052")), 6);
        QTest::keyClicks(sms->codeField()->lineEdit(),
                         server->accounts().smsCode(QStringLiteral("13800000052")));
        click(sms->confirmButton());
        // With a reset callback the removal closes its own dialog, 2 to 1, and leaves the rest to
        // the callback. Without one it closes the pattern dialog too, down to 0. The stored
        // pattern is gone in both cases.
        if (windowReset) {
            QTRY_COMPARE(resets, 1);
            QCOMPARE(host->dialogCount(), 1); // the pattern dialog goes with the window's page
        } else {
            QTRY_COMPARE(host->dialogCount(), 0);
        }
        QVERIFY(!AppLock::isSet());
    }

    // Every request opens its own dialog, handed the same presenter.
    void presenterOpensEachDialog_data() {
        // The kind travels as an int and is cast back in the test; the second column is the class
        // name expected somewhere in the opened dialog.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("content");
        using Kind = AccountDialogRequest::Kind;
        QTest::newRow("login") << int(Kind::login) << "LoginDialogContent";
        QTest::newRow("sms verify") << int(Kind::smsVerify) << "SmsVerifyDialogContent";
        QTest::newRow("reset password") << int(Kind::resetPwd) << "ResetPwdDialogContent";
        QTest::newRow("reset mobile") << int(Kind::resetMobile) << "ResetMobileDialogContent";
        QTest::newRow("delete account") << int(Kind::deleteAccount) << "DeleteAccountDialogContent";
        QTest::newRow("edit account") << int(Kind::editAccount) << "ContentDialogFrame";
    }
    void presenterOpensEachDialog() {
        QFETCH(int, kind);
        QFETCH(QString, content);
        AccountDialogRequest request;
        request.kind = AccountDialogRequest::Kind(kind);
        request.type = SmsVerifyType::changeMobile;
        AccountDialogPresenter::create(host.get())->openAccountDialog(request);
        QCOMPARE(host->dialogCount(), 1);
        // This local hides the top() template for the rest of the function.
        QWidget* top = host->topDialogContent();
        QVERIFY(top);
        // findChildren leaves out the widget it is called on, so the content itself is put in
        // front of the list.
        QList<QWidget*> shown = top->findChildren<QWidget*>();
        shown.prepend(top);
        // className() gives the exact class, so a subclass of the expected type would not match.
        QVERIFY(std::any_of(shown.begin(), shown.end(), [&](QWidget* w) {
            return QString::fromLatin1(w->metaObject()->className()) == content;
        }));
    }

    // Choosing a pattern takes two equal drawings. Closing after the first one must store nothing;
    // drawing it twice stores it and calls onSet.
    void setModeCrossStoresNothing() {
        GesturePasswordDialog dialog;
        dialog.isVerify = false;
        int set = 0;
        dialog.onSet = [&] { ++set; };
        dialog.show(*host);
        auto* content = top<GesturePasswordDialogContent>();
        // The reverse of the verify mode, which has the forgotten link and no cross.
        QVERIFY(content->closeCross());
        QVERIFY(!content->forgotLink());
        drag(content->pad(), {0, 1, 2, 5, 8});
        QTRY_COMPARE(content->logic()->firstPattern(), (QList<int>{0, 1, 2, 5, 8}));
        click(content->closeCross());
        QTRY_COMPARE(host->dialogCount(), 0);
        QVERIFY(!AppLock::isSet());

        dialog.show(*host);
        // The first content went with its dialog, so the pointer is fetched again although the
        // same dialog object is shown.
        content = top<GesturePasswordDialogContent>();
        drag(content->pad(), {6, 4, 2, 5, 8});
        // The second drag counts as the repetition only after the first pattern has been taken in.
        // `set` reaching exactly 1 also shows that the cancelled round did not call onSet.
        QTRY_COMPARE(content->logic()->firstPattern().size(), 5);
        drag(content->pad(), {6, 4, 2, 5, 8});
        QTRY_COMPARE(set, 1);
        QVERIFY(AppLock::isSet());
        QVERIFY(awaitTask(AppLock::matches({6, 4, 2, 5, 8})));
        QCOMPARE(host->dialogCount(), 0);
    }

    void deleteAccountForm() {
        DeleteAccountDialog().show(*host);
        auto* dialog = top<DeleteAccountDialogContent>();
        QVERIFY(dialog);
        QVERIFY(!dialog->logic()->isConfirmEnabled());
        // One character over the limit: 201 go in, 200 remain and the counter reads 200/200. The
        // character is a single UTF-16 unit, so size() counts characters here.
        dialog->reasonField()->insertPlainText(QString(201, QChar(0x7406)));
        QCOMPARE(dialog->reasonField()->toPlainText().size(), 200);
        QCOMPARE(dialog->counter()->text(), QStringLiteral("200/200"));
        QSignalSpy toasts(host.get(), &OverlayHost::toastShown);
        click(dialog->confirmButton());
        QTRY_VERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last().first().toString(), DeleteAccountLogic::unavailableToast);
        // The toast is the whole answer to the click; the form stays open.
        QCOMPARE(host->dialogCount(), 1);
    }
};

// The class is declared in a .cpp file, so its moc output must be included below for the
// meta-object code to be compiled.
QUILL_TEST_MAIN(TestAccountDialogs)
#include "tst_account_dialogs.moc"
