#pragma once

#include "pages/book/logics/catalogue_rows.h"
#include "widget/named_parts.h"

#include <QList>
#include <QWidget>

#include <memory>

class BookMenuLogic;
class CataloguePresenter;
class QPainter;

// The chapter tab's rows, painted from the controller's row model so the heights the view uses are
// the ones the controller scrolls by. A left click opens a chapter or folds a volume, a right
// click opens the row's menu.
class CatalogueRowsView : public QWidget {
public:
    CatalogueRowsView(BookMenuLogic* logic, std::shared_ptr<CataloguePresenter> presenter);

    void reload();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showVolumeMenu(const VolumePtr& volume);
    void paintVolume(QPainter& p, const QRect& r, const VolumeEntity& v, bool hovered);
    void setHovered(int index);
    int rowIndexAt(int y) const;
    // The rows are painted; each row in sight gets a named stand-in over it (clicks pass through
    // to this view), so that a row can be found by its title as a screen reader reads it. Only
    // the rows in sight: a long book keeps a handful of them, moved along as the list scrolls.
    void nameRows();

    BookMenuLogic* logic_;
    std::shared_ptr<CataloguePresenter> presenter_;
    QList<CatalogueRow> rows_;
    NamedParts rowNames_{this};
    int hovered_ = -1;
};
