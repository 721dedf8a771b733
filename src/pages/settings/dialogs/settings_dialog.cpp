/*
 * Builds the settings dialog: a column of tab entries on the left, the close cross and a stack of
 * four pages on the right. The stack's current index is the one record of the selected tab; a tap
 * on an entry calls select(), which switches the stack and repaints the entries, and each entry
 * compares its own index with the stack's while painting. show() sizes the content for the host
 * and hands it over with the dismiss options.
 */
#include "pages/settings/dialogs/settings_dialog.h"

#include "appearance/theme_util.h"
#include "pages/settings/dialogs/settings_general_me_page.h"
#include "pages/settings/dialogs/settings_tab_about_me_page.h"
#include "pages/settings/dialogs/settings_tab_bak_page.h"
#include "pages/settings/dialogs/settings_tab_hot_key_page.h"
#include "platform/pc_screen_util.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int cardRadius = 8;

// An entry of the tab bar. Selected and hovered look the same, and the selection is asked for at
// paint time, so a change needs update() from outside.
class TabEntry : public MouseHover {
public:
    TabEntry(const QString& icon, const QString& label, std::function<bool()> selected)
        : icon_(icon)
        , label_(label)
        , selected_(std::move(selected)) {
        setAccessibleName(label);
        setFixedHeight(34);
        setCursor(Qt::PointingHandCursor);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (selected_() || isHovered()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, ThemeUtil::isDarkMode() ? QColor::fromRgba(0xFF292C33) : QColor(Qt::white));
        }
        const QImage image = SvgAssetWidget::render(icon_, 12, ThemeUtil::titleColor(), devicePixelRatioF());
        // The image's height is in device pixels: at a ratio of 2, a 12 px icon is 24 high, and
        // dividing gives 12 again, so its top is (34 - 12) / 2 = 11.
        if (!image.isNull())
            p.drawImage(QPointF(12, (height() - image.height() / image.devicePixelRatio()) / 2), image);
        p.setFont(pixelSized(font(), 13));
        p.setPen(ThemeUtil::titleColor());
        p.drawText(QRectF(32, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }

private:
    QString icon_;
    QString label_;
    std::function<bool()> selected_;
};
} // namespace

SettingsDialogContent::SettingsDialogContent(std::shared_ptr<MainPagePresenter> presenter, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // Leaves the room around the card in which its shadow is drawn. paintEvent() insets the card
    // by the same margin, so the two must change together.
    row->setContentsMargins(DialogCard::shadowMargin, DialogCard::shadowMargin, DialogCard::shadowMargin,
                            DialogCard::shadowMargin);
    row->setSpacing(0);

    auto* bar = new QWidget;
    bar->setFixedWidth(SettingsDialog::tabBarWidth);
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(10, 40, 10, 10);
    barColumn->setSpacing(6);
    row->addWidget(bar);

    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    cross_ = new DialogCloseCross;
    top->addWidget(cross_);
    rightColumn->addLayout(top);
    stack_ = new QStackedWidget;
    rightColumn->addWidget(stack_, 1);
    row->addWidget(right, 1);

    // The pages pair with the `tabs` list below by position alone; a page added or moved here
    // needs the same change there.
    stack_->addWidget(new SettingsGeneralMePage);
    stack_->addWidget(new SettingsTabBakPage);
    stack_->addWidget(new SettingsTabHotKeyPage);
    stack_->addWidget(new SettingsTabAboutMePage(std::move(presenter)));

    const QList<std::pair<QString, QString>> tabs{
        {QStringLiteral("assets/svgs/more.svg"), QStringLiteral("通用设置")},
        {QStringLiteral("assets/svgs/bak.svg"), QStringLiteral("数据备份")},
        {QStringLiteral("assets/svgs/keyboard.svg"), QStringLiteral("设置热键")},
        {QStringLiteral("assets/svgs/edit.svg"), QStringLiteral("关于我们")},
    };
    for (int i = 0; i < tabs.size(); ++i) {
        // The index is captured by value, as the loop variable is gone when the callbacks run. The
        // entry ends up a child of this widget through the layout, so `this` outlives its use
        // there.
        auto* entry = new TabEntry(tabs[i].first, tabs[i].second, [this, i] { return selectedIndex() == i; });
        entry->setOnTap([this, i](QWidget*, QPoint) { select(i); });
        entries_ << entry;
        barColumn->addWidget(entry);
    }
    barColumn->addStretch(1);
}

int SettingsDialogContent::selectedIndex() const {
    return stack_->currentIndex();
}

// An index outside the stack is ignored and the current tab stays.
void SettingsDialogContent::select(int index) {
    if (index < 0 || index >= stack_->count())
        return;
    stack_->setCurrentIndex(index);
    // All entries are repainted, since both the one losing the selection and the one gaining it
    // look different now.
    for (auto* entry : entries_)
        entry->update();
}

// Null for an index outside the stack.
QWidget* SettingsDialogContent::page(int index) const {
    return stack_->widget(index);
}

// Null for an index outside the list, because value() falls back to a default pointer where at()
// would not.
MouseHover* SettingsDialogContent::tabEntry(int index) const {
    return entries_.value(index);
}

void SettingsDialogContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(DialogCard::shadowMargin, DialogCard::shadowMargin,
                                                -DialogCard::shadowMargin, -DialogCard::shadowMargin);
    DialogCard::paintCardBackground(p, card);
    // The tab bar's ground, rounded at the card's left corners only.
    QPainterPath bar;
    // This shape is one radius wider than the bar, 128 px against 120, so its rounded right
    // corners lie beyond the clip below. Intersecting the two leaves a straight right edge against
    // the pages.
    bar.addRoundedRect(
        QRectF(card.left(), card.top(), SettingsDialog::tabBarWidth + cardRadius, card.height()), cardRadius,
        cardRadius);
    QPainterPath clip;
    clip.addRect(QRectF(card.left(), card.top(), SettingsDialog::tabBarWidth, card.height()));
    p.fillPath(bar.intersected(clip), ThemeUtil::pageBgColor());
}

quint64 SettingsDialog::show(OverlayHost& host) const {
    auto* content = new SettingsDialogContent(presenter);
    // The card keeps 20 px free on each side between its limits: a host of 600 gives 560, one of
    // 1000 is capped at 700, and one of 420 still gets 400.
    const int width = std::min(maxWidth, std::max(400, host.width() - 40));
    content->setFixedWidth(width + 2 * DialogCard::shadowMargin);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    // A height limit that comes out as zero or less is replaced by 520. The shadow margins are
    // added on top, so the limit applies to the card itself.
    content->setFixedHeight((height > 0 ? height : 520) + 2 * DialogCard::shadowMargin);
    DialogOptions options;
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    return host.showDialog(content, options);
}
