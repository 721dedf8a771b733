/*
 * Lays out the login form and binds it to a LoginLogic that holds all of its state. Text edits and
 * taps flow into the logic; its changed signal leads back to refresh(), which sets titles, visible
 * fields, links, the agreement tick and the confirm button from the logic's getters. Password and
 * code mode share one set of widgets, of which refresh() hides those not in use. The text fields
 * are not written to by refresh(), so typing cannot loop back into itself.
 */
#include "pages/main/dialogs/login_dialog.h"

#include "appearance/accent_color.h"

#include "account/wechat_util.h"
#include "appearance/theme_util.h"
#include "pages/main/dialogs/account_dialog_presenter.h"
#include "pages/main/logics/login_logic.h"
#include "platform/url_opener.h"
#include "widget/get_code_button.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"
#include "widget/underline_text_field.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Wraps a label in a hover area of fixed size. The size is taken once, so whoever changes the
// label's text must set it again, as refresh() does for the mode link.
MouseHover* link(ThemedLabel* label) {
    auto* hover = new MouseHover(label, nullptr);
    hover->setHoverCursor(Qt::PointingHandCursor);
    // A little room past the measured text, so that no font rounding elides a link.
    hover->setFixedSize(label->sizeHint() + QSize(4, 0));
    return hover;
}

// An icon in a 44 px circle of the separator colour.
class CircleIcon : public MouseHover {
public:
    CircleIcon(const QString& asset, qreal size, QColor color) {
        setFixedSize(44, 44);
        setHoverCursor(Qt::PointingHandCursor);
        // The icon's colour is given once here, while the circle behind it reads the theme on each
        // paint.
        auto* icon = new SvgAssetWidget(asset, size, color);
        setContent(icon);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeUtil::containerSeparatorColor());
        p.drawEllipse(QRectF(rect()));
    }
};

// Does nothing without a URL, or with one that parseWebUrl() refuses.
void openPage(const std::optional<QUrl>& url) {
    if (url && UrlOpener::parseWebUrl(url->toString()))
        UrlOpener::instance().open(*url);
}
} // namespace

// A missing presenter is replaced through orStandalone(), so the content can be built either way.
quint64 LoginDialog::show(OverlayHost& host) const {
    return AccountDialogContent::show(
        host, new LoginDialogContent(AccountDialogPresenter::orStandalone(presenter, host)));
}

