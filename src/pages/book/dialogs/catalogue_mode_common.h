#pragma once

#include "widget/pixel_font.h"

#include <QWidget>

#include <functional>
#include <optional>

class ReorderableList;

class EditorConfigLogic;

// What the catalogue's working views (sort, trash) and the phrase dialog share: their header, the
// "完成" button and one row painted from what its owner says at paint time.

// The filled "完成" button, 44 x 24.
class CataloguePillButton : public QWidget {
    Q_OBJECT
public:
    CataloguePillButton(const QString& text, std::function<void()> onClick, QWidget* parent = nullptr);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString text_;
    std::function<void()> onClick_;
};

// A 44-px header: the given widgets at the left after a 10-px gap, "完成" at the right, and a
// bottom rule in the separator colour on the plain white page style (of `config`).
class CatalogueModeHeader : public QWidget {
    Q_OBJECT
public:
    CatalogueModeHeader(QList<QWidget*> leading, std::function<void()> onDone, EditorConfigLogic* config,
                        QWidget* parent = nullptr);
    CataloguePillButton* doneButton() const { return done_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CataloguePillButton* done_;
    EditorConfigLogic* config_;
};

// The look of one row at this moment.
struct CatalogueRowLook {
    QString title;
    int titlePx = 13;
    // After the title, smaller: " - " and a volume's name in the trash.
    QString titleSuffix;
    // At the right end of the first line, in the accent colour: an outline type name.
    QString trailing;
    // The second line; none centres the title alone.
    QString subtitle;
    int leftInset = 15;
    int rightInset = 15;
    // The expand arrow before the title: none, or expanded (true) / collapsed.
    std::optional<bool> arrow;
    // The drag handle at the right end, and its icon.
    bool handle = false;
    QString handleIcon = QStringLiteral("assets/svgs/reorder.svg");
};

class CatalogueModeRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int handleSize = 20;

    using Look = std::function<CatalogueRowLook()>;
    using Tap = std::function<void(QWidget* row, QPoint windowPos)>;
    // A hovered row takes the hover colour of `config`.
    CatalogueModeRow(Look look, int height, EditorConfigLogic* config, QWidget* parent = nullptr);

    void setOnTap(Tap tap) { onTap_ = std::move(tap); }
    void setOnSecondaryTap(Tap tap) { onSecondaryTap_ = std::move(tap); }
    // The drag handle's box, in the row's coordinates (a little larger than the icon).
    QRect handleRect() const;
    bool isOnHandle(QPoint pos) const;
    CatalogueRowLook look() const { return look_(); }
    // The bottom rule of the phrase rows.
    void setBottomRule(QColor color) { rule_ = color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Look look_;
    EditorConfigLogic* config_;
    Tap onTap_;
    Tap onSecondaryTap_;
    bool hovered_ = false;
    Qt::MouseButton pressed_ = Qt::NoButton;
    std::optional<QColor> rule_;
};

namespace catalogue_mode {
// The hover colour of the editor configuration (the page colour without one).
QColor hoverColor(EditorConfigLogic* config);
bool isNormalBgStyle(EditorConfigLogic* config);

// The body both sort views share: the header with the drag hint and "完成" (running `onClose`),
// then `list` with rows of `rowHeight` that move only by their drag handles. Returns the header.
CatalogueModeHeader*
buildSortView(QWidget* view, ReorderableList* list, int rowHeight, EditorConfigLogic* config,
              std::function<void()> onClose, std::function<QWidget*(const QString& key)> makeRow,
              std::function<bool(const QString& dragged, const QString& target)> passOver);
} // namespace catalogue_mode
