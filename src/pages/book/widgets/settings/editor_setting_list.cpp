/*
 * Holds the column shared by the settings panels: a subclass adds its rows and then calls
 * finish(), whose closing stretch keeps the rows at the top when the panel is taller than they
 * are.
 */
#include "pages/book/widgets/settings/editor_setting_list.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_config_logic.h"

#include <QVBoxLayout>

EditorSettingList::EditorSettingList(EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , config_(config)
    , column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void EditorSettingList::finish() {
    column_->addSpacing(bottomSpace);
    column_->addStretch(1);
}

QColor EditorSettingList::lineColor() const {
    return config_ ? config_->adjustableContainerCoverColor() : ThemeUtil::containerSeparatorColor();
}
