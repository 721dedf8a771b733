#pragma once

#include "pages/book/logics/editor_presenter.h"
#include "widget/overlay/overlay_host.h"

#include <QPointer>

// Asks the author what becomes of chapter text the pane could not store: keep editing (the pane
// keeps retrying), export it to a file of their choice, or let it go. Closing the dialog any
// other way keeps editing.
class UnsavedTextDialog {
public:
    // The dialogs show on `host` (none: the answer is to keep editing). An export writes the
    // chapter's title and text as a UTF-8 text file.
    static QCoro::Task<UnsavedChoice> ask(QPointer<OverlayHost> host, UnsavedPrompt prompt);
};
