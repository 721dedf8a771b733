/*
 * Builds the rows for the fee, the chapter position, the information switches, the typing sounds
 * and the ruled lines. Taps write to the editor configuration, and refresh() reads it back into
 * the rows, also deciding whether the sound rows are visible. Sound changes take one more step:
 * once the configuration holds the new value, KeyboardSoundManager is set up again from it. The
 * fee goes through a dialog of the presenter, and its text is checked here before it is stored.
 */
#include "pages/book/widgets/settings/editor_more_setting_list.h"

#include "appearance/hud_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/settings/editor_setting_asks.h"
#include "pages/book/widgets/settings/setting_items.h"
#include "services/sounds/keyboard_sound_manager.h"

#include <QVBoxLayout>

#include <cmath>

// Both ends of the range are allowed: "0" and "1000" are fees, "1000.01" gives the range toast and
// "abc" or an empty text the invalid-number toast. The number test comes first, so an unreadable
// text is not reported as out of range.
std::variant<double, QString> EditorMoreSettingList::parseFee(const QString& text) {
    bool ok = false;
    const double fee = text.toDouble(&ok);
    // toDouble also reads "nan" and "inf"; neither is a fee.
    if (!ok || !std::isfinite(fee))
        return invalidFeeToast;
    if (fee < 0 || fee > 1000)
        return feeRangeToast;
    return fee;
}

QString EditorMoreSettingList::feeText(double fee) {
    return fee > 0 ? QString::number(fee, 'f', 2) : QStringLiteral("未设置");
}

// With style 2 selected, a tap on 2 gives 0 (no lines) and a tap on 3 gives 3.
int EditorMoreSettingList::nextUnderlineType(int current, int tapped) {
    return tapped == current ? 0 : tapped;
}

EditorMoreSettingList::EditorMoreSettingList(EditorConfigLogic* config, bool windows7,
                                             EditorSettingAsks* presenter, QWidget* parent)
    : EditorSettingList(config, parent)
    , windows7_(windows7)
    , presenter_(presenter) {
    QPointer<EditorConfigLogic> c(config);
    QPointer<EditorMoreSettingList> self(this);
    // Makes a new divider on each call. It is given a function for its colour instead of a colour,
    // which is why refresh() hands the dividers none.
    auto divider = [this] { return new SettingDivider([this] { return lineColor(); }); };

    fee_ = new ArrowItem(
        QStringLiteral("预估稿费"), QString(),
        [self] {
            if (self)
                self->showFeeDialog();
        },
        config);
    column()->addWidget(fee_);
    location_ =
        new DropdownSelectorItem(QStringLiteral("章节内容定位"),
                                 EditorConfigLogic::enterChapterLocationList(), 0, 120, [c](int index) {
                                     if (c)
                                         c->setEnterChapterLocationIndex(index);
                                 });
    column()->addWidget(location_);
    column()->addWidget(divider());

    using Getter = const bool& (EditorConfigLogic::*)() const;
    using Setter = void (EditorConfigLogic::*)(const bool&);
    // Each entry ties a title to the getter and setter of one flag. A further plain switch needs
    // just an entry here: the loop builds its row, and refresh() reads it through the getter kept
    // in switches_.
    const std::tuple<QString, Getter, Setter> rows[] = {
        {QStringLiteral("屏幕常亮"), &EditorConfigLogic::isScreenAlwaysOn,
         &EditorConfigLogic::setIsScreenAlwaysOn},
        {QStringLiteral("章节字数、稿费"), &EditorConfigLogic::isShowWordCount,
         &EditorConfigLogic::setIsShowWordCount},
        {QStringLiteral("实时码字速度"), &EditorConfigLogic::isShowRealTimeWriteSpeed,
         &EditorConfigLogic::setIsShowRealTimeWriteSpeed},
        {QStringLiteral("显示系统时间"), &EditorConfigLogic::isShowSystemTime,
         &EditorConfigLogic::setIsShowSystemTime},
        {QStringLiteral("隐藏底部信息栏"), &EditorConfigLogic::isHideBottomToolBar,
         &EditorConfigLogic::setIsHideBottomToolBar},
        {QStringLiteral("书籍目录自动定位"), &EditorConfigLogic::isJumpToRecentChapter,
         &EditorConfigLogic::setIsJumpToRecentChapter},
    };
    for (const auto& [title, getter, setter] : rows) {
        // The setter is captured with an initializer because a structured binding cannot be
        // captured by its plain name before C++20.
        auto* item =
            new SwitchItem(title, config ? (config->*getter)() : false, [c, setter = setter](bool v) {
                if (c)
                    (c.data()->*setter)(v);
            });
        switches_.append({item, getter});
        column()->addWidget(item);
    }
    // Goes through onSoundSwitch() instead of a plain setter, because switching may be refused on
    // Windows 7 and the sound manager has to follow the new state.
    sound_ =
        new SwitchItem(QStringLiteral("码字音效"), config && config->isEnableKeyboardSound(), [self](bool v) {
            if (self)
                self->onSoundSwitch(v);
        });
    column()->addWidget(sound_);

    // The configuration stores the name of the sound set, not its index, so the index is turned
    // into a name here and back into an index in refresh().
    soundSet_ = new DropdownSelectorItem(
        QStringLiteral("音效选择"), KeyboardSoundManager::soundSetNameList(), 0, 165, [c, self](int index) {
            const QStringList& names = KeyboardSoundManager::soundSetNameList();
            if (!c || index < 0 || index >= names.size())
                return;
            c->setKeyboardSoundSetName(names.at(index));
            if (self)
                self->soundChanged();
        });
    // The stored volume is a fraction and the slider shows it times 100: 0.3 is shown as 30, and
    // 30 is stored as 0.3. The factor here must match the ones in refresh().
    volume_ = new DelayedSliderItem(QStringLiteral("音量大小"),
                                    config ? config->keyboardSoundVolume() * 100 : 0, [c, self](double v) {
                                        if (!c)
                                            return;
                                        c->setKeyboardSoundVolume(v / 100);
                                        if (self)
                                            self->soundChanged();
                                    });
    // The rate is scaled by 50, so normal speed 1.0 sits at 50 and a slider value of 75 stores
    // 1.5. refresh() uses the same factor.
    rate_ = new DelayedSliderItem(QStringLiteral("播放速度"),
                                  config ? config->keyboardSoundPlaybackRate() * 50 : 0, [c, self](double v) {
                                      if (!c)
                                          return;
                                      c->setKeyboardSoundPlaybackRate(v / 50);
                                      if (self)
                                          self->soundChanged();
                                  });
    // These rows, with the divider above them, appear and disappear together. They start hidden;
    // the refresh() at the end of the constructor shows them if the sounds are on.
    soundRows_ = {divider(), soundSet_, volume_, rate_};
    for (QWidget* row : soundRows_) {
        row->setVisible(false);
        column()->addWidget(row);
    }

    column()->addWidget(divider());
    column()->addSpacing(15);
    gridLines_ = new GridLineSelectorItem(
        config ? config->underlineType() : 0,
        [c](int style) {
            // The current style is read at the time of the tap, so a second tap on the same style
            // is recognised even though the callback was made earlier.
            if (c)
                c->setUnderlineType(nextUnderlineType(c->underlineType(), style));
        },
        lineColor(), config);
    column()->addWidget(gridLines_);
    finish();
    refresh();
}

