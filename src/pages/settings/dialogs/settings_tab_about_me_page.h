#pragma once

#include "pages/settings/dialogs/settings_tab_page.h"

#include <QUrl>

#include <memory>
#include <optional>

class MainPagePresenter;

// "关于我们": the agreement and privacy pages, the maker's web site and accounts, the support
// contact, the version with the update check, and the folder of the log files. A newer version
// is offered through `presenter`.
class SettingsTabAboutMePage : public SettingsTabPage {
    Q_OBJECT
public:
    explicit SettingsTabAboutMePage(std::shared_ptr<MainPagePresenter> presenter, QWidget* parent = nullptr);

    // A page of the service's web site; nothing when the site is not configured as http(s).
    static std::optional<QUrl> webSitePage(const QString& path);
    // Opens an http(s) address in the browser; anything else is not opened.
    static void openWebPage(const QString& url);
    static void copySupportId();
    static void openLogsPath();

    static inline const QString copiedToast = QStringLiteral("拷贝成功");
    // Configuration names of the maker's pages and names.
    static inline const QString weiboUrlName = QStringLiteral("QUILL_WEIBO_URL");
    static inline const QString weiboNameName = QStringLiteral("QUILL_WEIBO_NAME");
    static inline const QString subscriptionName = QStringLiteral("QUILL_WECHAT_MP_NAME");
    static inline const QString supportWechatName = QStringLiteral("QUILL_SUPPORT_WECHAT");
    static inline const QString companyName = QStringLiteral("QUILL_COMPANY_NAME");

protected:
    void buildBody(QVBoxLayout* body) override;

private:
    std::shared_ptr<MainPagePresenter> presenter_;
};
