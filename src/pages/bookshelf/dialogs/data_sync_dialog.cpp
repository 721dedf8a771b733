/*
 * Builds the cloud sync dialog: a body of figures under a header with a help icon and the sync
 * button. The body owns a DataSyncLogic, starts its loads on creation and redraws every figure
 * when it signals a change. Sync events travel from the header's button through a guarded pointer
 * to the body, which asks the logic to reload. Clearing fragments goes through an alert first.
 */
#include "pages/bookshelf/dialogs/data_sync_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "logic/sync_handle_logic.h"
#include "pages/bookshelf/logics/data_sync_logic.h"
#include "pages/bookshelf/logics/shelf_presenter.h"
#include "platform/pc_screen_util.h"
#include "services/sync/sync_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/rounded_list_box.h"
#include "widget/settings_list_item_widget.h"
#include "widget/svg_asset_widget.h"
#include "widget/sync_handle_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString noteSync = QStringLiteral("*点击‘云同步’按钮有2个效果，一是将本地数据上传到云端进行存储保存，二"
                                        "是将云端数据下载到本地。目的是让云端与本地的内容数据同步一致。");
const QString noteUsn = QStringLiteral(
    "*每次有效的云同步都会更新同步序列号，若不同设备的同步序列号相同，就代表这些设备上的数据一致。");
const QString fragmentIntro = QStringLiteral(
    "云同步碎片数据用于标识已被彻底删除的内容。如果你在某个设备上删除数据并同步至云端，其他设备在同步时亦会删"
    "除对应数据。但，如果某设备未完成最新同步，清理碎片后，这些数据在该设备同步时将不会被删除，且未经更改的数"
    "据也不会重新上传至云端。为保障数据一致性，请确保所有设备完成同步后再进行碎片清理。");

// The colour is written into the style sheet once, when the label is made. HexArgb keeps its
// alpha, which the default name format would drop.
QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("font-size:11px;color:%1;").arg(ThemeUtil::placeholderColor().name(QColor::HexArgb)));
    return label;
}

// The dialog's body: its controller and the views of the figures.
class DataSyncContent : public QWidget {
public:
    DataSyncContent()
        : logic_(new DataSyncLogic) {
        // As a child of the body, the logic is destroyed with it; callbacks that can run later
        // therefore hold it in a QPointer.
        logic_->setParent(this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        usn_ = new SettingsListItemWidget(QStringLiteral("同步序列号"), QStringLiteral("0"));
        // The rows start with what the logic holds before any load; refresh() replaces the values
        // later.
        usage_ = new SettingsListItemWidget(QStringLiteral("云盘空间"), logic_->usageText());
        SettingsListItemWidget::Fields fragment;
        fragment.title = QStringLiteral("碎片数据");
        fragment.value = logic_->fragmentText();
        fragment.buttonText = QStringLiteral("清理碎片");
        fragment.buttonTap = [this] { showExistsDirtyDialog(); };
        fragment_ = new SettingsListItemWidget(std::move(fragment));
        column->addWidget(usn_);
        column->addWidget(usage_);
        column->addWidget(fragment_);
        column->addWidget(note(noteSync));
        column->addSpacing(6);
        column->addWidget(note(noteUsn));
        column->addSpacing(12);
        auto* heading =
            new ThemedLabel(QStringLiteral("需要同步的数据"), 14, [] { return ThemeUtil::titleColor(); });
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        column->addSpacing(8);
        rowsBox_ = new RoundedListBox(8, 12);
        column->addWidget(rowsBox_, 1);
        // Connected before the loads start, so that a change they signal straight away is not
        // missed.
        connect(logic_, &DataSyncLogic::changed, this, [this] { refresh(); });
        // The two loads are started one after the other without waiting, so either may finish
        // first; refresh() copes because it rereads everything.
        fireAndForget(logic_->getLastSyncUsn(), QStringLiteral("DataSyncLogic.getLastSyncUsn"));
        fireAndForget(logic_->getStorage(), QStringLiteral("DataSyncLogic.getStorage"));
    }

    DataSyncLogic* logic() const { return logic_; }

    // The start of a sync rereads only the sync number; the end rereads the number and then the
    // storage figures. Other states change nothing here.
    void onSyncEvent(const SyncStateUpdateEvent& event) {
        if (event.status == SyncStatus::syncing) {
            fireAndForget(logic_->getLastSyncUsn(), QStringLiteral("DataSyncLogic.getLastSyncUsn"));
        } else if (event.status == SyncStatus::finished) {
            QPointer<DataSyncLogic> logic(logic_);
            // The pointer is passed as a parameter, not captured: a coroutine copies its
            // parameters into its frame, while captures live in the lambda object, which is gone
            // once this handler returns.
            auto reload = [](QPointer<DataSyncLogic> logic) -> QCoro::Task<> {
                if (!logic)
                    co_return;
                auto local = logic->getLastSyncUsn();
                co_await std::move(local);
                // Checked again because the dialog can close while the first load is suspended.
                if (logic)
                    co_await logic->getStorage();
            };
            auto task = reload(logic);
            fireAndForget(std::move(task), QStringLiteral("DataSyncLogic.reload"));
        }
    }

private:
    // Rereads all figures from the logic, whichever of them changed. The list of unsynced kinds is
    // built anew each time, with one new row widget for each pair from dirtyRows().
    void refresh() {
        usn_->setValue(QString::number(logic_->lastSyncUsn()));
        usage_->setValue(logic_->usageText());
        fragment_->setValue(logic_->fragmentText());
        QList<QWidget*> rows;
        for (const auto& [title, value] : logic_->dirtyRows())
            rows.append(new SettingsListItemWidget(title, value));
        rowsBox_->setRows(rows);
    }

    // Chooses between two alerts by the unsynced flag as it stands at the tap: with unsynced data
    // there is only a notice with one button, otherwise a question whose confirmation starts the
    // clean-up.
    void showExistsDirtyDialog() {
        // The host is looked up from the widget tree, so nothing opens when the body is not inside
        // one.
        OverlayHost* host = OverlayHost::holding(this);
        if (!host)
            return;
        CustomAlertDialog alert;
        if (SyncUtil::instance().isExistsDirty) {
            alert.title = QStringLiteral("温馨提醒");
            alert.content = QStringLiteral(
                "您当前设备还有未上传的数据，为了您的数据完整性，请先将所有设备都同步最新数据后再操作！");
            alert.confirmText = QStringLiteral("我知道了");
            alert.hideCancel = true;
            alert.show(*host);
            return;
        }
        alert.title = QStringLiteral("清理碎片数据");
        alert.content = QStringLiteral("您是否知晓了清理云同步碎片数据的影响，确定继续清理吗？");
        alert.confirmText = QStringLiteral("立即清理");
        // The alert is separate from this body and may be confirmed after it is gone; then the
        // clean-up is not started.
        QPointer<DataSyncLogic> logic(logic_);
        alert.confirmCallback = [logic] {
            if (logic)
                fireAndForget(logic->clearFragment(), QStringLiteral("DataSyncLogic.clearFragment"));
        };
        alert.show(*host);
    }

    DataSyncLogic* logic_;
    SettingsListItemWidget* usn_;
    SettingsListItemWidget* usage_;
    SettingsListItemWidget* fragment_;
    RoundedListBox* rowsBox_;
};
} // namespace

