#include "pages/book/logics/editor_prompts.h"

#include "base/log_util.h"

namespace {
EditorPrompts::Presenter& presenter() {
    static EditorPrompts::Presenter p;
    return p;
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
