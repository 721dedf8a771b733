#include "pages/book/logics/editor_sensitive_logic.h"

#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QSet>

namespace {
QStringList& localWords() {
    static QStringList words;
    return words;
}

HighlightStyle sensitiveStyle() {
    HighlightStyle style;
    QColor orange = RichTextEditingController::sensitiveColor();
    orange.setAlpha(89);
    style.background = orange;
    return style;
}
} // namespace

void EditorSensitiveLogic::setLocalWords(const QStringList& words) {
    localWords() = words;
}

QStringList EditorSensitiveLogic::activeWords() {
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    if (!config)
        return {};
    // Kept while the lists and switches stay: every keystroke asks, and the matcher recognises an
    // unchanged list by its shared data.
    struct Cache {
        QStringList diy;
        QStringList local;
        bool useDiy = false;
        bool useLocal = false;
        std::optional<QStringList> words;
    };
    static Cache cache;
    const bool useDiy = config->isUseDiySensitive();
    const bool useLocal = config->isUseLocalSensitive();
    if (cache.words && cache.useDiy == useDiy && cache.useLocal == useLocal &&
        cache.diy == config->diySensitiveList() && cache.local == localWords())
        return *cache.words;
    QStringList words;
    QSet<QString> seen;
    auto add = [&](const QStringList& list) {
        for (const QString& w : list) {
            if (!w.isEmpty() && !seen.contains(w)) {
                seen.insert(w);
                words << w;
            }
        }
    };
    if (useDiy)
        add(config->diySensitiveList());
    if (useLocal)
        add(localWords());
    cache = {config->diySensitiveList(), localWords(), useDiy, useLocal, words};
    return words;
}

void EditorSensitiveLogic::detectSensitive(RichTextEditingController* field) {
    if (!field)
        return;
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    if (!config || !config->isSensitiveHighlight()) {
        field->changeSensitiveAnnotations(-1, false, QList<RichTextAnnotation>{});
        return;
    }
    const auto hits = RichTextAnnotation::matchWordList(field->text(), sensitiveStyle(),
                                                        AnnotationType::sensitive, activeWords());
    field->changeSensitiveAnnotations(
        field->sensitiveCurrentIndex() < hits.size() ? field->sensitiveCurrentIndex() : -1, true, hits);
    Q_EMIT changed({});
}

void EditorSensitiveLogic::onCursorChangedUpdateIndex(RichTextEditingController* field) {
    if (!field)
        return;
    const int caret = field->selection().baseOffset;
    int current = -1;
    const auto hits = field->sensitiveAnnotations();
    for (const auto& a : hits) {
        if (caret >= a.range.start && caret <= a.range.end) {
            current = a.index;
            break;
        }
    }
    field->changeSensitiveAnnotations(current);
}

void EditorSensitiveLogic::scrollToFirstSensitive() {
    auto* pane = ControllerRegistry::instance().find<EditorBodyTabLogic>(tag);
    if (!pane)
        return;
    const auto titleHits = pane->titleController()->sensitiveAnnotations();
    if (!titleHits.isEmpty()) {
        pane->titleController()->setSelection(TextSelection::collapsed(titleHits.first().range.end));
        pane->scrollToTextRange(std::nullopt);
        return;
    }
    const auto contentHits = pane->contentController()->sensitiveAnnotations();
    if (!contentHits.isEmpty())
        pane->scrollToTextRange(contentHits.first().range);
}
