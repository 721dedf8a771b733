#pragma once

#include "entity/chapter_entity.h"
#include "logic/base_logic.h"

#include <QString>

#include <optional>

class RichTextEditingController;

// One editor pane (tag "1" left, "2" right): the open chapter and the title and content models.
class EditorBodyTabLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit EditorBodyTabLogic(QString tag, QObject* parent = nullptr);
    ~EditorBodyTabLogic() override;

    const QString& tag() const { return tag_; }
    const ChapterPtr& chapter() const { return chapter_; }
    RichTextEditingController* titleController() const { return titleController_; }
    RichTextEditingController* contentController() const { return contentController_; }

    // Without an id the pane is emptied: no chapter, empty title, the content "　　" or "" by the
    // indent setting.
    void updateEditChapterInfo(const std::optional<QString>& chapterId);
    // Shows a chapter read from the store: the pane's copy and both fields.
    void applyChapter(const ChapterPtr& chapter);

private:
    QString tag_;
    ChapterPtr chapter_;
    RichTextEditingController* titleController_;
    RichTextEditingController* contentController_;
};
