/*
 * Takes the dialog controllers through code request, verification and the step that follows,
 * against a fake server. The usual path is that a controller gets a number and asks for a code,
 * the test reads that code from the server's accounts and types it in, and the confirm sends the
 * request. The checks then compare exact request bodies, the view's closes, the dialogs the
 * presenter opened and the stored login. Replies arrive through the event loop, so results are
 * awaited before exact comparisons. The fixture starts and stops the server around each test, and
 * init also clears the app lock and the logout counter, which would otherwise carry over between
 * rows.
 */
#include "account/account.h"
#include "account/app_lock.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/main/logics/delete_account_logic.h"
#include "pages/main/logics/reset_mobile_logic.h"
#include "pages/main/logics/reset_pwd_logic.h"
#include "pages/main/logics/sms_verify_logic.h"
#include "support/account_flow_fixture.h"
#include "support/await_rest.h"
#include "support/test_env.h"

using json = nlohmann::ordered_json;
using quill_test::awaitTask;

// The verification dialog's purposes and the steps they lead to (new password, new number,
// account deletion, app-lock removal, binding a QQ/WeChat account to a number).
class TestAccountFlows : public QObject {
    Q_OBJECT

    quill_test::AccountFlowFixture fx;
    // One handler, registered once for the whole run, raises this count; init sets it back to 0
    // before each row, so a test can compare with an absolute number.
    int logoutEvents = 0;
    EventBus::Subscription subscription;

    template <typename L>
    using Dialog = quill_test::FlowDialog<L>;

    // Asks for a code of the dialog's purpose and types what the phone received.
    QString requestCode(SmsVerifyLogic& logic, const QString& mobile) {
        logic.setMobile(mobile);
        logic.onClickGetCode();
        // The wait is for the code in the server's own records, not for the reply to reach the
        // controller. On a timeout the result is empty and the caller has to check it, because
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // string.
        if (!QTest::qWaitFor([&] { return !fx.server->accounts().smsCode(mobile).isEmpty(); }))
            return {};
        const QString code = fx.server->accounts().smsCode(mobile);
        logic.setCode(code);
        return code;
    }

private Q_SLOTS:
    void initTestCase() {
        quill_test::AccountFlowFixture::initOnce(QStringLiteral("tst_account_flows"));
        AppLock::setIterations(1000);
        subscription =
            eventBus().on<LogoutSuccessEvent>([this](const LogoutSuccessEvent&) { ++logoutEvents; });
    }
    void init() {
        QVERIFY(fx.start());
        AppLock::clear();
        logoutEvents = 0;
    }
    void cleanup() { fx.stop(); }

