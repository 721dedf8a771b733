/*
 * Builds the switches and drop-downs for paragraph formatting, scrolling and margins on top of the
 * shared settings column. Two small factories in the constructor turn a configuration setter into
 * a row callback, so a tap goes straight to the configuration. The way back is refresh(), which
 * reads the stored flags and indexes into the rows. Each label list follows the order of its value
 * list in EditorConfigLogic, since the position in it is what gets stored.
 */
#include "pages/book/widgets/settings/editor_layout_setting_list.h"

#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/settings/setting_items.h"

#include <QVBoxLayout>

// The value -1 stands for no limit and is shown as "不限"; other values appear as plain numbers, so
// -1, 0, 2 would read "不限", "0", "2".
QStringList EditorLayoutSettingList::emptyRowCountLabels() {
    QStringList labels;
    for (int v : EditorConfigLogic::emptyRowCountList())
        labels << (v == -1 ? QStringLiteral("不限") : QString::number(v));
    return labels;
}

QStringList EditorLayoutSettingList::horizontalMarginLabels() {
    QStringList labels;
    for (int v : EditorConfigLogic::horizontalMarginList())
        labels << QString::number(v);
    return labels;
}

QStringList EditorLayoutSettingList::bottomMarginLabels() {
    QStringList labels;
    for (int v : EditorConfigLogic::bottomMarginList())
        labels << EditorConfigLogic::bottomMarginLabel(v);
    return labels;
}

EditorLayoutSettingList::EditorLayoutSettingList(EditorConfigLogic* config, QWidget* parent)
    : EditorSettingList(config, parent) {
    QPointer<EditorConfigLogic> c(config);
    // Makes a switch callback from a pointer to a setter. The returned lambda holds its own
    // QPointer, so a tap after the configuration is destroyed does nothing. QPointer has no ->*
    // operator, hence the call through data().
    auto setter = [c](void (EditorConfigLogic::*set)(const bool&)) {
        return [c, set](bool v) {
            if (c)
                (c.data()->*set)(v);
        };
    };
    // The same for drop-downs, whose setters take an index by const reference and so need their
    // own member pointer type.
    auto indexSetter = [c](void (EditorConfigLogic::*set)(const int&)) {
        return [c, set](int v) {
            if (c)
                (c.data()->*set)(v);
        };
    };
    indent_ =
        new SwitchItem(QStringLiteral("段落缩进"), false, setter(&EditorConfigLogic::setIsFormatIntent));
    removeSpace_ = new SwitchItem(QStringLiteral("去除多余空格"), false,
                                  setter(&EditorConfigLogic::setIsFormatRemoveSpace));
    punctuation_ = new SwitchItem(QStringLiteral("标点符号补全"), false,
                                  setter(&EditorConfigLogic::setIsCompletePunctuation));
    autoScroll_ = new SwitchItem(QStringLiteral("正文自动滚动"), false,
                                 setter(&EditorConfigLogic::setIsAdaptiveEditorScroll));
    emptyRows_ = new DropdownSelectorItem(QStringLiteral("段落间隔行数"), emptyRowCountLabels(), 0, 100,
                                          indexSetter(&EditorConfigLogic::setEmptyRowCountIndex));
    horizontalMargin_ =
        new DropdownSelectorItem(QStringLiteral("正文左右边距"), horizontalMarginLabels(), 0, 100,
                                 indexSetter(&EditorConfigLogic::setHorizontalMarginIndex));
    bottomMargin_ = new DropdownSelectorItem(QStringLiteral("正文底部间距"), bottomMarginLabels(), 0, 155,
                                             indexSetter(&EditorConfigLogic::setBottomMarginIndex));
    for (QWidget* row : std::initializer_list<QWidget*>{indent_, removeSpace_, punctuation_, autoScroll_,
                                                        emptyRows_, horizontalMargin_, bottomMargin_})
        column()->addWidget(row);
    finish();
    // All rows were created with false or index 0 as placeholders; this first refresh gives them
    // the stored values. Without a configuration the placeholders stay.
    refresh();
}

void EditorLayoutSettingList::refresh() {
    if (!config_)
        return;
    indent_->setValue(config_->isFormatIntent());
    removeSpace_->setValue(config_->isFormatRemoveSpace());
    punctuation_->setValue(config_->isCompletePunctuation());
    autoScroll_->setValue(config_->isAdaptiveEditorScroll());
    // The labels do not change after construction, so each row gets its own values back together
    // with the stored index.
    emptyRows_->setValues(emptyRows_->values(), config_->emptyRowCountIndex());
    horizontalMargin_->setValues(horizontalMargin_->values(), config_->horizontalMarginIndex());
    bottomMargin_->setValues(bottomMargin_->values(), config_->bottomMarginIndex());
    const QColor line = lineColor();
    for (auto* d : {emptyRows_, horizontalMargin_, bottomMargin_})
        d->setLineColor(line);
}
