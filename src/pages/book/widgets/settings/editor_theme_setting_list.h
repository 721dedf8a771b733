#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class EditorConfigLogic;
class ColorSelectorItem;
class ImageSelectorItem;
class SettingSlider;
class SliderItem;

// The rows of the "主题" settings panel: the side panels' opacity, the text colour (14 presets and
// up to 6 own colours) and the editor background (14 plain colours, 8 built-in pictures and up to
// 3 own pictures). Every choice goes straight to the editor configuration; the rows show its values
// again on each of its notifications, in place.
class EditorThemeSettingList : public QWidget {
    Q_OBJECT
public:
    // How an own text colour is picked: calls `done` with the colour, or not at all.
    using ColorPicker = std::function<void(QColor initial, std::function<void(QColor)> done)>;
    // How a chosen picture is cut and adjusted: calls `done` with the JPEG bytes, or not at all.
    using Cropper = std::function<void(QByteArray bytes, std::function<void(QByteArray)> done)>;
    // The steps that ask the author (the editor page's presenter gives its colour picker and free
    // crop dialog). Without one the add cell does nothing.
    struct Pickers {
        ColorPicker color;
        Cropper crop;
    };

    explicit EditorThemeSettingList(EditorConfigLogic* config, QWidget* parent = nullptr,
                                    Pickers pickers = {});

    // Where the selection goes when an own entry is removed: the entry in use falls back to the
    // first preset (inUse false, index 0), an earlier one moves the index down, a later one or
    // one removed while the own list is not in use changes nothing.
    struct Selection {
        bool inUse = false;
        int index = 0;
        bool operator==(const Selection&) const = default;
    };
    static Selection selectionAfterRemoval(Selection current, int removed);

    // The actions behind the add cells and the "删除…" menu items.
    void selectDiyFontColor();
    void removeDiyFontColor(int index);
    void selectDiyBgImage();
    void removeDiyBgImage(int index);
    // What happens with a picked colour and a cropped picture (also after this list has gone).
    static void addPickedFontColor(EditorConfigLogic* config, const QColor& color);
    // The picture is written off the UI thread; the list and selection change once it is stored.
    static void addCroppedBgImage(EditorConfigLogic* config, const QByteArray& bytes);

    SettingSlider* opacitySlider() const;
    ColorSelectorItem* fontColorItem() const { return fontColors_; }
    ColorSelectorItem* bgColorItem() const { return bgColors_; }
    ImageSelectorItem* bgImageItem() const { return bgImages_; }
    ImageSelectorItem* diyBgImageItem() const { return diyBgImages_; }

private:
    void refresh();
    static QCoro::Task<> saveCroppedBgImage(QPointer<EditorConfigLogic> config, QByteArray bytes,
                                            QString name);

    QPointer<EditorConfigLogic> config_;
    Pickers pickers_;
    SliderItem* opacity_;
    ColorSelectorItem* fontColors_;
    ColorSelectorItem* bgColors_;
    ImageSelectorItem* bgImages_;
    ImageSelectorItem* diyBgImages_;
};
