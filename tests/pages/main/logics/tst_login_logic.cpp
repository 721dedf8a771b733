/*
 * Drives the login controller from typed text to a stored session, with a fake server, a fake
 * identity provider and replaceable runners for the web logins. A direct login sends its request,
 * fetches the user record, closes the dialog and posts the login event from the later merge, so
 * the event is awaited apart from the close. A QQ or WeChat login first gets ids and then either
 * logs in or hands them to the number-binding dialog. The agreement flag, the runners and the
 * exchange delay live outside a single dialog, so init or the test itself puts them into a known
 * state.
 */
#include "account/account.h"
#include "account/tencent_util.h"
#include "appearance/hud_util.h"
#include "base/clock.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "pages/main/logics/login_logic.h"
#include "pages/main/logics/third_login_flow.h"
#include "platform/device_util.h"
#include "support/account_flow_fixture.h"
#include "support/await_rest.h"
#include "support/fake_browser_window.h"
#include "support/test_env.h"

using json = nlohmann::ordered_json;
using quill_test::awaitTask;

// The login dialog's controller against the fake server: the enabling rule, the code request, the
// SMS and password logins with their exact bodies and the merge, and the QQ/WeChat path.
class TestLoginLogic : public QObject {
    Q_OBJECT

    quill_test::AccountFlowFixture fx;
    int loginEvents = 0;
    EventBus::Subscription subscription;

    using Dialog = quill_test::FlowDialog<LoginLogic>;

    // Taking off the opening brace lets the device entries be joined to a body that begins with
    // the request's own fields. They are read from the same source at run time, so the expected
    // text fits the machine it runs on.
    static QString deviceTail() {
        const json device = DeviceUtil::instance().deviceParameters();
        return QString::fromStdString(device.dump()).mid(1); // the entries after the request's own
    }

private Q_SLOTS:
    void initTestCase() {
        quill_test::AccountFlowFixture::initOnce(QStringLiteral("tst_login_logic"));
        subscription = eventBus().on<LoginSuccessEvent>([this](const LoginSuccessEvent&) { ++loginEvents; });
    }
    void init() {
        QVERIFY(fx.start());
        // The logins refuse to start without the agreement, so it is given here; the test of the
        // agreement takes it back first.
        HiveUtil::setBool(LoginLogic::agreementKey, true);
        // Removes runners left by an earlier test. With none set, the flow takes its regular way
        // through the browser window, which the provider tests depend on.
        ThirdLoginFlow::setRunners({}, {});
        loginEvents = 0;
    }
    void cleanup() { fx.stop(); }

    void confirmRule_data() {
        QTest::addColumn<bool>("passwordMode");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("enabledAfterSwitch");
        // Six digits suffice for the SMS mode, but the password is empty, so the switch disables
        // the confirm at once.
        QTest::newRow("sms 11+6") << false << "13800000001"
                                  << "123456"
                                  << "" << true << false;
        // Code and password are both long enough, so the ten-digit number is what fails, and it
        // fails in both modes.
        QTest::newRow("sms 10+6") << false << "1380000000"
                                  << "123456"
                                  << "abcdef" << false << false;
        QTest::newRow("sms 11+5") << false << "13800000001"
                                  << "12345"
                                  << "abcdef" << false << true;
        QTest::newRow("pwd 11+5") << true << "13800000001"
                                  << "123456"
                                  << "abcde" << false << true;
        QTest::newRow("pwd 11+6") << true << "13800000001"
                                  << ""
                                  << "abcdef" << true << false;
        // Eighteen characters are accepted as a password. The code has seven digits, one too many,
        // so the SMS mode is disabled after the switch: its rule is an exact length, not a
        // minimum.
        QTest::newRow("pwd 11+18") << true << "13800000001"
                                   << "1234567" << QString(18, 'x') << true << false;
    }
    void confirmRule() {
        QFETCH(bool, passwordMode);
        QFETCH(QString, mobile);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        QFETCH(bool, enabledAfterSwitch);
        Dialog d(fx.presenter);
        // A new dialog starts in SMS mode, so one switch leads to the password mode.
        if (passwordMode)
            d.logic->switchMode();
        d.logic->setMobile(mobile);
        d.logic->setCode(code);
        d.logic->setPassword(password);
        QCOMPARE(d.logic->isConfirmEnabled(), enabled);
        // The texts stay over a mode switch and the rule is applied to them at once.
        d.logic->switchMode();
        QCOMPARE(d.logic->isConfirmEnabled(), enabledAfterSwitch);
        QCOMPARE(d.logic->mobile(), mobile);
    }

