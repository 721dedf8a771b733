/*
 * Builds the rows for the text's boldness, font, size and spacings, and keeps them in step with
 * the editor configuration. A row's callback does not touch other rows: it stores the choice in
 * the configuration, or in ThemeUtil for the font, and refresh() later copies the stored state
 * back into the rows. The drop-downs work with indexes, so each label list must keep the order of
 * the value list it was made from.
 */
#include "pages/book/widgets/settings/editor_font_setting_list.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/settings/editor_setting_asks.h"
#include "pages/book/widgets/settings/setting_items.h"

#include <QVBoxLayout>

QStringList EditorFontSettingList::fontSizeLabels() {
    QStringList labels;
    for (int v : EditorConfigLogic::fontSizeList())
        labels << QString::number(v);
    return labels;
}

QStringList EditorFontSettingList::spacingLabels(const QList<double>& values) {
    QStringList labels;
    for (double v : values)
        labels << QString::number(v, 'f', 1);
    return labels;
}

// Keeps the order of ThemeUtil::allFontList(), because the font row's callback uses the chosen
// index to look up the font in that same list.
QStringList EditorFontSettingList::fontNames() {
    QStringList names;
    for (const DynamicFontEntity& font : ThemeUtil::allFontList())
        names << font.fontName;
    return names;
}

EditorFontSettingList::EditorFontSettingList(EditorConfigLogic* config, EditorSettingAsks* presenter,
                                             QWidget* parent)
    : EditorSettingList(config, parent) {
    QPointer<EditorConfigLogic> c(config);
    bold_ = new SwitchItem(QStringLiteral("字体加粗"), false, [c](bool v) {
        if (c)
            c->setIsChapterFontBold(v);
    });
    // Starts without names; refresh() fills them in. The callback reads the font list again when a
    // font is chosen, so the index is checked against the list as it is then, not as it was when
    // the names were filled.
    font_ = new DropdownSelectorItem(QStringLiteral("字体设置"), {}, 0, 150, [c](int index) {
        const auto& fonts = ThemeUtil::allFontList();
        if (index < 0 || index >= fonts.size())
            return;
        ThemeUtil::changeFont(fonts.at(index));
        // The chosen font is kept by ThemeUtil and no configuration setter runs here, so the
        // configuration has to be told to notify its listeners.
        if (c)
            c->notifyListeners();
    });
    manage_ = new ArrowItem(
        QStringLiteral("字体管理"), QString(),
        [presenter, c] {
            if (presenter)
                presenter->openFontManager([c] {
                    if (c)
                        c->notifyListeners();
                });
        },
        config);
    size_ = new DropdownSelectorItem(QStringLiteral("字体大小"), fontSizeLabels(), 0, 100, [c](int index) {
        if (c)
            c->setFontSizeIndex(index);
    });
    rowSpacing_ =
        new DropdownSelectorItem(QStringLiteral("行间距设置"),
                                 spacingLabels(EditorConfigLogic::rowSpacingList()), 0, 100, [c](int index) {
                                     if (c)
                                         c->setRowSpacingIndex(index);
                                 });
    wordSpacing_ =
        new DropdownSelectorItem(QStringLiteral("字间距设置"),
                                 spacingLabels(EditorConfigLogic::wordSpacingList()), 0, 100, [c](int index) {
                                     if (c)
                                         c->setWordSpacingIndex(index);
                                 });
    // The element type is spelled out because the rows have different classes, from which no
    // common pointer type could be deduced. The order here is the order on screen.
    for (QWidget* row :
         std::initializer_list<QWidget*>{bold_, font_, manage_, size_, rowSpacing_, wordSpacing_})
        column()->addWidget(row);
    finish();
    refresh();
}

void EditorFontSettingList::refresh() {
    if (!config_)
        return;
    bold_->setValue(config_->isChapterFontBold());
    font_->setValues(fontNames(), ThemeUtil::customFontIndex());
    // These labels come from fixed lists, so the row's own values are handed back and the index is
    // what changes. The font names above are read anew each time.
    size_->setValues(size_->values(), config_->fontSizeIndex());
    rowSpacing_->setValues(rowSpacing_->values(), config_->rowSpacingIndex());
    wordSpacing_->setValues(wordSpacing_->values(), config_->wordSpacingIndex());
    const QColor line = lineColor();
    for (auto* d : {font_, size_, rowSpacing_, wordSpacing_})
        d->setLineColor(line);
}
