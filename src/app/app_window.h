#pragma once

#include <QWidget>

#include <functional>

class QScreen;

// The one top-level window. It has no system title bar (the pages draw their own caption strip),
// except on Windows 7, where the system draws it.
class AppWindow : public QWidget {
    Q_OBJECT
public:
    explicit AppWindow(bool systemTitleBar, QWidget* parent = nullptr);
    ~AppWindow() override;

    static AppWindow* instance();

    // Leaves full screen, restores, applies the size (also as the minimum), centres on the
    // screen, shows the window and gives it the focus.
    void prepare(const QSize& size, QScreen* screen);
    // Shows the window over the others (restored when minimised).
    void bringToFront();
    // The root view fills the window; the window takes its title.
    void setRoot(QWidget* root);
    QWidget* root() const { return root_; }

    // With close prevention on, the close button only raises a close request; the page on top
    // answers it and may destroy the window.
    void setPreventClose(bool on) { preventClose_ = on; }
    bool isPreventClose() const { return preventClose_; }
    void setCloseRequestHandler(std::function<void()> handler) { closeRequest_ = std::move(handler); }
    // Closes the window for good, whatever the prevention.
    void destroyWindow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* root_ = nullptr;
    bool preventClose_ = false;
    bool destroying_ = false;
    std::function<void()> closeRequest_;
};
