#pragma once

#include "pages/book/logics/catalogue_rows.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "widget/named_parts.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class BookMenuLogic;
class CataloguePresenter;
class QPainter;

// The chapter tab's rows, painted from the controller's row model so the heights the view uses are
// the ones the controller scrolls by. A left click opens a chapter or folds a volume, a right
// click opens the row's menu.
class CatalogueRowsView : public QWidget {
public:
    // Hovered rows take the hover colour of `config`.
    CatalogueRowsView(BookMenuLogic* logic, std::shared_ptr<CataloguePresenter> presenter,
                      EditorConfigLogic* config);

    // Takes the controller's rows again and repaints those whose look changed: all of them when
    // rows came, went or moved, else only the rows whose figures, names or marks differ (a save
    // while typing changes one chapter's word count).
    void reload();
    // The colour under the rows when it is one colour (the sidebar's fill over a plain page): the
    // view paints it itself, so that a repainted row does not paint the sidebar and the page under
    // it first. None lets what lies behind show through.
    void setGround(std::optional<QColor> ground);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<QColor> ground_;
    // What a row shows, kept from the last reload to find the rows to paint again.
    struct RowFace {
        CatalogueRow::Kind kind = CatalogueRow::Kind::chapter;
        CatalogueRowParts::ChapterFace chapter; // chapter rows
        QString volumeId;                       // volume, "新建章节" rows
        QString title;                          // volume rows
        bool expanded = false;
        qint64 chapters = 0;
        qint64 words = 0;
        bool dirty = false;
        int looseCount = 0; // caption
        bool operator==(const RowFace&) const = default;
    };
    static RowFace faceOf(const CatalogueRow& row, const QString& activeId);
    QRect rowRect(int index) const;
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
    EditorConfigLogic* config_;
    QList<CatalogueRow> rows_;
    QList<RowFace> faces_;
    NamedParts rowNames_{this};
    int hovered_ = -1;
};
