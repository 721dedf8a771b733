#pragma once

#include "pages/book/widgets/settings/editor_setting_list.h"

#include <QStringList>

class ArrowItem;
class EditorSettingAsks;
class DropdownSelectorItem;
class SwitchItem;

// "字体": bold text, the font, the font manager, and the size and spacings of the editor text.
class EditorFontSettingList : public EditorSettingList {
    Q_OBJECT
public:
    // `presenter` opens the font manager; without one that row does nothing.
    explicit EditorFontSettingList(EditorConfigLogic* config, EditorSettingAsks* presenter = nullptr,
                                   QWidget* parent = nullptr);
    void refresh() override;

    // What the drop-downs show: the sizes as integers, the spacings with one decimal ("2.0").
    static QStringList fontSizeLabels();
    static QStringList spacingLabels(const QList<double>& values);
    static QStringList fontNames();

private:
    SwitchItem* bold_;
    DropdownSelectorItem* font_;
    ArrowItem* manage_;
    DropdownSelectorItem* size_;
    DropdownSelectorItem* rowSpacing_;
    DropdownSelectorItem* wordSpacing_;
};