    void afterVerification_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("closes");
        QTest::addColumn<int>("opened"); // -1 none, else the kind
        QTest::newRow("3 reset password")
            << 3 << "安全验证" << 1 << int(AccountDialogRequest::Kind::resetPwd);
        QTest::newRow("4 change mobile")
            << 4 << "安全验证" << 1 << int(AccountDialogRequest::Kind::resetMobile);
        QTest::newRow("5 delete account")
            << 5 << "注销账号" << 1 << int(AccountDialogRequest::Kind::deleteAccount);
        // This purpose closes its dialog and opens no other. Its effect shows in the last two
        // checks of the test: the lock is gone and the navigation was reset once.
        QTest::newRow("6 remove app lock") << 6 << "移除应用锁" << 1 << -1;
        // A type without a follow-up step. The code is still sent and verified, but the dialog
        // stays open, nothing is opened and the lock remains.
        QTest::newRow("9 unknown") << 9 << "" << 0 << -1;
    }
    void afterVerification() {
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(int, closes);
        QFETCH(int, opened);
        // The lock is set without an owner. With one, the removal dialog would fix the number to
        // the owner's, and the check below that the number is editable would fail for type 6.
        QVERIFY(awaitTask(AppLock::set({0, 1, 2, 5, 8}, QString())));
        const QString mobile = QStringLiteral("13800000031");
        Dialog<SmsVerifyLogic> d(fx.presenter, type, json());
        QCOMPARE(d.logic->title(), title);
        QVERIFY(d.logic->isMobileEditable()); // logged out
        const QString code = requestCode(*d.logic, mobile);
        QVERIFY(!code.isEmpty());
        // The comparison is on text, so the order of the keys counts as well as their values;
        // ordered_json keeps the order in which they were inserted.
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/sms/send")).first()),
                 QStringLiteral(R"({"mobile":"%1","type":%2})").arg(mobile).arg(type));
        QVERIFY(d.logic->isConfirmEnabled());
        d.logic->onClickConfirm();
        QTRY_COMPARE(fx.sent(QStringLiteral("/app/sms/verify")).size(), 1);
        // The two-argument call fills %1 and %2 in one pass, and the next call fills the lowest
        // marker left, %3. For type 3 the text ends with "type":3 and a closing brace.
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/sms/verify")).first()),
                 QStringLiteral(R"({"mobile":"%1","code":"%2","type":%3})").arg(mobile, code).arg(type));
        QTRY_COMPARE(d.view.closes, closes);
        // For the unknown type the expected count is 0, so the wait above passes at once, before
        // the reply has been handled. The pause gives a late or second close time to show up
        // before the count is compared again.
        QTest::qWait(20);
        QCOMPARE(d.view.closes, closes);
        if (opened < 0) {
            QVERIFY(fx.presenter->opened.isEmpty());
        } else {
            QCOMPARE(fx.presenter->opened.size(), 1);
            QCOMPARE(int(fx.presenter->opened.first().kind), opened);
            // Type 3 hands on the number together with the code, since the password request sends
            // both. For type 4 the number is enough: the change of number asks for a code of its
            // own, sent to the new number.
            if (type == 3) {
                QCOMPARE(fx.presenter->opened.first().mobile, mobile);
                QCOMPARE(fx.presenter->opened.first().code, code);
            }
            if (type == 4)
                QCOMPARE(fx.presenter->opened.first().mobile, mobile);
        }
        // Only the removal of the lock clears it, and resets the navigation.
        QCOMPARE(AppLock::isSet(), type != 6);
        QCOMPARE(fx.presenter->navigationResets, type == 6 ? 1 : 0);
    }

    void loggedInVerifiesTheAccountsNumber() {
        FakeAccount& user = fx.server->accounts().addAccount(QStringLiteral("13800000032"));
        fx.logIn(user);
        Dialog<SmsVerifyLogic> d(fx.presenter, SmsVerifyType::changeMobile, json());
        QCOMPARE(d.logic->mobile(), user.mobile);
        QVERIFY(!d.logic->isMobileEditable());
        // While logged in the number comes from the account, so setting another one has no effect
        // and the dialog keeps the account's number.
        d.logic->setMobile(QStringLiteral("13900000000"));
        QCOMPARE(d.logic->mobile(), user.mobile);

        // A record without a number: nothing to verify, the confirm never enables.
        Account::_getInstance().user->mobile.reset();
        Dialog<SmsVerifyLogic> empty(fx.presenter, SmsVerifyType::resetPassword, json());
        QCOMPARE(empty.logic->mobile(), QString());
        empty.logic->setMobile(QStringLiteral("13900000000"));
        // The code has its six digits and the number typed above was ignored, so the empty number
        // is what holds the confirm back.
        empty.logic->setCode(QStringLiteral("123456"));
        QVERIFY(!empty.logic->isConfirmEnabled());
    }

    void appLockRemovalIsBoundToItsOwner() {
        QVERIFY(awaitTask(AppLock::set({0, 1, 2, 5, 8}, QStringLiteral("13800000033"))));
        // Logged out, and logged in as someone else: only the owner's number.
        Dialog<SmsVerifyLogic> out(fx.presenter, SmsVerifyType::removeAppLock, json());
        QCOMPARE(out.logic->mobile(), QStringLiteral("13800000033"));
        QVERIFY(!out.logic->isMobileEditable());
        FakeAccount& other = fx.server->accounts().addAccount(QStringLiteral("13800000034"));
        fx.logIn(other);
        // A new dialog is built after the login so that it sees the changed state. The account
        // logged in ends in 34, yet the number shown is still the lock owner's, ending in 33.
        Dialog<SmsVerifyLogic> in(fx.presenter, SmsVerifyType::removeAppLock, json());
        QCOMPARE(in.logic->mobile(), QStringLiteral("13800000033"));
        QVERIFY(!in.logic->isMobileEditable());
        // A lock set while logged out follows the login state as before.
        QVERIFY(awaitTask(AppLock::set({0, 1, 2, 5, 8}, QString())));
        // Setting the lock again replaced the owner ending in 33 with none, so the number now
        // comes from the logged-in account, ending in 34.
        Dialog<SmsVerifyLogic> free(fx.presenter, SmsVerifyType::removeAppLock, json());
        QCOMPARE(free.logic->mobile(), other.mobile);
    }

    void bindMobileLogsIn() {
        json map = json::object();
        // These entries are sent on unchanged, after the number and the code, so their order here
        // decides the expected body below. The platform is a number, the others are strings.
        map["authType"] = "2";
        map["openId"] = "wx-open-7";
        map["unionId"] = "union-7";
        map["deviceName"] = "desk";
        map["deviceModel"] = "model";
        map["deviceUuid"] = "uuid-7";
        map["deviceVersion"] = "12";
        map["platform"] = 4;
        const QString mobile = QStringLiteral("13800000035");
        Dialog<SmsVerifyLogic> d(fx.presenter, SmsVerifyType::bindMobile, map);
        QCOMPARE(d.logic->subtitle(), QStringLiteral("验证您的手机号码，完成注册"));
        const QString code = requestCode(*d.logic, mobile);

        // The refusal has HTTP status 200 and carries its own status in the body, so the
        // controller must read the body to notice it. The fault is used up by the first confirm,
        // and the second reaches the server's normal handler.
        fx.server->injectFault(
            QStringLiteral("/app/auth/bindMobile"),
            FakeFault{FakeFault::Kind::rawBody, 200, R"({"status":400,"message":"绑定失败"})", 1});
        d.logic->onClickConfirm();
        // value(0) gives an empty string while there is no toast yet, so the comparison can be
        // repeated until one arrives without reading outside the list.
        QTRY_COMPARE(fx.hud->toasts.value(0), QStringLiteral("绑定失败"));
        QCOMPARE(d.view.closes, 0);
        QCOMPARE(d.logic->mobile(), mobile);
        QCOMPARE(d.logic->code(), code);

        // Ends the debounce window the first confirm opened; without this the second confirm could
        // be dropped as a double click.
        TimingUtil::reset();
        d.logic->onClickConfirm();
        QTRY_COMPARE(d.view.closes, 1);
        // mid(1) takes the opening brace off the dumped map, so its entries continue the object
        // begun with mobile and code, and the map's closing brace ends the whole text.
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/auth/bindMobile")).last()),
                 QStringLiteral(R"({"mobile":"%1","code":"%2",)").arg(mobile, code) +
                     QString::fromStdString(map.dump()).mid(1));
        QVERIFY(Account::_getInstance().isLogin());
        // Binding also links the third-party identity to the account. The lookup is by kind and
        // union id, the same two values the map carried.
        QCOMPARE(fx.oauth->linkedAccount(QStringLiteral("2"), QStringLiteral("union-7")),
                 fx.server->accounts().byMobile(mobile));
    }

    void resetPasswordThenLogin_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged out") << false;
        QTest::newRow("logged in") << true;
    }
    void resetPasswordThenLogin() {
        QFETCH(bool, loggedIn);
        // The reference points at the server's own record, so the password check near the end
        // reads what the request changed there.
        FakeAccount& user =
            fx.server->accounts().addAccount(QStringLiteral("13800000036"), QStringLiteral("old-pass"));
        if (loggedIn)
            fx.logIn(user);
        // Copied before the reset and compared at the end in both rows: a new password neither
        // ends a running login nor starts one.
        const std::optional<QString> token = Account::_getInstance().token;
        QString code;
        {
            // The code is requested and typed here but not confirmed. The reset request carries it
            // to the server itself, so this dialog may go before the next one is built.
            Dialog<SmsVerifyLogic> verify(fx.presenter, SmsVerifyType::resetPassword, json());
            code = requestCode(*verify.logic, user.mobile);
        }
        Dialog<ResetPwdLogic> d(fx.presenter, user.mobile, code);
        // Five characters are too short for a password; the eight of "new-pass" enable the
        // confirm.
        d.logic->setPassword(QStringLiteral("12345"));
        QVERIFY(!d.logic->isConfirmEnabled());
        d.logic->onClickConfirm(); // ignored while disabled
        d.logic->setPassword(QStringLiteral("new-pass"));
        QVERIFY(d.logic->isConfirmEnabled());
        d.logic->onClickConfirm();
        // Both clicks run before the event loop handles a reply, so the second one meets a request
        // still on its way. The count of one request below shows that it was dropped.
        d.logic->onClickConfirm(); // within the debounce window
        QTRY_COMPARE(d.view.closes, 1);
        QCOMPARE(d.view.awaitedToasts, QStringList{ResetPwdLogic::doneToast});
        const auto resets = fx.sent(QStringLiteral("/app/auth/resetPwd"));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(
            fx.bodyOf(resets.first()),
            QStringLiteral(R"({"mobile":"%1","code":"%2","password":"new-pass"})").arg(user.mobile, code));
        QCOMPARE(user.password, QStringLiteral("new-pass"));
        QCOMPARE(fx.presenter->opened.size(), loggedIn ? 0 : 1);
        if (!loggedIn)
            QCOMPARE(fx.presenter->opened.first().kind, AccountDialogRequest::Kind::login);
        QCOMPARE(Account::_getInstance().token, token);
    }

    void changeMobileLogsOut() {
        FakeAccount& user = fx.server->accounts().addAccount(QStringLiteral("13800000037"));
        fx.logIn(user);
        QVERIFY(awaitTask(AppLock::set({0, 1, 2, 5, 8}, user.mobile)));
        // A copy, because user refers to the server's record and its number is changed by the
        // request; the body expected below needs the old one.
        const QString oldMobile = user.mobile;
        const QString newMobile = QStringLiteral("13800000038");
        Dialog<ResetMobileLogic> d(fx.presenter, user.mobile);
        d.logic->setNewMobile(newMobile);
        d.logic->onClickGetCode();
        QTRY_VERIFY(!fx.server->accounts().smsCode(newMobile).isEmpty());
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/sms/send")).first()),
                 QStringLiteral(R"({"mobile":"%1","type":4})").arg(newMobile));

        // Six digits enable the confirm, so the server is the one to refuse the code. After the
        // refusal the login and the navigation must be as they were.
        d.logic->setCode(QStringLiteral("000000"));
        d.logic->onClickConfirm();
        QTRY_COMPARE(fx.hud->toasts.value(0), FakeAccounts::wrongCode);
        QCOMPARE(fx.presenter->navigationResets, 0);
        QVERIFY(Account::_getInstance().isLogin());

        TimingUtil::reset();
        const QString code = fx.server->accounts().smsCode(newMobile);
        d.logic->setCode(code);
        d.logic->onClickConfirm();
        QTRY_COMPARE(logoutEvents, 1);
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/user/resetMobile")).last()),
                 QStringLiteral(R"({"mobile":"%1","newMobile":"%2","code":"%3"})")
                     .arg(oldMobile, newMobile, code));
        // Two toasts went through the view, in this order. The wrong-code message is not among
        // them, as it was shown by the HUD.
        QCOMPARE(d.view.awaitedToasts,
                 (QStringList{AccountFlowLogic::codeSentToast, ResetMobileLogic::doneToast}));
        QCOMPARE(fx.presenter->navigationResets, 1);
        QCOMPARE(d.view.closes, 0); // it leaves with the old main window
        QVERIFY(!Account::_getInstance().isLogin());
        QVERIFY(!HiveUtil::containsKey(Account::userKey));
        QCOMPARE(user.mobile, newMobile);
        QCOMPARE(AppLock::ownerMobile(), newMobile); // the lock follows the account
        // Lets events still waiting in the bus be delivered, so a second logout event would be
        // counted by the comparison that follows.
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(logoutEvents, 1);
    }

    void deleteAccountNeverPretends_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("kept");
        QTest::newRow("empty") << "" << false << 0;
        // The text is not trimmed: a single space counts as a reason and is kept.
        QTest::newRow("one space") << " " << true << 1;
        // The limit counts QChars, not bytes. These 200 characters take 600 bytes in UTF-8 and are
        // kept whole, while the row below loses its last character.
        QTest::newRow("200") << QString(200, QChar(0x6587)) << true << 200;
        QTest::newRow("201") << QString(201, 'a') << true << 200;
    }
    void deleteAccountNeverPretends() {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(int, kept);
        Dialog<DeleteAccountLogic> d(fx.presenter);
        d.logic->setReason(typed);
        QCOMPARE(d.logic->isConfirmEnabled(), enabled);
        QCOMPARE(d.logic->reason().size(), kept);
        d.logic->onClickConfirm();
        QCOMPARE(fx.hud->toasts, enabled ? QStringList{DeleteAccountLogic::unavailableToast} : QStringList());
        QCOMPARE(d.view.closes, 0);
        // Not one request goes out in any row. An enabled confirm ends in the toast that deletion
        // is unavailable, and the dialog stays open.
        QVERIFY(fx.server->requests().isEmpty());
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included
// after it; without that its meta-object code would be missing at link time.
QUILL_TEST_MAIN(TestAccountFlows)
#include "tst_account_flows.moc"
