#pragma once

#include <QWidget>

#include <any>

struct BookEntity;

// Until the editor screen is built, this page holds its route: the window's caption strip over
// the page background, showing which book it was opened with.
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

// Until the editor screen's export dialog is built: the whole book in the marker text format,
// saved where the user chooses.
struct StandInExport {
    static void show(const BookEntity& book);
};
