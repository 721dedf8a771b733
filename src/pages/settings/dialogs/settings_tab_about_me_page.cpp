/*
 * Lists the about rows as a table of title, value, button text and tap action, then turns each
 * into a list item inside a scroll area. Names and accounts come from ServiceConfig, while the
 * site's pages are resolved through webSitePage(). Taps on web rows go through openWebPage(),
 * which opens only what parses as a web address; the log folder goes to the opener directly as a
 * file URL.
 */
#include "pages/settings/dialogs/settings_tab_about_me_page.h"

#include "account/third_auth_util.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "logic/main_page_presenter.h"
#include "platform/package_util.h"
#include "platform/url_opener.h"
#include "widget/settings_list_item_widget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsTabAboutMePage::SettingsTabAboutMePage(std::shared_ptr<MainPagePresenter> presenter, QWidget* parent)
    : SettingsTabPage(QStringLiteral("关于我们"), parent)
    , presenter_(std::move(presenter)) {
    // Must follow the setting of presenter_, which buildBody() copies into the update row's
    // action.
    rebuild();
}

std::optional<QUrl> SettingsTabAboutMePage::webSitePage(const QString& path) {
    return ThirdAuthUtil::callbackAddress(path);
}

// An address that does not parse is logged and dropped, with no message to the user.
void SettingsTabAboutMePage::openWebPage(const QString& url) {
    if (const auto parsed = UrlOpener::parseWebUrl(url))
        UrlOpener::instance().open(*parsed);
    else
        LogUtil::w(QStringLiteral("关于我们: not a web address: %1").arg(url));
}

void SettingsTabAboutMePage::copySupportId() {
    QGuiApplication::clipboard()->setText(ServiceConfig::value(supportWechatName));
    HUDUtil::showToast(copiedToast);
}

// fromLocalFile() turns the path into a file URL, which openWebPage() would turn down as it is
// meant for http(s) only.
void SettingsTabAboutMePage::openLogsPath() {
    UrlOpener::instance().open(QUrl::fromLocalFile(LogUtil::getLogsDirectory()));
}

void SettingsTabAboutMePage::buildBody(QVBoxLayout* body) {
    // Captures nothing, so the row actions can hold a copy of it and resolve their address at the
    // tap, long after this method has returned. Without a configured site it gives an empty
    // string.
    const auto page = [](const QString& path) {
        const auto url = webSitePage(path);
        return url ? url->toString() : QString();
    };
    // Resolved while building, unlike the other pages, because the row also shows the host name as
    // its value.
    const auto home = webSitePage(QStringLiteral("/"));
    const QString site = home ? home->toString() : QString();
    struct Row {
        QString title;
        QString value;
        QString button;
        std::function<void()> tap;
    };
    const QList<Row> rows{
        {QStringLiteral("用户协议"),
         {},
         QStringLiteral("打开网页"),
         [page] { openWebPage(page(QStringLiteral("/ys/useragreement.html"))); }},
        {QStringLiteral("隐私政策"),
         {},
         QStringLiteral("打开网页"),
         [page] { openWebPage(page(QStringLiteral("/ys/privacypolicy.html"))); }},
        {QStringLiteral("官方网站"), home ? home->host() : QString(), QStringLiteral("打开网页"),
         [site] { openWebPage(site); }},
        {QStringLiteral("官方微博"), ServiceConfig::value(weiboNameName), QStringLiteral("打开网页"),
         [] { openWebPage(ServiceConfig::value(weiboUrlName)); }},
        {QStringLiteral("微信订阅号"), ServiceConfig::value(subscriptionName), QStringLiteral("打开网页"),
         [page] { openWebPage(page(QStringLiteral("/gzh.html"))); }},
        {QStringLiteral("反馈与咨询"), QStringLiteral("微信号：") + ServiceConfig::value(supportWechatName),
         QStringLiteral("拷贝"), [] { copySupportId(); }},
        {QStringLiteral("当前版本"), QStringLiteral("v") + PackageUtil::instance().version(),
         QStringLiteral("检查更新"),
         [presenter = presenter_] {
             fireAndForget(MainPagePrompts::checkVersionUpgrade(presenter, true), QStringLiteral("检查更新"));
         }},
        {QStringLiteral("日志信息"), {}, QStringLiteral("打开目录"), [] { openLogsPath(); }},
        {QStringLiteral("版权所有"), ServiceConfig::value(companyName), {}, {}},
    };
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list take the width of the viewport; with the horizontal bar off, only vertical
    // scrolling is left.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        SettingsListItemWidget::Fields fields;
        fields.title = rows[i].title;
        fields.value = rows[i].value;
        fields.buttonText = rows[i].button;
        fields.buttonTap = rows[i].tap;
        // The last row is lower than the others: nine rows make 8 x 50 + 44 = 444 px.
        fields.height = i == rows.size() - 1 ? 44 : 50;
        fields.titleWidth = 80;
        column->addWidget(new SettingsListItemWidget(std::move(fields)));
    }
    column->addStretch(1);
    scroll->setWidget(list);
    // Has to come after setWidget(), which switches the list's background filling on. With it off
    // for both list and viewport, the ground behind them shows through.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    body->addWidget(scroll, 1);
}
