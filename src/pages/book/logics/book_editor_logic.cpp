#include "pages/book/logics/book_editor_logic.h"

BookEditorLogic::BookEditorLogic(BookEntity routeBook, QObject* parent)
    : BaseLogic(parent)
    , routeBook_(std::move(routeBook)) {}

void BookEditorLogic::onInit() {
    book_ = routeBook_;
}
