#pragma once

#include "pages/book/logics/right_sidebar_logic.h"

#include <QPointer>
#include <QWidget>

class BookEditorLogic;
class BookEditorPresenter;
class EditorConfigLogic;

// The column at the right edge of the editor hosting the open feature panel at its width. The
// two wide panels get a 3-px strip on their left edge that drags the width.
class RightSidebarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int dragStripWidth = 3;

    // What the column shows: the open panel of `sidebar`, hidden while `editor` is in immersive
    // mode, over the band of `config`'s page.
    struct Controllers {
        RightSidebarLogic* sidebar = nullptr;
        BookEditorLogic* editor = nullptr;
        EditorConfigLogic* config = nullptr;
    };
    // `presenter` builds the view of each panel; without one the column stays empty at the
    // panel's width.
    explicit RightSidebarWidget(const Controllers& controllers, BookEditorPresenter* presenter = nullptr,
                                QWidget* parent = nullptr);

    QWidget* dragStrip() const { return strip_; }
    QWidget* panel() const { return panel_; }
    // A drag of the strip by dx pixels (leftwards negative widens the panel).
    void dragBy(int dx);
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QPointer<RightSidebarLogic> sidebar_;
    QPointer<BookEditorLogic> editor_;
    EditorConfigLogic* config_;
    BookEditorPresenter* presenter_;
    FeaturePanelType shown_ = FeaturePanelType::none;
    QPointer<QWidget> panel_;
    QWidget* strip_;
    double dragStartWidth_ = 0;
};
