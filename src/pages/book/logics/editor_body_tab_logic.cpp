#include "pages/book/logics/editor_body_tab_logic.h"

#include "logic/controller_registry.h"
#include "pages/book/logics/editor_config_logic.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

namespace {
QString emptyContent() {
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    return config && config->isFormatIntent() ? QStringLiteral("　　") : QString();
}
} // namespace

EditorBodyTabLogic::EditorBodyTabLogic(QString tag, QObject* parent)
    : BaseLogic(parent)
    , tag_(std::move(tag))
    , titleController_(new RichTextEditingController({}, this))
    , contentController_(new RichTextEditingController({}, this)) {}

EditorBodyTabLogic::~EditorBodyTabLogic() = default;

void EditorBodyTabLogic::updateEditChapterInfo(const std::optional<QString>& chapterId) {
    if (!chapterId)
        applyChapter(nullptr);
}

void EditorBodyTabLogic::applyChapter(const ChapterPtr& chapter) {
    chapter_ = chapter;
    titleController_->setText(chapter ? QString(chapter->title) : QString());
    contentController_->setText(chapter ? chapter->content : emptyContent());
    Q_EMIT changed({});
}
