#pragma once

#include <QWidget>

#include <any>

// Until the main window and the editor screen are built, these pages hold their routes: the
// window's caption strip (drag, minimise, close) over the page background, and the editor route
// showing which book it was opened with.
class StandInMainPage : public QWidget {
    Q_OBJECT
public:
    explicit StandInMainPage(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class StandInBookEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit StandInBookEditorPage(const std::any& book, QWidget* parent = nullptr);
    QString bookName() const { return bookName_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString bookName_;
};
