#pragma once

#include "widget/named_parts.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>

class EditorConfigLogic;

// A settings row of background pictures, 4 a row. With the own-images flag the first cell adds a
// picture, the images are paths under the application-support folder and a right-click on one
// offers "删除图片"; without it the images are assets and a right-click does nothing. A missing
// own file shows an empty cell that can still be tapped, selected and deleted. For assistive tools
// the cells are named "背景1" … (built-in) or "自定义背景1" … (own), the add cell "添加背景图片".
class ImageSelectorItem : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString title;
        bool ownImages = false;
        QStringList images;
        int selectedIndex = -1;
        std::function<void(int)> onTap;
        std::function<void()> onAdd;
        std::function<void(int)> onDelete;
        EditorConfigLogic* config = nullptr; // the page the title is read over
    };

    static constexpr int columns = 4;
    static constexpr double gap = 10;

    explicit ImageSelectorItem(Params params, QWidget* parent = nullptr);
    void setParams(Params params);
    const Params& params() const { return params_; }

    // Index rules: one cell per image, plus a first add cell with the flag; the image index of
    // a cell is its position, less one with the flag (-1 for the add cell).
    static int cellCount(bool ownImages, int images) { return images + (ownImages ? 1 : 0); }
    static int imageIndexOfCell(bool ownImages, int position) { return ownImages ? position - 1 : position; }
    static bool isAddCell(bool ownImages, int position) { return ownImages && position == 0; }

    QRectF cellRect(int position) const;
    // The picture a cell shows; null while it loads or when the file is missing.
    QImage cellImage(int position) const;
    // Whether every picture of the row has been looked up.
    bool isSettled() const { return pending_ == 0; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF cellSize(double width) const;
    int cellAt(QPointF pos) const;
    void loadImages();
    void nameCells();

    Params params_;
    NamedParts cellNames_{this};
    int pending_ = 0;
    QPointF pressPos_;
    Qt::MouseButton pressed_ = Qt::NoButton;
};
