#pragma once

#include <QWidget>

class BookMenuLogic;
class EditorConfigLogic;
class QScrollArea;
class QStackedWidget;
class CatalogueRowsView;
class OutlineRowsView;
class ThemedLabel;

// The catalogue sidebar of the editor page: header with the two tabs, "+" and "more", the chapter
// tree (rows laid out by the catalogue controller's row model) or the outline list with its type
// filter; a 3-px handle on the right edge changes the width.
class BookMenuWidget : public QWidget {
    Q_OBJECT
public:
    BookMenuWidget(BookMenuLogic* logic, EditorConfigLogic* config, QWidget* parent = nullptr);

    void refresh();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showAddMenu(QWidget* anchor);
    void showMoreMenu(QWidget* anchor);

    BookMenuLogic* logic_;
    QWidget* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* chapterScroll_ = nullptr;
    CatalogueRowsView* chapterRows_ = nullptr;
    QWidget* filterRow_ = nullptr;
    OutlineRowsView* outlineRows_ = nullptr;
    int dragStartX_ = -1;
    double dragStartWidth_ = 0;
};
