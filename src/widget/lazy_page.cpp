/*
 * Puts off building a page until the first show event, then keeps the result in a column without
 * margins.
 */
#include "widget/lazy_page.h"

#include <QVBoxLayout>

LazyPage::LazyPage(Factory factory, QWidget* parent)
    : QWidget(parent)
    , factory_(std::move(factory)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void LazyPage::showEvent(QShowEvent* event) {
    if (!page_ && factory_) {
        page_ = factory_();
        // Dropping the factory also frees whatever it captured.
        factory_ = nullptr;
        layout()->addWidget(page_);
    }
    QWidget::showEvent(event);
}
