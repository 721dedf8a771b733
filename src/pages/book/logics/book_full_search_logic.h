#pragma once

#include "entity/book_entity.h"
#include "logic/base_logic.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// One chapter or outline entry whose content holds the searched word.
struct SearchResult {
    ChapterPtr chapter;
    // Up to 10 characters before the first hit, the hit in "⟦" "⟧", up to 100 after it, all
    // within the hit's paragraph.
    QString snippet;
    // Every hit in the content, in text order; its length is the hit count.
    QList<RichTextAnnotation> annotationList;
};

// Full-book search of the editor page: one word in the stored content of every chapter and outline
// entry. The book is read and matched off the UI thread; only the latest word's results are shown.
class BookFullSearchLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit BookFullSearchLogic(QObject* parent = nullptr);

    // Reads the open book with its tree and contents; tests hand in their own.
    using BookReader = std::function<QCoro::Task<BookPtr>()>;
    void setBookReader(BookReader reader) { reader_ = std::move(reader); }
    // The least time the busy indicator turns (so a quick search still shows it).
    static inline int indicatorMinMs = 1000;

    static std::optional<SearchResult> chapterMatch(const ChapterPtr& chapter, const QString& word);
    // Loose chapters, then the volumes' chapters, then the outline entries.
    static QList<SearchResult> searchBook(const BookEntity& book, const QString& word);

    RichTextEditingController* searchController() const { return searchController_; }
    const QList<SearchResult>& searchResultList() const { return results_; }
    const std::optional<QString>& selectedChapterId() const { return selectedChapterId_; }
    bool isLoading() const { return loading_; }

    // Searches the field's word again (also the panel's reload button).
    QCoro::Task<> startLoadData();
    // Resets or focuses the panel, then opens or closes it in the right sidebar.
    void switchFullSearchPanel();
    void resetFullSearchPanel();
    // Opens the chapter as the catalogue would and hands the word to the find box.
    QCoro::Task<> onClickResultItem(ChapterPtr chapter);

Q_SIGNALS:
    void searchFocusRequested();

private:
    void onSearchWordFieldChanged();

    RichTextEditingController* searchController_;
    BookReader reader_;
    QList<SearchResult> results_;
    std::optional<QString> selectedChapterId_;
    QString lastSearchWord_;
    bool loading_ = false;
    // Each search takes the next number; a finished search whose number is no longer the latest
    // is dropped, so a slow earlier word never replaces the results of a later one.
    quint64 serial_ = 0;
};
