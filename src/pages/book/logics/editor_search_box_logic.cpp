/*
 * Finds a word in the active pane and steps through or replaces its hits. A new search text leads
 * to detectSearchAnnotations, which rebuilds the hit list from the pane's text, announces it and
 * hands it to the pane with the current index. Stepping and caret moves only shift the index
 * within that list and hand it over again. Searching and caret tracking do nothing while the box
 * is hidden. The pane is looked up afresh on each use, so no pointer to it is kept.
 */
#include "pages/book/logics/editor_search_box_logic.h"

#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"

#include <QTimer>

EditorSearchBoxLogic::EditorSearchBoxLogic(QObject* parent)
    : BaseLogic(parent)
    , searchController_(new RichTextEditingController({}, this))
    , replaceController_(new RichTextEditingController({}, this)) {
    connect(searchController_, &RichTextEditingController::valueChanged, this,
            &EditorSearchBoxLogic::onSearchContentChanged);
}

HighlightStyle EditorSearchBoxLogic::hitStyle() {
    HighlightStyle style;
    QColor blue = RichTextEditingController::searchColor();
    // 51 of 255 is 20 % opacity, so the text stays readable through the mark.
    blue.setAlpha(51);
    style.background = blue;
    return style;
}

QString EditorSearchBoxLogic::positionText() const {
    if (searchHits_.isEmpty())
        return QStringLiteral("0/0");
    // The index counts from zero: index 2 of 7 hits reads "3/7".
    return QStringLiteral("%1/%2").arg(currentIndex_ + 1).arg(searchHits_.size());
}

EditorBodyTabLogic* EditorSearchBoxLogic::activePane() const {
    auto* manager = findController<EditorBodyTabManagerLogic>();
    return findController<EditorBodyTabLogic>(manager ? manager->activeTag() : QStringLiteral("1"));
}

void EditorSearchBoxLogic::handLayerToPane() {
    if (auto* pane = activePane())
        pane->onSearchStatusChanged(isShow_, searchHits_, currentIndex_);
}

void EditorSearchBoxLogic::switchSearchBarDisplay() {
    if (isShow_)
        closeSearchBox();
    else
        openSearchBox();
}

void EditorSearchBoxLogic::openSearchBox() {
    isShow_ = true;
    // Runs from the event loop, after the changed signal below has let the views show the box.
    QTimer::singleShot(0, this, [this] { Q_EMIT searchFocusRequested(); });
    Q_EMIT changed({});
}

void EditorSearchBoxLogic::closeSearchBox() {
    isShow_ = false;
    currentIndex_ = 0;
    searchHits_.clear();
    Q_EMIT changed({});
    // Hidden now, so emptying the search field searches nothing. The last query is forgotten:
    // the same word entered after a reopen is a new search.
    lastSearchText_.clear();
    searchController_->clear();
    replaceController_->clear();
    if (auto* pane = activePane())
        pane->onSearchStatusChanged(false, {}, 0);
}

void EditorSearchBoxLogic::onSearchContentChanged() {
    if (!isShow_)
        return;
    const QString text = searchController_->text();
    if (text != lastSearchText_) {
        currentIndex_ = 0;
        lastSearchText_ = text;
        detectSearchAnnotations(false, true);
        Q_EMIT changed({});
    }
}

void EditorSearchBoxLogic::detectSearchAnnotations(bool isNeedAdjustIndex, bool searchWordChanged) {
    ++detectCount;
    if (!isShow_)
        return;
    auto* pane = activePane();
    const QString word = searchController_->text();
    searchHits_ = pane && !word.isEmpty()
                      ? RichTextAnnotation::matchWordList(pane->contentController()->text(), hitStyle(),
                                                          AnnotationType::searchResult, {word})
                      : QList<RichTextAnnotation>{};
    // After an edit the list may be shorter: index 4 with 3 hits left becomes 2. Without this flag
    // the index is kept as it is.
    if (isNeedAdjustIndex) {
        if (searchHits_.isEmpty())
            currentIndex_ = 0;
        else if (currentIndex_ < 0 || currentIndex_ >= searchHits_.size())
            currentIndex_ = int(searchHits_.size()) - 1;
    }
    Q_EMIT changed({});
    if (searchWordChanged && !searchHits_.isEmpty())
        scrollToCurrentAnnotationIndex();
    handLayerToPane();
}

void EditorSearchBoxLogic::onCursorChangedUpdateIndex(const TextSelection& selection) {
    if (!isShow_ || searchHits_.isEmpty())
        return;
    for (const auto& hit : searchHits_) {
        // Both ends count as inside. The loop does not stop at a match, so with hits 0-2 and 2-4 a
        // caret at 2 picks the later one; outside every hit the index stays.
        if (hit.range.start <= selection.start() && selection.end() <= hit.range.end)
            currentIndex_ = hit.index;
    }
    Q_EMIT changed({});
    handLayerToPane();
}

void EditorSearchBoxLogic::scrollToCurrentAnnotationIndex() {
    if (currentIndex_ < 0 || currentIndex_ >= searchHits_.size())
        return;
    if (auto* pane = activePane())
        pane->scrollToTextRange(searchHits_[currentIndex_].range);
}

void EditorSearchBoxLogic::selectNext() {
    if (searchHits_.isEmpty())
        return;
    const int n = int(searchHits_.size());
    currentIndex_ = ((currentIndex_ + 1) % n + n) % n;
    Q_EMIT changed({});
    scrollToCurrentAnnotationIndex();
    handLayerToPane();
}

void EditorSearchBoxLogic::selectPrev() {
    if (searchHits_.isEmpty())
        return;
    const int n = int(searchHits_.size());
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // from index 0 of 3, -1 becomes 2.
    currentIndex_ = ((currentIndex_ - 1) % n + n) % n;
    Q_EMIT changed({});
    scrollToCurrentAnnotationIndex();
    handLayerToPane();
}

void EditorSearchBoxLogic::replace() {
    if (currentIndex_ < 0 || currentIndex_ >= searchHits_.size())
        return;
    // Hits and index are not updated here; the stored ranges fit the edited text again only after
    // detectSearchAnnotations has run.
    if (auto* pane = activePane())
        pane->replaceText(searchHits_[currentIndex_].range, replaceController_->text());
}

void EditorSearchBoxLogic::replaceAll() {
    if (searchHits_.isEmpty())
        return;
    if (auto* pane = activePane())
        pane->replaceAllSearchResult(searchController_->text(), replaceController_->text());
}

void EditorSearchBoxLogic::fullSearchHandle(const QString& word) {
    if (!isShow_) {
        isShow_ = true;
        Q_EMIT changed({});
        QTimer::singleShot(0, this, [this] { Q_EMIT searchFocusRequested(); });
    }
    QTimer::singleShot(0, this, [this, word] {
        searchController_->setText(word);
        currentIndex_ = 0;
        lastSearchText_ = word;
        // Called directly because onSearchContentChanged ignores an unchanged word: asking for the
        // same word again still returns to the first hit and scrolls there.
        detectSearchAnnotations(false, true);
    });
}
