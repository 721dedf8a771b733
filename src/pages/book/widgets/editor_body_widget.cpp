#include "pages/book/widgets/editor_body_widget.h"

#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "widget/empty_data_placeholder.h"

#include <QStackedLayout>

EditorBodyWidget::EditorBodyWidget(const QString& tag, QWidget* parent)
    : QWidget(parent)
    , logic_(ControllerRegistry::instance().find<EditorBodyTabLogic>(tag)) {
    stack_ = new QStackedLayout(this);
    placeholder_ = new EmptyDataPlaceholder(placeholderText());
    editor_ = new QWidget;
    stack_->addWidget(placeholder_);
    stack_->addWidget(editor_);
    if (logic_)
        connect(logic_, &BaseLogic::changed, this, &EditorBodyWidget::refresh);
    refresh();
}

void EditorBodyWidget::refresh() {
    stack_->setCurrentWidget(logic_ && logic_->chapter() ? editor_ : placeholder_);
}
