/*
 * Shows and edits the sidebar opacity, the font colour and the background, with the user's own
 * colours and pictures beside the built-in ones. refresh() rebuilds the contents of the rows from
 * the configuration after each announced change, and the row callbacks write back to it. Font
 * colours and backgrounds each share one index between several lists, with a flag or type saying
 * which list it belongs to, so both parts have to be kept in step. Adding a picture runs through a
 * file picker, a worker thread, a cropper and a second worker that saves the file, and the
 * configuration is checked again on the way because it may be destroyed meanwhile.
 */
#include "pages/book/widgets/settings/editor_theme_setting_list.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/clock.h"
#include "base/file_util.h"
#include "base/image_adjust_util.h"
#include "base/image_util.h"
#include "base/log_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/settings/color_selector_item.h"
#include "pages/book/widgets/settings/image_selector_item.h"
#include "pages/book/widgets/settings/setting_items.h"
#include "platform/file_picker.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {
const QString fontColorLimit = QStringLiteral("自定义字体颜色达到上限");
const QString bgImageLimit = QStringLiteral("自定义背景图片达到上限");

// The file's bytes re-encoded as JPEG at quality 80; empty when it cannot be read or is no picture.
QByteArray readAsJpeg(const QString& path) {
    const std::optional<QByteArray> bytes = FileUtil::readWhole(path);
    if (!bytes)
        return {};
    return ImageAdjustUtil::encodeJpeg(ImageUtil::decode(*bytes), 80);
}
} // namespace

// Gives the selection that still points at the same entry once `removed` is gone. With entry 2 in
// use, removing 0 gives 1, removing 3 leaves 2, and removing 2 itself gives {false, 0}. When the
// own list is not in use, the index belongs to another list and must not move.
EditorThemeSettingList::Selection EditorThemeSettingList::selectionAfterRemoval(Selection current,
                                                                                int removed) {
    if (!current.inUse)
        return current;
    if (removed == current.index)
        return {false, 0};
    if (removed < current.index)
        return {true, current.index - 1};
    return current;
}

SettingSlider* EditorThemeSettingList::opacitySlider() const {
    return opacity_->slider();
}

EditorThemeSettingList::EditorThemeSettingList(EditorConfigLogic* config, QWidget* parent, Pickers pickers)
    : QWidget(parent)
    , config_(config)
    , pickers_(std::move(pickers)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 35);
    column->setSpacing(0);

    opacity_ = new SliderItem(QStringLiteral("边栏透明度"), 0, [this](double v) {
        if (config_)
            config_->setAdjustableSidebarOpacity(v / 100);
    });
    column->addWidget(opacity_);

    // Puts a row into a box with margins and adds the box to the column; the layouts give both
    // their parents.
    const auto wrap = [column](QWidget* item) {
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(15, 10, 15, 10);
        l->addWidget(item);
        column->addWidget(box);
    };
    // The rows start empty because their contents depend on the configuration. refresh() below
    // fills them, and without a configuration they stay empty.
    fontColors_ = new ColorSelectorItem({});
    bgColors_ = new ColorSelectorItem({});
    bgImages_ = new ImageSelectorItem({});
    diyBgImages_ = new ImageSelectorItem({});
    wrap(fontColors_);
    wrap(bgColors_);
    wrap(bgImages_);
    wrap(diyBgImages_);
    column->addStretch();

    refresh();
    if (config)
        connect(config, &EditorConfigLogic::changed, this, [this] { refresh(); });
}

