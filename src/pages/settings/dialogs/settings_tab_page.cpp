/*
 * Lays out the frame that the settings tabs share and swaps the body under the header. The
 * constructor puts an empty placeholder there, since buildBody cannot be called yet; a derived
 * page calls rebuild once it is ready.
 */
#include "pages/settings/dialogs/settings_tab_page.h"

#include "appearance/theme_util.h"
#include "widget/settings_list_item_widget.h"

#include <QPainter>
#include <QVBoxLayout>

SettingsTabPage::SettingsTabPage(const QString& title, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(0);
    column->addWidget(new SettingsTabHeader(title));
    column->addSpacing(6);
    bodyHost_ = new QWidget;
    column->addWidget(bodyHost_, 1);
}

void SettingsTabPage::rebuild() {
    // The old body goes as a whole; a row that started the rebuild is deleted after its handler.
    QWidget* old = bodyHost_;
    auto* column = static_cast<QVBoxLayout*>(layout());
    bodyHost_ = new QWidget;
    // replaceWidget puts the new host in the old one's place and returns the old layout item,
    // which now belongs to the caller. Deleting it does not delete the widget.
    delete column->replaceWidget(old, bodyHost_);
    // Deletion waits for the event loop, so the old body is hidden now to keep it from showing
    // over the new one.
    old->hide();
    old->deleteLater();
    auto* body = new QVBoxLayout(bodyHost_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    buildBody(body);
    bodyHost_->show();
}

void SettingsTabPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ThemeUtil::containerColor());
}
