#pragma once

#include "entity/chapter_entity.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "widget/named_parts.h"

#include <QList>
#include <QWidget>

#include <memory>

class BookMenuLogic;
class CataloguePresenter;

// The outline tab's list: the entries of the chosen type in stored order.
class OutlineRowsView : public QWidget {
public:
    // Hovered rows take the hover colour of `config`.
    OutlineRowsView(BookMenuLogic* logic, std::shared_ptr<CataloguePresenter> presenter,
                    EditorConfigLogic* config);

    // Takes the entries again; when they are the same in number only those whose look changed
    // are painted again.
    void reload();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    BookMenuLogic* logic_;
    std::shared_ptr<CataloguePresenter> presenter_;
    EditorConfigLogic* config_;
    QList<ChapterPtr> entries_;
    QList<CatalogueRowParts::ChapterFace> faces_;
    int hovered_ = -1;
};

// The outline tab's filter: the seven type names as chips that wrap, 8 px apart.
class OutlineFilterChips : public QWidget {
public:
    explicit OutlineFilterChips(BookMenuLogic* logic);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {250, heightForWidth(250)}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Each chip is named by its type for assistive tools.
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int margin = 10;
    static constexpr int gap = 8;

    QList<QRect> layoutChips(int width) const;

    BookMenuLogic* logic_;
    NamedParts chipNames_{this};
};