void EditorThemeSettingList::refresh() {
    EditorConfigLogic* c = config_;
    if (!c)
        return;
    opacity_->setValue(c->adjustableSidebarOpacity() * 100);
    const QColor line = c->adjustableContainerCoverColor();
    const bool diyColor = c->isFontUseDIYColor();
    const int colorIndex = c->fontColorIndex();
    // The callbacks made below are kept by the rows and may run after the configuration is
    // destroyed, so they hold a QPointer instead of the plain pointer.
    QPointer<EditorConfigLogic> cfg(c);

    ColorSelectorItem::Params font;
    font.title = QStringLiteral("字体颜色（自定义颜色最多6个，可右键删除）");
    font.presetColors = EditorConfigLogic::fontColorList();
    // The index counts in the own list when diyColor is set and in the presets otherwise. With the
    // flag set and index 2, the presets get -1 (nothing selected) and the own grid gets 2.
    font.selectedPresetIndex = diyColor ? -1 : colorIndex;
    font.config = c;
    font.onPresetTap = [cfg](int i) {
        if (!cfg)
            return;
        // The flag is written along with the index because the same index means a different colour
        // in the other list.
        cfg->setIsFontUseDIYColor(false);
        cfg->setFontColorIndex(i);
    };
    font.ownColors = c->diyFontColorList();
    font.selectedOwnIndex = diyColor ? colorIndex : -1;
    font.onOwnTap = [cfg](int i) {
        if (!cfg)
            return;
        cfg->setIsFontUseDIYColor(true);
        cfg->setFontColorIndex(i);
    };
    QPointer<EditorThemeSettingList> self(this);
    font.onAdd = [self] {
        if (self)
            self->selectDiyFontColor();
    };
    font.onDelete = [self](int i) {
        if (self)
            self->removeDiyFontColor(i);
    };
    font.frameColor = line;
    fontColors_->setParams(std::move(font));

    // The type says which list bgIndex counts in: 0 the plain colours, 1 the built-in pictures, 2
    // the user's own pictures. The three rows below compare with these numbers, and at most one of
    // them shows a selection.
    const int bgType = c->bgType();
    const int bgIndex = c->bgIndex();
    const auto setBackground = [cfg](int type, int index) {
        if (!cfg)
            return;
        cfg->setBgType(type);
        cfg->setBgIndex(index);
    };

    ColorSelectorItem::Params plain;
    plain.title = QStringLiteral("纯色背景");
    plain.presetColors = EditorConfigLogic::bgColorList();
    plain.selectedPresetIndex = bgType == 0 ? bgIndex : -1;
    plain.onPresetTap = [setBackground](int i) { setBackground(0, i); };
    plain.frameColor = line;
    plain.config = c;
    bgColors_->setParams(std::move(plain));

    ImageSelectorItem::Params builtIn;
    builtIn.title = QStringLiteral("官方默认背景");
    builtIn.images = EditorConfigLogic::bgImageList();
    builtIn.selectedIndex = bgType == 1 ? bgIndex : -1;
    builtIn.config = c;
    builtIn.onTap = [setBackground](int i) { setBackground(1, i); };
    bgImages_->setParams(std::move(builtIn));

    ImageSelectorItem::Params own;
    own.title = QStringLiteral("自定义背景（最多3个，右键删除）");
    own.ownImages = true;
    own.images = c->diyBgImageNameList();
    own.selectedIndex = bgType == 2 ? bgIndex : -1;
    own.config = c;
    own.onTap = [setBackground](int i) { setBackground(2, i); };
    own.onAdd = [self] {
        if (self)
            self->selectDiyBgImage();
    };
    own.onDelete = [self](int i) {
        if (self)
            self->removeDiyBgImage(i);
    };
    diyBgImages_->setParams(std::move(own));
}

void EditorThemeSettingList::selectDiyFontColor() {
    EditorConfigLogic* c = config_;
    if (!c)
        return;
    QPointer<EditorConfigLogic> cfg(c);
    // Holds the configuration and not this panel, so a colour picked after the panel has closed is
    // still added.
    auto done = [cfg](QColor color) {
        if (cfg)
            addPickedFontColor(cfg, color);
    };
    if (pickers_.color)
        pickers_.color(c->currentFontColor(), std::move(done));
}

// The limit is checked when the colour arrives, not when the picker opens, so it is the list's
// size at that moment that counts.
void EditorThemeSettingList::addPickedFontColor(EditorConfigLogic* config, const QColor& color) {
    if (config->diyFontColorList().size() >= EditorConfigLogic::maxDiyFontColors) {
        HUDUtil::showToast(fontColorLimit);
        return;
    }
    config->addDiyFontColor(color);
    config->setIsFontUseDIYColor(true);
    // Read after the addition, and relies on the new colour being last: a list that has grown to 3
    // colours gives index 2.
    config->setFontColorIndex(int(config->diyFontColorList().size()) - 1);
}

void EditorThemeSettingList::removeDiyFontColor(int index) {
    EditorConfigLogic* c = config_;
    if (!c)
        return;
    LogUtil::d(QStringLiteral("颜色移除 删除%1, 当前%2").arg(index).arg(c->fontColorIndex()));
    // The new selection is worked out from the state before the removal, because `index` and the
    // current index both count in the old list.
    const Selection before{c->isFontUseDIYColor(), c->fontColorIndex()};
    const Selection after = selectionAfterRemoval(before, index);
    if (after.inUse != before.inUse)
        c->setIsFontUseDIYColor(after.inUse);
    if (after.index != before.index || after.inUse != before.inUse)
        c->setFontColorIndex(after.index);
    // The list shrinks last. With 3 colours and index 2 in use, removing colour 0 first would
    // leave the index past the end of the 2 remaining colours until it was corrected.
    c->removeDiyFontColor(index);
}

