#pragma once

#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/bookshelf/logics/shelf_grid.h"

#include <QScrollArea>

#include <tuple>

class MouseHover;

// One cell of a shelf grid: the cover area (the tile and, for a hovered book, its counts) and the
// item's name under it, centred on one line.
class ShelfCell : public QWidget {
    Q_OBJECT
public:
    // `showName` and `showCounts` are off for the empty shelf's "点击新建书籍" cell.
    ShelfCell(ShelfItem item, bool showName, bool showCounts, QWidget* parent = nullptr);

    MouseHover* cover() const { return cover_; }
    const ShelfItem& item() const { return item_; }
    // Whether the counts overlay shows now (a book under the pointer).
    bool countsVisible() const;
    void applyLayout(const ShelfGridLayout& layout);
    // A grey line under the cover in place of the name (the trash's remaining time).
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    // The opacity of the counts overlay's black veil, 0..255.
    void setCountsVeil(int alpha);

    // The six lines of the counts overlay: label, value, unit.
    static QList<std::tuple<QString, QString, QString>> countRows(const BookEntity& book);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShelfItem item_;
    bool showName_;
    MouseHover* cover_;
    QWidget* counts_ = nullptr;
    qreal coverHeight_ = 0;
    QString caption_;
};

// The scrolling grid every shelf page lays its cells out in, by the shelf grid rule for the
// width it has.
class ShelfGridWidget : public QScrollArea {
    Q_OBJECT
public:
    explicit ShelfGridWidget(QWidget* parent = nullptr);
    // Replaces the cells (taken over).
    void setCells(const QList<ShelfCell*>& cells);
    const QList<ShelfCell*>& cells() const { return cells_; }
    ShelfGridLayout currentLayout() const { return layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QWidget* canvas_;
    QList<ShelfCell*> cells_;
    ShelfGridLayout layout_;
};
