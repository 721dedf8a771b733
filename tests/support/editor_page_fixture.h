#pragma once

#include "entity/book_entity.h"

#include <QString>

#include <memory>

class BookEditorPage;
class BookEditorLogic;
class EditorBodyTabLogic;
class OverlayHost;

namespace quill_test {

// The editor page composed as the application composes it: the editor configuration in the
// registry, the page on the window's overlay host, the window watched by the window port as
// start-up watches the main window. The settings store and the database must be open.
class EditorPageFixture {
public:
    EditorPageFixture();
    ~EditorPageFixture();

    // Stores book "b1" with the chapters "c1" .. "cN" in order, the recent one given.
    static void storeBook(int chapterCount, const QString& recentChapterId);

    // Opens the stored book in a shown, active window and waits until its recent chapter is open.
    // False (with the failure recorded) when it does not come up.
    bool open();

    OverlayHost* window() const { return host_.get(); }
    BookEditorPage* page() const { return page_; }
    BookEditorLogic* editor() const;
    EditorBodyTabLogic* leftPane() const;

private:
    std::unique_ptr<OverlayHost> host_;
    BookEditorPage* page_ = nullptr;
};

} // namespace quill_test