void EditorThemeSettingList::selectDiyBgImage() {
    EditorConfigLogic* c = config_;
    if (!c)
        return;
    if (!pickers_.crop)
        return;
    // The coroutine lambda captures nothing and takes what it needs as parameters. Captures live
    // in the lambda object, which ends when this method returns, while parameters are copied into
    // the coroutine's frame and last through its waits.
    auto run = [](QPointer<EditorConfigLogic> cfg, Cropper cropper) -> QCoro::Task<> {
        auto pick = FilePicker::openImage();
        const std::optional<QString> path = co_await std::move(pick);
        if (!cfg || !path)
            co_return;
        HUDUtil::showLoading();
        // Reading and encoding run on a worker thread, which gets its own copy of the path, so the
        // interface stays responsive.
        const QString file = *path;
        // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
        auto work = QtConcurrent::run([file] { return readAsJpeg(file); });
        const QByteArray jpeg = co_await work;
        // Dismissed before the checks below, so the loading sign goes away on each of the paths
        // that follow.
        HUDUtil::dismiss();
        if (!cfg)
            co_return;
        if (jpeg.isEmpty()) {
            HUDUtil::showToast(QStringLiteral("图片加载失败"));
            co_return;
        }
        // Empty bytes from the cropper add nothing and show no message.
        auto done = [cfg](QByteArray bytes) {
            if (cfg && !bytes.isEmpty())
                addCroppedBgImage(cfg, bytes);
        };
        cropper(jpeg, std::move(done));
    };
    auto task = run(QPointer<EditorConfigLogic>(c), pickers_.crop);
    fireAndForget(std::move(task), QStringLiteral("EditorThemeSettingList.selectDiyBgImage"));
}

void EditorThemeSettingList::addCroppedBgImage(EditorConfigLogic* config, const QByteArray& bytes) {
    // Checked before saving, so a refused picture leaves no stray file behind.
    if (config->diyBgImageNameList().size() >= EditorConfigLogic::maxDiyBgImages) {
        HUDUtil::showToast(bgImageLimit);
        return;
    }
    // The time in milliseconds keeps the names of pictures added at different moments apart.
    const QString name = QStringLiteral("background_%1.png").arg(Clock::nowMs());
    auto task = saveCroppedBgImage(QPointer<EditorConfigLogic>(config), bytes, name);
    fireAndForget(std::move(task), QStringLiteral("EditorThemeSettingList.addCroppedBgImage"));
}

// Takes its arguments by value because it goes on after the caller has returned: references could
// dangle across the waits. The QPointer shows afterwards whether the configuration still exists.
QCoro::Task<> EditorThemeSettingList::saveCroppedBgImage(QPointer<EditorConfigLogic> config, QByteArray bytes,
                                                         QString name) {
    QFuture<FileUtil::Result> saving =
        QtConcurrent::run(&FileUtil::saveFileToSandBox, bytes, name, QStringLiteral("quill_images"),
                          DirectoryType::applicationSupport);
    const FileUtil::Result saved = co_await saving;
    if (!saved.ok()) {
        LogUtil::w(QStringLiteral("background not saved: ") + saved.error);
        HUDUtil::showToast(QStringLiteral("图片保存失败"));
        co_return;
    }
    // Another picture may have filled the last place while this one was written.
    const bool full = config && config->diyBgImageNameList().size() >= EditorConfigLogic::maxDiyBgImages;
    // The file is already on disk here but nothing refers to it yet, so it is deleted again.
    // `full` is false when the configuration is gone, so the toast appears just for the limit.
    if (!config || full) {
        QFuture<bool> removing = QtConcurrent::run(&FileUtil::deleteFileFromSandBox, saved.path);
        co_await removing;
        if (full)
            HUDUtil::showToast(bgImageLimit);
        co_return;
    }
    // The picture is added before it is selected, since the index is taken from the grown list:
    // the second own picture gets type 2 and index 1.
    config->addDiyBgImage(saved.path);
    config->setBgType(2);
    config->setBgIndex(int(config->diyBgImageNameList().size()) - 1);
}

void EditorThemeSettingList::removeDiyBgImage(int index) {
    EditorConfigLogic* c = config_;
    if (!c)
        return;
    LogUtil::d(QStringLiteral("背景图片移除 删除%1, 当前%2").arg(index).arg(c->bgIndex()));
    // Type 2 means that one of the own pictures is in use, and then bgIndex counts in their list.
    // For types 0 and 1 the removal leaves the selection alone.
    const Selection before{c->bgType() == 2, c->bgIndex()};
    const Selection after = selectionAfterRemoval(before, index);
    // Removing the picture in use falls back to the plain colours, and with the index 0 set below
    // that is the first of them.
    if (after.inUse != before.inUse)
        c->setBgType(0);
    if (after.index != before.index || after.inUse != before.inUse)
        c->setBgIndex(after.index);
    // Comes after the selection is adjusted, for the same reason as in removeDiyFontColor().
    c->removeDiyBgImage(index);
}
