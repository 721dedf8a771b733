/*
 * Holds one alert handler and one unsaved-text handler for the whole process, both empty until
 * installed; each prompt is logged first and then passed to its handler if there is one.
 */
#include "pages/book/logics/editor_prompts.h"

#include "base/log_util.h"

namespace {
// Built on first use, so installing a handler does not depend on the order of static
// initialisation.
EditorPrompts::Presenter& presenter() {
    static EditorPrompts::Presenter p;
    return p;
}

EditorPrompts::UnsavedAsker& asker() {
    static EditorPrompts::UnsavedAsker a;
    return a;
}
} // namespace

void EditorPrompts::setPresenter(Presenter p) {
    presenter() = std::move(p);
}

void EditorPrompts::alert(const EditorAlert& alert) {
    LogUtil::i(alert.title + QStringLiteral(": ") + alert.content);
    if (presenter())
        presenter()(alert);
}

void EditorPrompts::setUnsavedAsker(UnsavedAsker a) {
    asker() = std::move(a);
}

QCoro::Task<UnsavedChoice> EditorPrompts::askUnsaved(UnsavedPrompt prompt) {
    LogUtil::w(QStringLiteral("章节未能保存: ") + prompt.reason);
    if (!asker())
        co_return UnsavedChoice::keepEditing;
    auto ask = asker()(std::move(prompt));
    co_return co_await std::move(ask);
}