    void phoneTest_data() {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("accepted");
        // The length limits are 9 and 16 characters, tried from both sides. This test is looser
        // than the rule for the confirm, which wants eleven digits.
        QTest::newRow("8 digits") << "13800000" << false;
        QTest::newRow("9 digits") << "138000000" << true;
        QTest::newRow("10 digits") << "1380000000" << true;
        QTest::newRow("11 digits") << "13800000001" << true;
        QTest::newRow("16 digits") << "1380000000123456" << true;
        QTest::newRow("17 digits") << "13800000001234567" << false;
        // Signs and spaces count towards the length: +86 is 3, the space 1, 138 and a dash 4, 0013
        // and a dash 5, and 800 another 3, which makes 16. One more digit in the next row is too
        // many.
        QTest::newRow("+86 with dashes, 16") << "+86 138-0013-800" << true;
        QTest::newRow("+86 with dashes, 17") << "+86 138-0013-8000" << false;
        QTest::newRow("(010) with slash") << "(010)1234/567" << true;
        QTest::newRow("letters") << "1380000000a" << false;
        // Its 11 characters are within the limits, so the form is what fails: three digits in the
        // brackets pass in the row above, five do not.
        QTest::newRow("five digits before the bracket") << "(01234)5678" << false;
    }
    void phoneTest() {
        QFETCH(QString, mobile);
        QFETCH(bool, accepted);
        QCOMPARE(AccountFlowLogic::isPhoneNumber(mobile), accepted);
    }

    void getCodeRequestsAndCountsDownAfterTheToast() {
        Dialog d(fx.presenter);
        d.logic->setMobile(QStringLiteral("13800000"));
        // Eight digits fail on the spot: the toast is there without waiting and no request was
        // sent.
        d.logic->onClickGetCode();
        QCOMPARE(fx.hud->toasts, QStringList{AccountFlowLogic::badMobileToast});
        QVERIFY(fx.sent(QStringLiteral("/app/sms/send")).isEmpty());

        d.logic->setMobile(QStringLiteral("138000000")); // 9 digits pass the test
        d.logic->onClickGetCode();
        QVERIFY(!d.button.isClickable()); // under the loading layer while the request runs
        QTRY_COMPARE(d.view.awaitedToasts, QStringList{AccountFlowLogic::codeSentToast});
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/sms/send")).first()),
                 QStringLiteral(R"({"mobile":"138000000","type":1})"));
        // The countdown belongs to the success path. It is checked after the sent toast and still
        // shows the full 60 seconds.
        QVERIFY(d.button.isCounting());
        QCOMPARE(d.button.text(), QStringLiteral("还剩60秒"));

