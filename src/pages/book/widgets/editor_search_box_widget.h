#pragma once

#include "pages/book/widgets/editor_search_box_placement.h"

#include <QPointer>
#include <QWidget>

class EditorSearchBoxLogic;
class SearchTextField;
class ThemedLabel;
class MouseHover;

// The floating find-and-replace box on the top layer of the editor page: a 300 x 180 card with
// the search and replacement fields, "替换", "替换全部", the counter and the two arrows. It works
// on the active pane through EditorSearchBoxLogic, which also keeps the box's place; the box can
// be dragged by any part outside its fields and never leaves the page.
class EditorSearchBoxWidget : public QWidget {
    Q_OBJECT
public:
    // Room around the card for its shadow.
    static constexpr int shadowMargin = 10;

    // `page` is the widget the box floats over (its parent).
    EditorSearchBoxWidget(EditorSearchBoxLogic* logic, QWidget* page);

    SearchTextField* searchField() const { return searchField_; }
    SearchTextField* replaceField() const { return replaceField_; }
    MouseHover* closeButton() const { return close_; }
    MouseHover* replaceButton() const { return replace_; }
    MouseHover* replaceAllButton() const { return replaceAll_; }
    MouseHover* prevButton() const { return prev_; }
    MouseHover* nextButton() const { return next_; }
    QString counterText() const;
    // The card's top-left corner on the page.
    QPoint cardPosition() const;

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SearchBoxPlacement placement() const;
    void store(const SearchBoxPlacement& placement);
    void layoutOnPage();
    QPointF pagePoint(const QMouseEvent* event) const;

    QPointer<EditorSearchBoxLogic> logic_;
    SearchTextField* searchField_;
    SearchTextField* replaceField_;
    MouseHover* close_;
    MouseHover* replace_;
    MouseHover* replaceAll_;
    MouseHover* prev_;
    MouseHover* next_;
    ThemedLabel* counter_;
    bool dragging_ = false;
    // Where the keyboard was when the box opened; it goes back there when the box closes.
    QPointer<QWidget> focusBefore_;
};