// The logic is created in the call to the base constructor, which must make it a child of this
// widget: logic_ is then found among the children by its type. Members are initialised after the
// base, so the search comes late enough.
LoginDialogContent::LoginDialogContent(std::shared_ptr<AccountFlowPresenter> presenter, QWidget* parent)
    : AccountDialogContent(new LoginLogic(std::move(presenter)), parent)
    , logic_(findChild<LoginLogic*>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    column->addWidget(titleBlock(&title_, &subtitle_));
    column->addSpacing(20);

    mobile_ = new UnderlineTextField(QStringLiteral("请输入手机号码"), 11, UnderlineTextField::Kind::number);
    column->addWidget(mobile_);
    password_ = new UnderlineTextField(QStringLiteral("请输入密码"), 18);
    // The eye holds no flag itself; it reads the hidden state from the logic and asks the logic to
    // flip it.
    password_->setSuffix(passwordEye([this] { return logic_->isPasswordHidden(); },
                                     [this] { logic_->togglePasswordHidden(); }));
    column->addWidget(password_);
    code_ = new UnderlineTextField(QStringLiteral("请输入验证码"), 6, UnderlineTextField::Kind::number);
    codeButton_ = new GetCodeButton(logic_->codeButton(), [this] { logic_->onClickGetCode(); });
    code_->setSuffix(codeButton_);
    column->addWidget(code_);
    column->addSpacing(12);

    auto* links = new QHBoxLayout;
    // The text here is only a start value; the refresh() at the end of the constructor sets the
    // one that fits the current mode.
    modeText_ = new ThemedLabel(QStringLiteral("注册 | 手机验证码登录"), 12, [] { return accentColor(); });
    modeSwitch_ = link(modeText_);
    forgot_ = link(new ThemedLabel(QStringLiteral("忘记密码?"), 12, [] { return accentColor(); }));
    links->addWidget(modeSwitch_);
    links->addStretch();
    links->addWidget(forgot_);
    column->addLayout(links);
    column->addSpacing(16);

    auto* agreement = new QHBoxLayout;
    // Left empty at this point. Its tick icon is put in by refresh().
    agreementBox_ = new MouseHover;
    agreementBox_->setHoverCursor(Qt::PointingHandCursor);
    agreementBox_->setFixedSize(14, 14);
    agreementBox_->setAccessibleName(QStringLiteral("同意协议"));
    auto* agreeWords = link(
        new ThemedLabel(QStringLiteral("我已阅读并同意"), 12, [] { return ThemeUtil::placeholderColor(); }));
    auto* userAgreement =
        link(new ThemedLabel(QStringLiteral("《用户协议》"), 12, [] { return accentColor(); }));
    auto* andWord = new ThemedLabel(QStringLiteral("和"), 12, [] { return ThemeUtil::placeholderColor(); });
    auto* privacy = link(new ThemedLabel(QStringLiteral("《隐私政策》"), 12, [] { return accentColor(); }));
    agreement->setSpacing(0);
    agreement->addWidget(agreementBox_);
    agreement->addSpacing(4);
    agreement->addWidget(agreeWords);
    agreement->addWidget(userAgreement);
    agreement->addWidget(andWord);
    agreement->addWidget(privacy);
    agreement->addStretch();
    column->addLayout(agreement);
    column->addSpacing(24);

    // The first callback tells whether the button is enabled, the second runs on a click.
    // refresh() also refreshes the button, since what the logic allows changes with its state.
    confirm_ = new RoundConfirmButton([this] { return logic_->isConfirmEnabled(); },
                                      [this] { logic_->onClickConfirm(); });
    column->addWidget(confirm_, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto* third = new QHBoxLayout;
    third->setSpacing(24);
    // QColor built from a QRgb ignores the top byte, so both colours are opaque.
    wechat_ = new CircleIcon(QStringLiteral("assets/svgs/wechat.svg"), 28, QColor(0xFF07C160));
    qq_ = new CircleIcon(QStringLiteral("assets/svgs/qq_fill.svg"), 20, QColor(0xFF12B7F5));
    wechat_->setAccessibleName(QStringLiteral("微信登录"));
    qq_->setAccessibleName(QStringLiteral("QQ登录"));
    third->addStretch();
    third->addWidget(wechat_);
    third->addWidget(qq_);
    third->addStretch();
    column->addLayout(third);

    // Wired after all widgets exist, because refresh() touches most of them without a null check.
    connect(mobile_, &UnderlineTextField::textChanged, logic_, &LoginLogic::setMobile);
    connect(password_, &UnderlineTextField::textChanged, logic_, &LoginLogic::setPassword);
    connect(code_, &UnderlineTextField::textChanged, logic_, &LoginLogic::setCode);
    connect(logic_, &AccountFlowLogic::changed, this, &LoginDialogContent::refresh);
    modeSwitch_->setOnTap([this](QWidget*, QPoint) { logic_->switchMode(); });
    forgot_->setOnTap([this](QWidget*, QPoint) { logic_->onClickForgotPassword(); });
    // The box and the words beside it share one handler, which gives the small 14 px box a larger
    // target. The two document links keep their own taps and do not change the tick.
    const auto toggle = [this](QWidget*, QPoint) { logic_->toggleAgreement(); };
    agreementBox_->setOnTap(toggle);
    agreeWords->setOnTap(toggle);
    userAgreement->setOnTap([](QWidget*, QPoint) { openPage(LoginLogic::userAgreementUrl()); });
    privacy->setOnTap([](QWidget*, QPoint) { openPage(LoginLogic::privacyPolicyUrl()); });
    qq_->setOnTap([this](QWidget*, QPoint) { logic_->onClickQq(); });
    wechat_->setOnTap([this](QWidget*, QPoint) { logic_->onClickWechat(); });

    // Brings the widgets in line with the logic's initial state, without waiting for a first
    // change signal.
    refresh();
    // The runtime check runs once the content is up, as an asynchronous answer would arrive.
    QTimer::singleShot(0, logic_,
                       [logic = logic_] { logic->setWebviewAvailable(WechatUtil::isWebviewAvailable()); });
}

// Derives everything from the logic and can be called at any time and repeatedly. In password mode
// the password field and the forgotten-password link show; in code mode the code field does.
// Switching hides a field here but does not clear its text.
void LoginDialogContent::refresh() {
    const bool pwd = logic_->isPasswordMode();
    title_->setText(pwd ? QStringLiteral("密码登录") : QStringLiteral("手机验证码登录"));
    subtitle_->setText(pwd ? QStringLiteral("输入您的手机号和密码，完成登录")
                           : QStringLiteral("未注册的手机号码将会自动注册"));
    password_->setVisible(pwd);
    password_->setObscureText(logic_->isPasswordHidden());
    code_->setVisible(!pwd);
    modeText_->setText(pwd ? QStringLiteral("注册 | 手机验证码登录") : QStringLiteral("密码登录"));
    // The two link texts differ in length, so the fixed size must follow the new text; the old
    // width would cut the longer one or leave a clickable gap after the shorter. The 4 px match
    // link().
    modeSwitch_->setFixedSize(modeText_->sizeHint() + QSize(4, 0));
    modeSwitch_->setAccessibleName(modeText_->text());
    forgot_->setVisible(pwd);
    const bool agreed = logic_->isAgreed();
    // The tick is a new icon on each refresh, as both its file and its colour depend on the
    // agreement.
    agreementBox_->setContent(new SvgAssetWidget(agreed ? QStringLiteral("assets/svgs/checkbox_fill.svg")
                                                        : QStringLiteral("assets/svgs/checkbox_stroke.svg"),
                                                 14, agreed ? accentColor() : ThemeUtil::placeholderColor()));
    confirm_->refresh();
}
