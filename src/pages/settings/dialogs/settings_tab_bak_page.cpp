/*
 * Builds the backup tab and turns each of its controls into a BakUtil call. The constructor reads
 * the backup folder into bakPath_ and then rebuilds, which runs buildBody; the other values come
 * straight from BakUtil while the rows are built. A handler that changes a setting stores it first
 * and rebuilds after, so the rows show what is stored. The on-demand backup and the folder choice
 * are coroutines that may finish after the page is gone, so both hold a QPointer and test it
 * before they touch the page again.
 */
#include "pages/settings/dialogs/settings_tab_bak_page.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "pages/settings/dialogs/settings_controls.h"
#include "platform/file_picker.h"
#include "platform/url_opener.h"
#include "services/backup/bak_util.h"
#include "widget/settings_list_item_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
// The two buttons of the folder row, drawn like the settings row's own button.
SettingsRowButton* rowButton(const QString& text, std::function<void()> tap) {
    auto* button = new SettingsRowButton(text);
    // The tap's widget and position are dropped here, so callers can pass a plain function.
    button->setOnTap([tap = std::move(tap)](QWidget*, QPoint) { tap(); });
    return button;
}

// The colour is written into the style sheet once, so a note takes on a new theme colour only at
// the next rebuild. HexArgb keeps the alpha of the subtitle colour.
QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("font-size:10px;color:%1;").arg(ThemeUtil::subtitleColor().name(QColor::HexArgb)));
    return label;
}

class Separator : public QWidget {
public:
    Separator() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ThemeUtil::containerSeparatorColor());
    }
};
} // namespace

SettingsTabBakPage::SettingsTabBakPage(QWidget* parent)
    : SettingsTabPage(QStringLiteral("数据备份"), parent) {
    // The first build has to start here: buildBody is pure virtual in the base class, whose
    // constructor therefore leaves the body empty.
    getBakPath();
}

// Rebuilds on both paths, so the tab gets its rows even when the folder cannot be determined.
void SettingsTabBakPage::getBakPath() {
    try {
        bakPath_ = BakUtil::getBakDirectory();
    } catch (const BakError& e) {
        LogUtil::e(QStringLiteral("备份位置: %1").arg(e.message()));
        HUDUtil::showToast(e.message());
        // Without this a failed read would leave the previous folder on display as if it were
        // current.
        bakPath_.clear();
    }
    rebuild();
}

