#pragma once

#include "pages/book/logics/editor_presenter.h"

// Asks the author what becomes of chapter text the pane could not store: keep editing (the pane
// keeps retrying), export it to a file of their choice, or let it go. Closing the dialog any
// other way keeps editing.
class UnsavedTextDialog {
public:
    // An export writes the chapter's title and text as a UTF-8 text file.
    static QCoro::Task<UnsavedChoice> ask(UnsavedPrompt prompt);
};
