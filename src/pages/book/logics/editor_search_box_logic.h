#pragma once

#include "logic/base_logic.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QPointF>

class EditorBodyTabLogic;

// The find-and-replace box: the hits of the search text in the active pane's content, the current
// hit, stepping with wrap-around, and replacing the current hit or all of them.
class EditorSearchBoxLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit EditorSearchBoxLogic(QObject* parent = nullptr);

    // The look of a search hit in the text; the full-book search marks its hits the same way.
    static HighlightStyle hitStyle();

    RichTextEditingController* searchController() const { return searchController_; }
    RichTextEditingController* replaceController() const { return replaceController_; }
    const QList<RichTextAnnotation>& searchHits() const { return searchHits_; }
    int currentIndex() const { return currentIndex_; }
    bool isShow() const { return isShow_; }
    // "current/count", or "0/0" without hits.
    QString positionText() const;

    // Where the view puts the box, as fractions of the page; written by the view.
    QPointF boxOffset;
    QPointF dragStartBoxOffset;
    QPointF dragStartPointer;
    double boxWidth = 300;
    double boxHeight = 180;
    double pageWidth = 0;
    double pageHeight = 0;

    void switchSearchBarDisplay();
    void openSearchBox();
    void closeSearchBox();
    // Recounts the hits in the active pane; with `isNeedAdjustIndex` an index past the hits moves
    // to the last one. A new search word scrolls to the current hit.
    void detectSearchAnnotations(bool isNeedAdjustIndex = false, bool searchWordChanged = false);
    // The caret inside a hit makes it current.
    void onCursorChangedUpdateIndex(const TextSelection& selection);
    // How often the panes and the pane manager asked for a recount (shown or not).
    int detectCount = 0;
    void scrollToCurrentAnnotationIndex();
    void selectNext();
    void selectPrev();
    void replace();
    void replaceAll();
    // Opens the box with this word (a result of the full-book search) after the next frame.
    void fullSearchHandle(const QString& word);

Q_SIGNALS:
    // The view gives the search field the keyboard focus.
    void searchFocusRequested();

private:
    void onSearchContentChanged();
    EditorBodyTabLogic* activePane() const;
    void handLayerToPane();

    RichTextEditingController* searchController_;
    RichTextEditingController* replaceController_;
    QList<RichTextAnnotation> searchHits_;
    int currentIndex_ = -1;
    bool isShow_ = false;
    QString lastSearchText_;
};
