#pragma once

#include "pages/book/widgets/settings/editor_setting_list.h"

#include <QList>
#include <QStringList>

#include <variant>

class ArrowItem;
class EditorSettingAsks;
class DelayedSliderItem;
class DropdownSelectorItem;
class GridLineSelectorItem;
class SettingDivider;
class SwitchItem;

// "更多": the estimated fee, where a chapter opens, the status bar's items, the display lock, the
// catalogue's jump, the typing sounds (their set, volume and rate only while they are on) and the
// ruled lines.
class EditorMoreSettingList : public EditorSettingList {
    Q_OBJECT
public:
    static inline const QString invalidFeeToast = QStringLiteral("请输入合法小数或整数");
    static inline const QString feeRangeToast = QStringLiteral("请输入正确范围，0.00~1000");
    static inline const QString windows7SoundToast = QStringLiteral("Windows7不支持码字音效");

    // On Windows 7 (`windows7`) the typing sounds cannot be switched on. `presenter` asks for the
    // fee; without one that row does nothing.
    EditorMoreSettingList(EditorConfigLogic* config, bool windows7, EditorSettingAsks* presenter = nullptr,
                          QWidget* parent = nullptr);
    void refresh() override;

    // The fee dialog's text as a fee, or the toast that refuses it. Only finite numbers count.
    static std::variant<double, QString> parseFee(const QString& text);
    // "12.50", or "未设置" for 0 and less.
    static QString feeText(double fee);
    // The ruled-line style after a tap on `tapped`: the selected style again turns the lines off.
    static int nextUnderlineType(int current, int tapped);

private:
    void showFeeDialog();
    void onSoundSwitch(bool on);
    void soundChanged();

    ArrowItem* fee_;
    DropdownSelectorItem* location_;
    QList<std::pair<SwitchItem*, const bool& (EditorConfigLogic::*)() const>> switches_;
    SwitchItem* sound_;
    QList<QWidget*> soundRows_;
    DropdownSelectorItem* soundSet_;
    DelayedSliderItem* volume_;
    DelayedSliderItem* rate_;
    GridLineSelectorItem* gridLines_;
    bool soundRowsShown_ = false;
    bool windows7_;
    EditorSettingAsks* presenter_;
};
