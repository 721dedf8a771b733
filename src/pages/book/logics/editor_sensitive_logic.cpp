#include "pages/book/logics/editor_sensitive_logic.h"

#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/sensitive_util.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QSet>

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
        cache.diy == config->diySensitiveList() &&
        cache.local == (useLocal ? SensitiveUtil::instance().sensitiveList() : QStringList{}))
        return *cache.words;
    const QStringList local = useLocal ? SensitiveUtil::instance().sensitiveList() : QStringList{};
    const QStringList words =
        SensitiveUtil::instance().wordList(useDiy ? config->diySensitiveList() : QStringList{}, useLocal);
    cache = {config->diySensitiveList(), local, useDiy, useLocal, words};
    return words;
}

void EditorSensitiveLogic::detectSensitive(RichTextEditingController* field) {
    if (!field)
        return;
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    if (!config || !config->isSensitiveHighlight()) {
        scans_.remove(field);
        field->changeSensitiveAnnotations(-1, false, QList<RichTextAnnotation>{});
        return;
    }
    const QStringList words = activeWords();
    const QString& text = field->text();
    // After a keystroke only the paragraphs it touched are searched again, when the field still
    // holds the hits of the last scan, found with the same words.
    const auto last = scans_.constFind(field);
    const QList<RichTextAnnotation> shown = field->sensitiveAnnotations();
    const bool incremental =
        last != scans_.cend() && last->hits.constData() == shown.constData() && last->words == words;
    const auto hits = incremental ? RichTextAnnotation::rematchWordList(last->text, shown, text,
                                                                        SensitiveUtil::sensitiveStyle(),
                                                                        AnnotationType::sensitive, words)
                                  : RichTextAnnotation::matchWordList(text, SensitiveUtil::sensitiveStyle(),
                                                                      AnnotationType::sensitive, words);
    // A new text clears the current word until the caret moves again.
    field->changeSensitiveAnnotations(-1, true, hits);
    if (!scans_.contains(field))
        connect(field, &QObject::destroyed, this, [this, field] { scans_.remove(field); });
    scans_.insert(field, {text, words, field->sensitiveAnnotations()});
    Q_EMIT changed({});
}

void EditorSensitiveLogic::onCursorChangedUpdateIndex(RichTextEditingController* field) {
    if (!field)
        return;
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    if (!config || !config->isSensitiveHighlight())
        return;
    const TextSelection selection = field->selection();
    int current = -1;
    const auto hits = field->sensitiveAnnotations();
    for (const auto& a : hits) {
        if (a.range.start <= selection.start() && selection.end() <= a.range.end)
            current = a.index;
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
