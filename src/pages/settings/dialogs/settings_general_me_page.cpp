/*
 * Fills the general settings tab with the app lock row and, when logged in, the sync interval row.
 * The controls read their state through SettingsGeneralLogic, and the handlers write it there.
 * After a change the handlers call rebuild() on the page; the two dialogs do so from their
 * callbacks, which may run after the page is gone and so hold it through a QPointer.
 */
#include "pages/settings/dialogs/settings_general_me_page.h"

#include "account/account.h"
#include "appearance/theme_util.h"
#include "pages/settings/dialogs/settings_controls.h"
#include "pages/settings/logics/settings_general_logic.h"
#include "services/sync/sync_util.h"
#include "widget/dropdown_dialog.h"
#include "widget/gesture_password_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/settings_list_item_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsGeneralMePage::SettingsGeneralMePage(QWidget* parent)
    : SettingsTabPage(QStringLiteral("通用设置"), parent) {
    // Started here and not left to the base constructor, from which a virtual call would not reach
    // this class's buildBody().
    rebuild();
}

// Returns the first check box not hidden within the page, or null. isVisibleTo() disregards
// whether the page itself is on screen, so the box is also found while another tab is in front.
SettingsCheckBox* SettingsGeneralMePage::appLockBox() const {
    const auto boxes = findChildren<SettingsCheckBox*>();
    for (auto* box : boxes)
        if (box->isVisibleTo(this))
            return box;
    return nullptr;
}

// Searches in the same way as appLockBox(); buildBody() creates just one selection box, and that
// only for a logged-in user.
SettingsSelectionBox* SettingsGeneralMePage::autoSyncBox() const {
    const auto boxes = findChildren<SettingsSelectionBox*>();
    for (auto* box : boxes)
        if (box->isVisibleTo(this))
            return box;
    return nullptr;
}

void SettingsGeneralMePage::buildBody(QVBoxLayout* body) {
    SettingsListItemWidget::Fields lock;
    lock.title = QStringLiteral("应用加锁");
    lock.element = new SettingsCheckBox(
        QStringLiteral("打开软件时需要密码"), 12, [] { return SettingsGeneralLogic::isAppLockOn(); },
        [this] { showGesturePasswordDialog(!SettingsGeneralLogic::isAppLockOn()); });
    lock.height = 54;
    lock.titleWidth = 100;
    body->addWidget(new SettingsListItemWidget(std::move(lock)));

    // Checked once per build, so a login or logout shows here only after the next rebuild().
    if (Account::_getInstance().isLogin()) {
        auto* row = new QWidget;
        row->setFixedHeight(54);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto* title =
            new ThemedLabel(QStringLiteral("自动云端同步"), 14, [] { return ThemeUtil::titleColor(); });
        title->setFixedWidth(100);
        line->addWidget(title);
        line->addSpacing(20);
        auto* box = new SettingsSelectionBox(
            [] {
                return SettingsGeneralLogic::autoSyncLabels().at(
                    SettingsGeneralLogic::autoSyncDurationIndex(SyncUtil::instance()));
            },
            true);
        // The tapped box itself is passed on, to serve as the anchor of the dropdown.
        box->setOnTap([this](QWidget* element, QPoint) { selectAutoSyncDuration(element); });
        line->addWidget(box);
        line->addSpacing(10);
        line->addWidget(new ThemedLabel(QStringLiteral("自动同步云端数据的间隔"), 12,
                                        [] { return ThemeUtil::subtitleColor(); }));
        line->addStretch(1);
        body->addWidget(row);
    }
    body->addStretch(1);
}

void SettingsGeneralMePage::showGesturePasswordDialog(bool on) {
    // Turning the lock off takes effect at once. Turning it on only opens the dialog, and the page
    // is rebuilt when that reports a password as set.
    if (!on) {
        SettingsGeneralLogic::turnAppLockOff();
        rebuild();
        return;
    }
    QPointer<SettingsGeneralMePage> self(this);
    GesturePasswordDialog dialog;
    dialog.isVerify = false;
    dialog.onSet = [self] {
        if (self)
            self->rebuild();
    };
    showOnHostOf(this, dialog);
}

void SettingsGeneralMePage::selectAutoSyncDuration(QWidget* anchor) {
    QPointer<SettingsGeneralMePage> self(this);
    DropdownDialog dropdown;
    dropdown.target = anchor;
    dropdown.selectedIndex = SettingsGeneralLogic::autoSyncDurationIndex(SyncUtil::instance());
    dropdown.rowHeight = 40;
    // As wide as the selection box it belongs to.
    dropdown.width = 150;
    dropdown.visibleRows = 6;
    dropdown.items = SettingsGeneralLogic::autoSyncLabels();
    dropdown.callback = [self](int index) {
        // The choice is stored even if the page has been closed in the meantime; only the rebuild
        // depends on it.
        SettingsGeneralLogic::selectAutoSyncDuration(SyncUtil::instance(), index);
        if (self)
            self->rebuild();
    };
    showOnHostOf(this, dropdown);
}
