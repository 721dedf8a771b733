#pragma once

#include "settings/hive_util.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/overlay/overlay_settings.h"

#include <QDir>
#include <QStringList>
#include <QTest>

#include <memory>

// What the dialog tests share: a shown window overlay host with animations off over a fresh
// settings store, and the lookup of a dialog's buttons and a menu's rows.
namespace quill_test {

// Null when the settings store cannot be opened or the window is not shown.
inline std::unique_ptr<OverlayHost> openDialogHost(const QString& hiveName) {
    const QString folder = QDir::tempPath() + QLatin1Char('/') + hiveName;
    QDir(folder).removeRecursively();
    if (HiveUtil::initAt(folder) != HiveBox::OpenStatus::opened)
        return nullptr;
    OverlaySettings::init();
    OverlaySettings::current().animationMs = 0;
    auto host = std::make_unique<OverlayHost>();
    host->setContent(new QWidget);
    host->resize(800, 600);
    host->show();
    if (!QTest::qWaitForWindowExposed(host.get()))
        return nullptr;
    return host;
}

inline DialogCard* topDialogCard(const OverlayHost& host) {
    return qobject_cast<DialogCard*>(host.topDialogContent());
}

inline DialogButton* dialogButton(DialogCard* card, const QString& text) {
    for (auto* b : card->findChildren<DialogButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

inline DialogButton* dialogButton(DialogCard* card, DialogButton::Kind kind) {
    for (auto* b : card->findChildren<DialogButton*>())
        if (b->kind() == kind)
            return b;
    return nullptr;
}

// A visible row of a pop-up menu on the host, by its accessible name.
inline MouseHover* menuRow(const OverlayHost& host, const QString& text) {
    for (auto* w : host.findChildren<MouseHover*>())
        if (w->accessibleName() == text && w->isVisible())
            return w;
    return nullptr;
}

inline QStringList dialogButtonTexts(DialogCard* card) {
    QStringList out;
    for (auto* b : card->findChildren<DialogButton*>())
        out << b->text();
    return out;
}

} // namespace quill_test