void EditorMoreSettingList::refresh() {
    if (!config_)
        return;
    fee_->setValueText(feeText(config_->feePer1kWords()));
    location_->setValues(location_->values(), config_->enterChapterLocationIndex());
    for (const auto& [item, getter] : switches_)
        item->setValue((config_.data()->*getter)());
    sound_->setValue(config_->isEnableKeyboardSound());

    const bool showSound = config_->isEnableKeyboardSound();
    // soundRowsShown_ holds the state of the previous refresh, so the sliders are reset just when
    // the rows go from hidden to shown. Later refreshes pass through setValue() below.
    if (showSound && !soundRowsShown_) {
        // Rows that come back start again from the stored values.
        volume_->reset(config_->keyboardSoundVolume() * 100);
        rate_->reset(config_->keyboardSoundPlaybackRate() * 50);
    }
    soundRowsShown_ = showSound;
    for (QWidget* row : soundRows_)
        row->setVisible(showSound);
    // A stored name that is not in the list gives index -1.
    soundSet_->setValues(soundSet_->values(), int(KeyboardSoundManager::soundSetNameList().indexOf(
                                                  config_->keyboardSoundSetName())));
    volume_->setValue(config_->keyboardSoundVolume() * 100);
    rate_->setValue(config_->keyboardSoundPlaybackRate() * 50);

    const QColor line = lineColor();
    for (auto* d : {location_, soundSet_})
        d->setLineColor(line);
    gridLines_->setFrameColor(line);
    gridLines_->setSelectedStyle(config_->underlineType());
    update();
}

void EditorMoreSettingList::showFeeDialog() {
    if (!config_ || !presenter_)
        return;
    QPointer<EditorConfigLogic> c(config_);
    const double fee = config_->feePer1kWords();
    // A fee that is not set opens the dialog with an empty field. The callback holds the
    // configuration and not this panel, so an answer is still stored if the panel has gone in the
    // meantime.
    presenter_->askFee(fee > 0 ? QString::number(fee, 'f', 2) : QString(), [c](const QString& text) {
        const auto parsed = parseFee(text);
        if (const auto* toast = std::get_if<QString>(&parsed)) {
            HUDUtil::showToast(*toast);
            return;
        }
        if (c)
            c->setFeePer1kWords(std::get<double>(parsed));
    });
}

void EditorMoreSettingList::onSoundSwitch(bool on) {
    if (!config_)
        return;
    // On Windows 7 the refusal covers both directions and leaves the configuration and the sound
    // manager as they were.
    if (windows7_) {
        HUDUtil::showToast(windows7SoundToast);
        return;
    }
    config_->setIsEnableKeyboardSound(on);
    KeyboardSoundManager::instance().setupSoundConfig(on, config_->keyboardSoundSetName(),
                                                      config_->keyboardSoundVolume(),
                                                      config_->keyboardSoundPlaybackRate());
}

// Must run after the setter, since the sound manager is given what the configuration holds now,
// not the value the slider or drop-down reported.
void EditorMoreSettingList::soundChanged() {
    if (!config_)
        return;
    auto& sounds = KeyboardSoundManager::instance();
    sounds.setupSoundConfig(config_->isEnableKeyboardSound(), config_->keyboardSoundSetName(),
                            config_->keyboardSoundVolume(), config_->keyboardSoundPlaybackRate());
    // One sound of the new choice, as a preview.
    sounds.playKeySound(Qt::Key_Space);
}
