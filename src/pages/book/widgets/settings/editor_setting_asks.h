#pragma once

#include <QString>

#include <functional>

class EditorConfigLogic;
class QWidget;

// What the setting panels ask of the editor page: the dialogs their rows open and the rows of the
// "主题" type, which the page builds. The page's presenter answers them.
class EditorSettingAsks {
public:
    virtual ~EditorSettingAsks() = default;

    // The font manager of the "字体" settings; `onChanged` runs after each change of the fonts.
    virtual void openFontManager(std::function<void()> onChanged) = 0;
    // The estimated fee of the "更多" settings, opening with `current`; `entered` gets the text
    // the author confirmed, unchecked.
    virtual void askFee(QString current, std::function<void(const QString&)> entered) = 0;
    // The rows of the "主题" settings panel.
    virtual QWidget* createThemeList(EditorConfigLogic* config, QWidget* parent) = 0;
};