// Assembles the card, puts it on the host and returns the id showDialog gives. The presenter is
// handed on to the sync button, so it stays alive as long as the button's own presenter does.
quint64 DataSyncDialog::show(OverlayHost& host) const {
    auto* content = new DataSyncContent;
    auto* card = new DialogCard(QString(), content);
    // The card's size includes its shadow, so the margin is added on both sides to leave 400 for
    // the visible part.
    card->setMaximumWidth(maxWidth + 2 * DialogCard::shadowMargin);
    card->setFixedWidth(maxWidth + 2 * DialogCard::shadowMargin);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    // Without a positive screen limit the height is left to the layout.
    if (height > 0)
        card->setFixedHeight(height + 2 * DialogCard::shadowMargin);

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 30, 0);
    row->setSpacing(6);
    auto* title = new ThemedLabel(QStringLiteral("数据同步"), 16, [] { return ThemeUtil::titleColor(); });
    title->setWeight(QFont::Medium);
    row->addWidget(title);
    auto* help = new MouseHover(new SvgAssetWidget(QStringLiteral("assets/svgs/warning.svg"), 14,
                                                   [] { return ThemeUtil::subtitleColor(); }),
                                nullptr);
    help->setCursor(Qt::PointingHandCursor);
    help->setFixedSize(18, 18);
    // The handler keeps the host's bare address, so the host must outlive the card.
    help->setOnTap([on = &host](QWidget*, QPoint) {
        CustomAlertDialog alert;
        alert.title = QStringLiteral("碎片数据介绍");
        alert.content = fragmentIntro;
        alert.confirmText = QStringLiteral("我知道了");
        alert.show(*on);
    });
    row->addWidget(help);
    row->addStretch(1);
    // An event may still arrive from the sync button when the body has been destroyed; it is then
    // ignored.
    QPointer<DataSyncContent> body(content);
    auto* sync = new SyncHandleWidget(
        std::make_shared<SyncHandleLogic>(), 1,
        [body](const SyncStateUpdateEvent& e) {
            if (body)
                body->onSyncEvent(e);
        },
        std::make_shared<PageSyncPresenter<std::shared_ptr<ShelfPresenter>>>(&host, presenter));
    sync->setFixedHeight(30);
    row->addWidget(sync);
    card->setHeader(header);

    DialogOptions options;
    // A click beside the card does not close it.
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}
