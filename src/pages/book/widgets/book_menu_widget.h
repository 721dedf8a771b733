#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

class BookEditorLogic;
class BookEditorPresenter;
class EditorBottomBarLogic;
class CataloguePresenter;
class BookMenuLogic;
class EditorConfigLogic;
class QScrollArea;
class QStackedWidget;
class QTimer;
class CatalogueRowsView;
class OutlineRowsView;
class ThemedLabel;

// The catalogue sidebar of the editor page: header with the two tabs, "+" and "more", the chapter
// tree (rows laid out by the catalogue controller's row model) or the outline list with its type
// filter; a 3-px handle on the right edge changes the width.
class BookMenuWidget : public QWidget {
    Q_OBJECT
public:
    // What the sidebar follows besides its own controller: the editor (immersive mode, the saves
    // whose rows it shows again), the status bar (whose repaints it shows them with; without one at
    // once) and the configuration (the page under its rows).
    struct Controllers {
        BookEditorLogic* editor = nullptr;
        EditorBottomBarLogic* statusBar = nullptr;
        EditorConfigLogic* config = nullptr;
    };
    // The catalogue's dialogs and mode 3's batch-edit view come from `presenter`.
    BookMenuWidget(BookMenuLogic* logic, const Controllers& controllers,
                   std::shared_ptr<CataloguePresenter> presenter, QWidget* parent = nullptr);
    // With the studio's catalogue dialogs on `logic`; `presenter` builds the batch-edit view of
    // mode 3, without one the "批量操作" row does nothing.
    BookMenuWidget(BookMenuLogic* logic, const Controllers& controllers,
                   BookEditorPresenter* presenter = nullptr, QWidget* parent = nullptr);

    void refresh();

    // The working view of modes 1 to 4 shown in place of the header and the tabs; null in mode 0.
    QWidget* modeView() const { return modeView_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshRowsGround();
    void showSaved();
    void showPendingSaved();
    void showAddMenu(QWidget* anchor);
    void showMoreMenu(QWidget* anchor);

    BookMenuLogic* logic_;
    std::shared_ptr<CataloguePresenter> presenter_;
    QPointer<BookEditorLogic> editor_;
    EditorConfigLogic* config_;
    QWidget* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* chapterScroll_ = nullptr;
    CatalogueRowsView* chapterRows_ = nullptr;
    QWidget* filterRow_ = nullptr;
    OutlineRowsView* outlineRows_ = nullptr;
    int dragStartX_ = -1;
    double dragStartWidth_ = 0;

    // The sidebar's own ground, painted under the tabs and the rows.
    struct Ground {
        QColor color;
        bool ruled = false;
        QColor separator;
        bool operator==(const Ground&) const = default;
    };
    Ground groundLook() const;
    Ground shownGround_;
    int shownTabIndex_ = -1;
    int shownOutlineIndex_ = -1;

    void showModeView();
    QWidget* modeView_ = nullptr;
    int modeViewMode_ = 0;

    // A saved chapter waiting to be shown with the status bar's next repaint.
    QPointer<QObject> statusBar_;
    bool savedPending_ = false;
    QTimer* savedFallback_ = nullptr;
};