void SettingsTabBakPage::buildBody(QVBoxLayout* body) {
    SettingsListItemWidget::Fields autoBak;
    autoBak.title = QStringLiteral("自动备份");
    autoBak.element = new SettingsCheckBox(
        QStringLiteral("每日自动备份"), 12, [] { return BakUtil::isAutoBak(); }, [this] { switchAutoBak(); });
    body->addWidget(new SettingsListItemWidget(std::move(autoBak)));

    auto* formats = new QWidget;
    auto* pair = new QHBoxLayout(formats);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(15);
    // The two boxes act as a pair of radio buttons: one reads the flag, the other its negation, so
    // one is checked at a time. Each tap passes a fixed value instead of toggling, so tapping the
    // checked box stores the same format again.
    pair->addWidget(new SettingsCheckBox(
        QStringLiteral("专用格式"), 12, [] { return BakUtil::isInnerFormat(); },
        [this] { modifyBakFormat(true); }));
    pair->addWidget(new SettingsCheckBox(
        QStringLiteral("通用格式"), 12, [] { return !BakUtil::isInnerFormat(); },
        [this] { modifyBakFormat(false); }));
    SettingsListItemWidget::Fields format;
    format.title = QStringLiteral("内容格式");
    format.element = formats;
    body->addWidget(new SettingsListItemWidget(std::move(format)));

    SettingsListItemWidget::Fields last;
    last.title = QStringLiteral("最近备份");
    // Read once per build; a finished backup shows its time only because doOnceBak rebuilds.
    last.value = BakUtil::lastBakTime();
    last.buttonText = QStringLiteral("立即备份");
    last.buttonTap = [this] { fireAndForget(doOnceBak(), QStringLiteral("立即备份")); };
    body->addWidget(new SettingsListItemWidget(std::move(last)));

    auto* path = new ThemedLabel(bakPath_, 12, [] { return ThemeUtil::subtitleColor(); });
    path->setObjectName(QStringLiteral("bakPath"));
    // The fixed width keeps a long path from pushing the two buttons aside; the tooltip carries
    // the whole path.
    path->setFixedWidth(250);
    // A folder name may hold anything, markup included.
    path->setToolTip(Qt::convertFromPlainText(bakPath_, Qt::WhiteSpaceNoWrap));
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(rowButton(QStringLiteral("修改"), [this] {
        fireAndForget(modifyBakPath(), QStringLiteral("SettingsTabBakPage.modifyBakPath"));
    }));
    line->addWidget(rowButton(QStringLiteral("查看"), [this] { openBakPath(); }));
    SettingsListItemWidget::Fields where;
    where.title = QStringLiteral("备份位置");
    where.element = path;
    where.trailing = buttons;
    body->addWidget(new SettingsListItemWidget(std::move(where)));

    body->addSpacing(10);
    body->addWidget(new SettingsSeparator);
    body->addSpacing(10);
    body->addWidget(
        note(QStringLiteral("*如果开启自动备份，每天第一次打开软件时，软件将会把本地存储的所有书籍文件，"
                            "再额外备份一份到用户指定的位置。")));
    body->addSpacing(6);
    body->addWidget(
        note(QStringLiteral("*点击“立即备份”按钮后，请耐心等待按钮前方的“最近备份”的对应时间刷新，"
                            "并点击“查看”按钮，查看是否已经备份成功。")));
    body->addStretch(1);
}

// BakUtil holds the switch; the rebuild makes a new check box that reads the new state.
void SettingsTabBakPage::switchAutoBak() {
    BakUtil::switchAutoBak();
    rebuild();
}

void SettingsTabBakPage::modifyBakFormat(bool isInnerFormat) {
    BakUtil::modifyBakFormat(isInnerFormat);
    rebuild();
}

QCoro::Task<> SettingsTabBakPage::doOnceBak() {
    // The page can be destroyed while the backup runs, so nothing after the co_await may use this
    // without asking self.
    QPointer<SettingsTabBakPage> self(this);
    HUDUtil::showToast(startedToast);
    try {
        auto run = BakUtil::doOnceBak(false);
        // An error raised inside the task comes out at this co_await, so the handler below covers
        // the whole run and not only its start.
        co_await std::move(run);
    } catch (const BakError& e) {
        LogUtil::e(QStringLiteral("立即备份: %1").arg(e.message()));
        HUDUtil::showToast(e.message());
        // A failed backup leaves the row with the time it already shows.
        co_return;
    }
    // The toast needs no page: doneToast is static, so the user hears of the result even after
    // closing the dialog.
    HUDUtil::showToast(doneToast);
    if (self)
        self->rebuild();
}

QCoro::Task<> SettingsTabBakPage::modifyBakPath() {
    QPointer<SettingsTabBakPage> self(this);
    auto pick = FilePicker::openFolder(QStringLiteral("选择备份位置"));
    const std::optional<QString> chosen = co_await std::move(pick);
    // A cancelled picker gives an empty optional. A folder chosen after the page was destroyed is
    // dropped too, and the stored one stays.
    if (!self || !chosen)
        co_return;
    BakUtil::modifyBakDirectory(*chosen);
    // Reads the folder back from BakUtil instead of showing the chosen string, so the label shows
    // the folder that is in effect.
    self->getBakPath();
}

// Asks for the folder again instead of using bakPath_, which is empty after a failed read; on
// failure a toast appears and nothing is opened.
void SettingsTabBakPage::openBakPath() {
    QString dir;
    try {
        dir = BakUtil::getBakDirectory();
    } catch (const BakError& e) {
        HUDUtil::showToast(e.message());
        return;
    }
    // The desktop's file manager shows a local folder handed to it as a file address.
    UrlOpener::instance().open(QUrl::fromLocalFile(dir));
}
