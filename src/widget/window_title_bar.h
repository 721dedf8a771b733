#pragma once

#include <QWidget>

// The caption strip of the frameless window: the title centred; dragging the free width moves
// the window and a double click maximises or restores it; at the right end the minimise,
// maximise (restore while maximised) and close buttons. Close goes through QWidget::close, so
// the window's close handling still applies.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    // Without buttons (where the system keeps its own frame) only the drag area remains.
    explicit WindowTitleBar(const QString& title, QWidget* parent = nullptr, bool withButtons = true);

    static constexpr int barHeight = 26;
    QSize sizeHint() const override;

    // Drawn as plain text: a book's name may come from an import or another device.
    QString title() const { return title_; }
    void setTitle(const QString& title);

    static void toggleMaximised(QWidget* window);

Q_SIGNALS:
    void minimiseRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString title_;
    // A manual move where the window system offers no move of its own.
    QPoint dragOffset_;
    bool dragging_ = false;
};
