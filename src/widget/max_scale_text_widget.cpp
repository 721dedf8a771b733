/*
 * Stretches one owned child over its whole box and reports the child's size hint as its own.
 */
#include "widget/max_scale_text_widget.h"

MaxScaleTextWidget::MaxScaleTextWidget(QWidget* child, qreal maxScale, QWidget* parent)
    : QWidget(parent)
    , maxScale_(maxScale) {
    setChild(child);
}

void MaxScaleTextWidget::setChild(QWidget* child) {
    if (child_ == child)
        return;
    // Replacing the child destroys the old one at once, so outside pointers to it go stale here.
    delete child_;
    child_ = child;
    if (!child_)
        return;
    child_->setParent(this);
    child_->setGeometry(rect());
    child_->show();
    updateGeometry();
}

QSize MaxScaleTextWidget::sizeHint() const {
    return child_ ? child_->sizeHint() : QSize(0, 0);
}

void MaxScaleTextWidget::resizeEvent(QResizeEvent*) {
    if (child_)
        child_->setGeometry(rect());
}
