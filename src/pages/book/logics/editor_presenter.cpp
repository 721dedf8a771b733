/*
 * Both prompts are logged before the presenter is checked, so a record remains without one; an
 * alert is a plain call, while the unsaved question is awaited for its answer.
 */
#include "pages/book/logics/editor_presenter.h"

#include "base/log_util.h"

void EditorPrompts::alert(EditorPresenter* presenter, const EditorAlert& alert) {
    LogUtil::i(alert.title + QStringLiteral(": ") + alert.content);
    if (presenter)
        presenter->alert(alert);
}

QCoro::Task<UnsavedChoice> EditorPrompts::askUnsaved(EditorPresenter* presenter, UnsavedPrompt prompt) {
    LogUtil::w(QStringLiteral("章节未能保存: ") + prompt.reason);
    if (!presenter)
        co_return UnsavedChoice::keepEditing;
    auto ask = presenter->askUnsaved(std::move(prompt));
    co_return co_await std::move(ask);
}
