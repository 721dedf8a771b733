/*
 * Frames one type of settings in the right sidebar, with a fixed header above a scroll area that
 * holds the rows of that type. The type chosen at construction decides the title and which list is
 * built, and neither changes afterwards. When the configuration announces a change, refresh()
 * passes it on to lists derived from EditorSettingList. The close cross acts on the sidebar logic,
 * not on this widget.
 */
#include "pages/book/widgets/settings/editor_setting_widget.h"

#include "appearance/theme_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/settings/editor_font_setting_list.h"
#include "pages/book/widgets/settings/editor_layout_setting_list.h"
#include "pages/book/widgets/settings/editor_more_setting_list.h"
#include "pages/book/widgets/settings/editor_setting_asks.h"
#include "platform/platform_util.h"
#include "widget/mouse_hover.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"
#include "widget/thin_scroll_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

// An empty title also marks a type that is not a settings type; createPanel() relies on this, so a
// new settings type needs a title here as well as a case in the constructor.
QString EditorSettingWidget::titleOf(FeaturePanelType type) {
    switch (type) {
    case FeaturePanelType::settingFont:
        return QStringLiteral("字体");
    case FeaturePanelType::settingFormat:
        return QStringLiteral("排版");
    case FeaturePanelType::settingBackground:
        return QStringLiteral("主题");
    case FeaturePanelType::settingMore:
        return QStringLiteral("更多");
    default:
        return {};
    }
}

// The panel is created without a parent, so the caller has to take ownership of it.
QWidget* EditorSettingWidget::createPanel(FeaturePanelType type, EditorConfigLogic* config,
                                          RightSidebarLogic* sidebar, EditorSettingAsks* presenter) {
    if (titleOf(type).isEmpty())
        return nullptr;
    return new EditorSettingWidget(type, config, sidebar, presenter);
}

EditorSettingWidget::EditorSettingWidget(FeaturePanelType type, EditorConfigLogic* config,
                                         RightSidebarLogic* sidebar, EditorSettingAsks* presenter,
                                         QWidget* parent)
    : QWidget(parent)
    , type_(type)
    , config_(config)
    , title_(new ThemedLabel(titleOf(type), 15, [] { return ThemeUtil::titleColor(); }))
    , cross_(new MouseHover)
    , scroll_(new QScrollArea) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 0, 0);
    headerRow->setSpacing(0);
    title_->setWeight(QFont::Medium);
    headerRow->addWidget(title_);
    headerRow->addStretch(1);
    cross_->setFixedSize(35, 35);
    cross_->setCursor(Qt::PointingHandCursor);
    auto* crossBox = new QWidget;
    auto* crossLayout = new QHBoxLayout(crossBox);
    crossLayout->setContentsMargins(0, 0, 0, 0);
    crossLayout->addWidget(new SvgAssetWidget(QStringLiteral("assets/svgs/close.svg"), 12,
                                              [] { return ThemeUtil::titleColor(); }),
                           0, Qt::AlignCenter);
    cross_->setContent(crossBox);
    // The cross toggles the panel's own type, so the sidebar logic does the closing. The QPointer
    // makes a tap harmless once that logic is gone.
    cross_->setOnTap([type, sidebar = QPointer<RightSidebarLogic>(sidebar)](QWidget*, QPoint) {
        if (sidebar)
            sidebar->togglePanel(type);
    });
    headerRow->addWidget(cross_);
    column->addWidget(header);

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    ThinScrollBar::apply(scroll_);
    column->addWidget(scroll_, 1);

    switch (type) {
    case FeaturePanelType::settingFont:
        list_ = new EditorFontSettingList(config, presenter);
        break;
    case FeaturePanelType::settingFormat:
        list_ = new EditorLayoutSettingList(config);
        break;
    case FeaturePanelType::settingMore:
        list_ = new EditorMoreSettingList(config, PlatformUtil::isWindows7, presenter);
        break;
    case FeaturePanelType::settingBackground:
        // The theme rows come from the presenter; without one list_ stays null and the panel falls
        // back to an empty body.
        if (presenter)
            list_ = presenter->createThemeList(config, nullptr);
        break;
    default:
        break;
    }
    // Any other type shows an empty body.
    QWidget* body = list_ ? list_ : new QWidget;
    // The scroll area takes ownership of the body, which is why the lists above are made without a
    // parent. list_ stays null when the body is just a filler, so list() can tell the two apart.
    scroll_->setWidget(body);
    // setWidget turns the fill on; the sidebar's band shows through the rows.
    body->setAutoFillBackground(false);
    // With this panel as the receiver, Qt ends the connection when the panel is destroyed.
    if (config)
        connect(config, &BaseLogic::changed, this, &EditorSettingWidget::refresh);
}

QString EditorSettingWidget::title() const {
    return title_->text();
}

// The cast gives null for an empty panel and for a list with another base class.
// EditorThemeSettingList is such a list: it listens to the configuration itself and needs no call
// from here.
void EditorSettingWidget::refresh() {
    if (auto* list = qobject_cast<EditorSettingList*>(list_))
        list->refresh();
    update();
}
