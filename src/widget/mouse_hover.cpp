/*
 * Turns a press and a release of the same button into one tap callback, and tracks hovering from
 * the enter and leave events. The press records the button and the window position; the release
 * checks button and place before it picks the left or right callback. The content is an owned
 * child that follows the wrapper's size, and its texts can supply the accessible name.
 */
#include "widget/mouse_hover.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTextDocumentFragment>

MouseHover::MouseHover(QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

MouseHover::MouseHover(QWidget* content, QWidget* parent)
    : MouseHover(parent) {
    setContent(content);
}

void MouseHover::setContent(QWidget* content) {
    if (content_ == content)
        return;
    delete content_;
    content_ = content;
    if (!content_)
        return;
    content_->setParent(this);
    // The content never takes a click: every part of the box reaches the wrapper.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    content_->setGeometry(rect());
    content_->show();
    updateGeometry();
}

QSize MouseHover::sizeHint() const {
    return content_ ? content_->sizeHint() : QWidget::sizeHint();
}

void MouseHover::setHovered(bool hovered) {
    // Without a change nothing is repainted or announced, so hoverChanged marks real transitions.
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    update();
    if (content_)
        content_->update();
    Q_EMIT hoverChanged(hovered);
}

void MouseHover::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void MouseHover::leaveEvent(QEvent*) {
    setHovered(false);
}

void MouseHover::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    pressedButton_ = event->button();
    pressPos_ = mapTo(window(), event->position().toPoint());
    event->accept();
}

void MouseHover::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton pressed = pressedButton_;
    // Cleared before any check, so one press yields at most one tap.
    pressedButton_ = Qt::NoButton;
    // Press left and release right, or release outside the box, and neither callback runs.
    if (event->button() != pressed || !rect().contains(event->position().toPoint()))
        return;
    const auto& callback = pressed == Qt::LeftButton ? onTap_ : onSecondaryTap_;
    if (callback) {
        // A copy: the callback may replace itself or delete this wrapper.
        auto run = callback;
        run(this, pressPos_);
    }
}

void MouseHover::resizeEvent(QResizeEvent*) {
    if (content_)
        content_->setGeometry(rect());
}

void MouseHover::showEvent(QShowEvent*) {
    if (!accessibleName().isEmpty())
        return;
    // Words first; an icon names the wrapper only when no words show in it.
    const auto parts = findChildren<QWidget*>();
    // Two passes over the same children: the first skips icons, the second looks at icons alone,
    // and the first text that is not blank wins.
    for (const bool icons : {false, true}) {
        for (const QWidget* part : parts) {
            if (part->inherits("SvgAssetWidget") != icons)
                continue;
            QString text = part->accessibleName();
            if (const auto* label = qobject_cast<const QLabel*>(part); label && text.isEmpty())
                text = label->textFormat() == Qt::PlainText
                           ? label->text()
                           : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            if (!text.trimmed().isEmpty()) {
                setAccessibleName(text.trimmed());
                return;
            }
        }
    }
}
