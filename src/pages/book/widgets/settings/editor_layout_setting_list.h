#pragma once

#include "pages/book/widgets/settings/editor_setting_list.h"

#include <QStringList>

class DropdownSelectorItem;
class SwitchItem;

// "排版": four switches for formatting and scrolling, and the blank lines between paragraphs,
// the side margins and the space under the caret. The drop-downs store indexes, never values.
class EditorLayoutSettingList : public EditorSettingList {
    Q_OBJECT
public:
    explicit EditorLayoutSettingList(EditorConfigLogic* config, QWidget* parent = nullptr);
    void refresh() override;

    static QStringList emptyRowCountLabels();
    static QStringList horizontalMarginLabels();
    static QStringList bottomMarginLabels();

private:
    SwitchItem* indent_;
    SwitchItem* removeSpace_;
    SwitchItem* punctuation_;
    SwitchItem* autoScroll_;
    DropdownSelectorItem* emptyRows_;
    DropdownSelectorItem* horizontalMargin_;
    DropdownSelectorItem* bottomMargin_;
};
