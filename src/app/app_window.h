#pragma once

#include <QWidget>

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
    // The root view fills the window; the window takes its title.
    void setRoot(QWidget* root);
    QWidget* root() const { return root_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* root_ = nullptr;
};
