#pragma once

#include <QWidget>

#include <memory>

class AccountFlowPresenter;
class AvatarView;
class MainPageLogic;
class MainSideBarPresenter;
class MouseHover;
class NickLabel;
class QStackedWidget;

// The page of the route "/": the side bar (avatar, five entries, four icons) beside the stack of
// the three tab pages, all built once and kept, under a 26 px caption strip. The tab pages come
// built from whoever composes the window (bookshelf, statistics, writing rooms, in the order of the
// entries). The account dialogs (the login, the account management, the app lock) open through
// `accounts`, the window's other dialogs (the side bar's own among them) through `dialogs`, which
// the page hands on to its controller.
class MainPage : public QWidget {
    Q_OBJECT
public:
    MainPage(std::shared_ptr<AccountFlowPresenter> accounts, std::shared_ptr<MainSideBarPresenter> dialogs,
             QList<QWidget*> tabPages, QWidget* parent = nullptr);
    ~MainPage() override;

    MainPageLogic* logic() const { return logic_; }
    QStackedWidget* tabs() const { return tabs_; }
    MouseHover* avatar() const;
    QString nickname() const;
    // The side bar's entries by index (0 to 4) and its bottom icons by order (0 to 3).
    MouseHover* menuEntry(int index) const;
    MouseHover* bottomIcon(int index) const;

    // The service's home page and the maker's news site (QUILL_HOME_URL, QUILL_NEWS_URL).
    static QString homePageUrl();
    static QString newsUrl();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh(const QString& what);
    void tapAvatar();
    void openExternal(const QString& url);

    std::shared_ptr<AccountFlowPresenter> accounts_;
    std::shared_ptr<MainSideBarPresenter> dialogs_;
    MainPageLogic* logic_;
    QWidget* sideBar_;
    QStackedWidget* tabs_;
    QWidget* caption_ = nullptr;
    AvatarView* avatar_ = nullptr;
    NickLabel* nick_ = nullptr;
    QList<MouseHover*> entries_;
    QList<MouseHover*> icons_;
};
