#pragma once

#include <QWidget>

#include <memory>

class OverlayHost;

class MainPagePresenter;
class QStackedWidget;
class MouseHover;
class DialogCloseCross;

// The program's global settings in four tabs. All four pages are built when the dialog opens and
// live until it closes; only its close cross closes it (not the mask, not Esc). The update check
// of "关于我们" offers a newer version through `presenter`.
struct SettingsDialog {
    std::shared_ptr<MainPagePresenter> presenter;

    static constexpr int maxWidth = 700;
    static constexpr int tabBarWidth = 120;
    quint64 show(OverlayHost& host) const;
};

class SettingsDialogContent : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDialogContent(std::shared_ptr<MainPagePresenter> presenter, QWidget* parent = nullptr);

    int selectedIndex() const;
    void select(int index);
    QWidget* page(int index) const;
    MouseHover* tabEntry(int index) const;
    DialogCloseCross* closeCross() const { return cross_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStackedWidget* stack_;
    QList<MouseHover*> entries_;
    DialogCloseCross* cross_;
};
