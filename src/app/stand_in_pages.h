#pragma once

#include <QWidget>


// Until the main window is built, this page holds its route: the window's caption strip (drag,
// minimise, close) over the page background.
class StandInMainPage : public QWidget {
    Q_OBJECT
public:
    explicit StandInMainPage(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