        // A refused request makes the button clickable again and says why.
        fx.server->injectFault(
            QStringLiteral("/app/sms/send"),
            FakeFault{FakeFault::Kind::rawBody, 200, R"({"status":400,"message":"发送太频繁"})", 1});
        // The first button is counting by now and would hide what a refusal does. A fresh state is
        // attached in its place, so its being clickable can be put down to the refused request.
        GetCodeButtonState fresh;
        d.logic->codeButton().attach(&fresh);
        d.logic->onClickGetCode();
        // Reading the last toast at once is valid because the one for the bad number is already in
        // the list; the wait ends when the server's message follows it.
        QTRY_COMPARE(fx.hud->toasts.last(), QStringLiteral("发送太频繁"));
        QVERIFY(fresh.isClickable());
        QVERIFY(!fresh.isCounting());
    }

    void smsLoginStoresTheSessionAndMerges() {
        const QString mobile = QStringLiteral("13800000011");
        Dialog d(fx.presenter);
        d.logic->setMobile(mobile);
        d.logic->onClickGetCode();
        QTRY_VERIFY(!fx.server->accounts().smsCode(mobile).isEmpty());
        const QString code = fx.server->accounts().smsCode(mobile);
        d.logic->setCode(code);
        QVERIFY(d.logic->isConfirmEnabled());
        d.logic->onClickConfirm();
        QTRY_COMPARE(d.view.closes, 1);
        // The wrapper's pointer is empty after the close, so the controller must not be used below
        // this point; the remaining checks go to the server, the account and the store.
        QVERIFY(!d.logic); // closed with its dialog

        const auto logins = fx.sent(QStringLiteral("/app/auth/mobileLogin"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(fx.bodyOf(logins.first()),
                 QStringLiteral(R"({"mobile":"%1","code":"%2",)").arg(mobile, code) + deviceTail());
        // The text comparison takes its device part from the client itself and would accept a
        // quoted number on both sides. This check pins the type that arrives.
        QVERIFY(logins.first().object()["platform"].is_number_integer());
        Account& account = Account::_getInstance();
        QVERIFY(account.isLogin());
        QCOMPARE(account.user->mobile.value_or(QString()), mobile);
        QVERIFY(HiveUtil::containsKey(Account::userKey));
        QTRY_COMPARE(loginEvents, 1); // posted by the merge, after the dialog closed
        QVERIFY(!fx.hud->loading);
    }

    void passwordLoginAndAFailedRefresh() {
        fx.server->accounts().addAccount(QStringLiteral("13800000012"), QStringLiteral("quill123"));
        {
            Dialog d(fx.presenter);
            d.logic->switchMode();
            d.logic->setMobile(QStringLiteral("13800000012"));
            // Six characters meet the password rule, so the confirm is enabled and the refusal
            // comes from the server.
            d.logic->setPassword(QStringLiteral("wrong1"));
            d.logic->onClickConfirm();
            QTRY_COMPARE(fx.hud->toasts, QStringList{FakeAccounts::wrongPassword});
            QCOMPARE(d.view.closes, 0);
        }
        TimingUtil::reset();
        // The login request itself succeeds and the fetch of the user record after it fails, once.
        // The token has been received by then, and the checks below show that it is dropped again.
        fx.server->injectFault(
            QStringLiteral("/app/user/info"),
            FakeFault{FakeFault::Kind::rawBody, 200, R"({"status":500,"message":"维护中"})", 1});
        Dialog d(fx.presenter);
        d.logic->switchMode();
        d.logic->setMobile(QStringLiteral("13800000012"));
        d.logic->setPassword(QStringLiteral("quill123"));
        d.logic->onClickConfirm();
        QTRY_COMPARE(fx.hud->toasts.last(), QStringLiteral("维护中"));
        QCOMPARE(fx.bodyOf(fx.sent(QStringLiteral("/app/auth/pwdLogin")).last()),
                 QStringLiteral(R"({"mobile":"13800000012","password":"quill123",)") + deviceTail());
        // The dialog stays open for another try, and no login event is posted for a session that
        // was not completed.
        QCOMPARE(d.view.closes, 0);
        QVERIFY(!Account::_getInstance().isLogin());
        QVERIFY(!Account::_getInstance().isExistsToken()); // no half-made session survives
        QCOMPARE(loginEvents, 0);
    }

    void agreementAndDebounce() {
        HiveUtil::setBool(LoginLogic::agreementKey, false);
        int qqCalls = 0;
        ThirdLoginFlow::setRunners([&](ThirdAuthCallback) { ++qqCalls; },
                                   [&](ThirdAuthCallback) { ++qqCalls; });
        // Created before the dialog and its taps, so the debounce below goes by this clock and
        // moves when the test advances it.
        ManualClock clock;
        Dialog d(fx.presenter);
        // With the runtime available, the missing agreement is the one thing left to stop the QQ
        // and WeChat taps.
        d.logic->setWebviewAvailable(true);
        QVERIFY(!d.logic->isAgreed());
        d.logic->setMobile(QStringLiteral("13800000013"));
        d.logic->setCode(QStringLiteral("123456"));
        d.logic->onClickConfirm();
        d.logic->onClickQq();
        d.logic->onClickWechat();
        // The clock stands still over the three taps and each still gives its toast, so a tap
        // refused for the agreement does not silence the next one.
        QCOMPARE(fx.hud->toasts, QStringList(3, LoginLogic::agreementToast));
        QCOMPARE(qqCalls, 0);

        // The tick is stored and read again by the next dialog.
        d.logic->toggleAgreement();
        QVERIFY(HiveUtil::getBool(LoginLogic::agreementKey));
        // A second dialog, built for this one check, reads the flag from the store, not from the
        // first controller.
        QVERIFY(Dialog(fx.presenter).logic->isAgreed());

        clock.advance(1000);
        // The taps come at 1000, 1200 and 1400 on this clock. The last is 400 after the accepted
        // one but just 200 after the dropped one, and it is dropped as well because the dropped
        // tap moved the window.
        d.logic->onClickConfirm();
        clock.advance(200);
        d.logic->onClickConfirm(); // inside the window: dropped, and the window starts anew
        clock.advance(200);
        d.logic->onClickConfirm();
        QTRY_VERIFY(!fx.hud->toasts.isEmpty() && fx.hud->toasts.last() == FakeAccounts::wrongCode);
        // Waits until no request is open, so a second login that started late would still be in
        // the count below.
        QVERIFY(quill_test::awaitRequestsAtRest());
        QCOMPARE(fx.sent(QStringLiteral("/app/auth/mobileLogin")).size(), 1);
    }

    void thirdLoginWithoutTokenOpensTheBinding() {
        // The QQ runner answers at once with ids and the WeChat runner with a failure, so one test
        // covers both ends without a browser window.
        ThirdLoginFlow::setRunners([](ThirdAuthCallback cb) { cb(true, "qq-open-9", "union-9"); },
                                   [](ThirdAuthCallback cb) { cb(false, {}, {}); });
        {
            Dialog d(fx.presenter);
            d.logic->onClickWechat(); // runtime not known yet: the download alert, nothing starts
            QVERIFY(fx.sent(QStringLiteral("/app/auth/thirdLogin")).isEmpty());
            QCOMPARE(fx.presenter->webviewAlerts, QStringList{ThirdLoginFlow::webviewMissingText});
            d.logic->setWebviewAvailable(true);
            TimingUtil::reset();
            d.logic->onClickWechat();
            QCOMPARE(fx.hud->toasts.last(), ThirdLoginFlow::wechatFailedToast);
        }
        Dialog d(fx.presenter);
        d.logic->setWebviewAvailable(true);
        d.logic->onClickQq();
        // No account is linked to this union id, so the server's answer has no token. The login
        // dialog then closes and the binding dialog gets the ids instead.
        QTRY_COMPARE(fx.presenter->opened.size(), 1);
        QCOMPARE(d.view.closes, 1);
        const AccountDialogRequest next = fx.presenter->opened.first();
        QCOMPARE(next.kind, AccountDialogRequest::Kind::smsVerify);
        QCOMPARE(next.type, SmsVerifyType::bindMobile);
        QCOMPARE(QString::fromStdString(next.thirdLoginMap.dump()),
                 QStringLiteral(R"({"authType":"1","openId":"qq-open-9","unionId":"union-9",)") +
                     deviceTail());
        // Three entries of the login and five of the device. The binding dialog needs all of them
        // later, since it sends the map on with the number and the code.
        QCOMPARE(next.thirdLoginMap.size(), size_t(8));
        QVERIFY(!Account::_getInstance().isLogin());
    }

    void qqLoginThroughTheOAuthProvider() {
        FakeAccount& linked = fx.server->accounts().addAccount(QStringLiteral("13800000014"));
        // The account is linked by the provider's union id, the value the server finds it by after
        // the exchange.
        fx.oauth->link(linked, QStringLiteral("1"), fx.oauth->user.unionId);
        fx.oauth->configureClient();
        // Must exist before the tap, so that the window the flow opens is a fake one that can be
        // found through last().
        FakeBrowserWindowFactory browsers;
        TencentUtil::instance().setExchangeDelayMs(0);
        Dialog d(fx.presenter);
        d.logic->setWebviewAvailable(true);
        d.logic->onClickQq();
        QVERIFY(browsers.last());
        // The address the window loaded is given to the provider, which returns the address a
        // user's approval leads to. Visiting it starts the exchange of the code.
        browsers.last()->visit(fx.oauth->approve(browsers.last()->loaded.first()));
        QTRY_COMPARE(d.view.closes, 1);
        QVERIFY(Account::_getInstance().isLogin());
        QCOMPARE(Account::_getInstance().user->mobile.value_or(QString()), linked.mobile);
        const FakeRequest third = fx.sent(QStringLiteral("/app/auth/thirdLogin")).first();
        QCOMPARE(QString::fromStdString(third.object()["openId"].get<std::string>()),
                 fx.oauth->user.qqOpenId);
    }

    // The dialog closed while the QQ exchange runs: the loading layer the exchange showed ends,
    // nobody is logged in; a flow that fails after the close still tells the author.
    void closedDialogEndsTheLoadingLayer() {
        FakeAccount& linked = fx.server->accounts().addAccount(QStringLiteral("13800000015"));
        fx.oauth->link(linked, QStringLiteral("1"), fx.oauth->user.unionId);
        fx.oauth->configureClient();
        FakeBrowserWindowFactory browsers;
        // The delay keeps the exchange open long enough for the dialog to end in the middle of it;
        // at 0 it could be over before the scope closes.
        TencentUtil::instance().setExchangeDelayMs(30);
        {
            Dialog d(fx.presenter);
            d.logic->setWebviewAvailable(true);
            TimingUtil::reset();
            d.logic->onClickQq();
            QVERIFY(browsers.last());
            browsers.last()->visit(fx.oauth->approve(browsers.last()->loaded.first()));
            QVERIFY(fx.hud->loading);
        }
        QTRY_VERIFY(!fx.hud->loading);
        // The layer may end before a late login would be stored, so the test waits as long as the
        // exchange delay once more before it checks that nobody is logged in.
        QTest::qWait(30);
        QVERIFY(!Account::_getInstance().isLogin());
        // The instance is shared with the other tests, so the delay is set back to 0.
        TencentUtil::instance().setExchangeDelayMs(0);

        ThirdAuthCallback pending;
        // The runner keeps the callback instead of answering, which leaves the flow open until the
        // test ends it by hand after the dialog has gone.
        ThirdLoginFlow::setRunners({}, [&](ThirdAuthCallback cb) { pending = std::move(cb); });
        {
            Dialog d(fx.presenter);
            d.logic->setWebviewAvailable(true);
            TimingUtil::reset();
            d.logic->onClickWechat();
        }
        QVERIFY(pending);
        fx.hud->toasts.clear();
        // The owner no longer exists when this runs, and the failure still has to reach the user
        // as a toast.
        pending(false, {}, {});
        QCOMPARE(fx.hud->toasts, QStringList{ThirdLoginFlow::wechatFailedToast});
    }

    // What the login and the account management share: the loading layer the code exchange showed
    // ends on every path but the one that goes on with the ids, and the ids reach a living owner
    // only.
    void thirdLoginOutcomes_data() {
        QTest::addColumn<bool>("qq");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("unionId");
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("authorized");
        QTest::newRow("qq ids") << true << true << "u" << false << "" << true;
        QTest::newRow("wechat ids") << false << true << "u" << false << "" << true;
        QTest::newRow("qq refused") << true << false << "u" << false << ThirdLoginFlow::qqFailedToast
                                    << false;
        // Success without a union id ends like a refusal, because an account cannot be found or
        // bound without it.
        QTest::newRow("wechat without union id")
            << false << true << "" << false << ThirdLoginFlow::wechatFailedToast << false;
        // The one row with neither toast nor ids. Nobody is left to take the ids, so the flow
        // itself has to end the loading layer.
        QTest::newRow("ids after the owner went") << true << true << "u" << true << "" << false;
        QTest::newRow("failure after the owner went")
            << false << false << "" << true << ThirdLoginFlow::wechatFailedToast << false;
    }
    void thirdLoginOutcomes() {
        QFETCH(bool, qq);
        QFETCH(bool, success);
        QFETCH(QString, unionId);
        QFETCH(bool, ownerGone);
        QFETCH(QString, toast);
        QFETCH(bool, authorized);
        ThirdAuthCallback pending;
        int qqRuns = 0;
        ThirdLoginFlow::setRunners(
            [&](ThirdAuthCallback cb) {
                ++qqRuns;
                pending = std::move(cb);
            },
            [&](ThirdAuthCallback cb) { pending = std::move(cb); });
        // Held by a pointer so that the owner can be destroyed between the start of the flow and
        // its answer.
        auto owner = std::make_unique<QObject>();
        QStringList ids;
        ThirdLoginFlow::start(qq, owner.get(),
                              [&](const QString& openId, const QString& union_) { ids << openId << union_; });
        // The runner is called within start, so its count can be read at once: one run for QQ and
        // none for WeChat, whose callback was stored by the other runner.
        QCOMPARE(qqRuns, qq ? 1 : 0);
        QVERIFY(pending);
        HUDUtil::showLoading(); // as the code exchange shows it
        if (ownerGone)
            owner.reset();
        pending(success, QStringLiteral("open"), unionId);
        QCOMPARE(fx.hud->toasts, toast.isEmpty() ? QStringList() : QStringList(toast));
        const QStringList expectedIds = authorized ? QStringList({"open", unionId}) : QStringList();
        QCOMPARE(ids, expectedIds);
        // A toast takes the layer with it; going on with the ids, the caller's own request ends it.
        const bool layerEnded = !fx.hud->loading || !fx.hud->toasts.isEmpty();
        // With ids handed over, the layer must still be up, since the owner's next request goes on
        // under it. In the other rows it must be gone.
        QCOMPARE(layerEnded, !authorized);
    }

    void agreementPagesNeedAWebHost() {
        // Without a configured host there is no address at all, and the result is empty instead of
        // a link without a host.
        QVERIFY(!LoginLogic::userAgreementUrl());
        ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("www.example.com"));
        QCOMPARE(LoginLogic::userAgreementUrl()->toString(),
                 QStringLiteral("https://www.example.com/ys/useragreement.html"));
        QCOMPARE(LoginLogic::privacyPolicyUrl()->toString(),
                 QStringLiteral("https://www.example.com/ys/privacypolicy.html"));
        // The value has to be a plain host name. This one brings a path and a question mark, which
        // would push the fixed page path into the query, so no address is built.
        ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("evil.com/x?"));
        QVERIFY(!LoginLogic::userAgreementUrl());
    }
};

QUILL_TEST_MAIN(TestLoginLogic)
#include "tst_login_logic.moc"
