#include "base/paint_follow_up.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
const QEvent::Type followUpEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

PaintFollowUp::PaintFollowUp(std::function<void()> work, QObject* parent)
    : QObject(parent)
    , work_(std::move(work)) {}

void PaintFollowUp::request() {
    if (pending_)
        return;
    pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(followUpEvent), Qt::LowEventPriority - 1);
}

void PaintFollowUp::runNow() {
    if (!pending_)
        return;
    pending_ = false;
    work_();
}

void PaintFollowUp::customEvent(QEvent* event) {
    if (event->type() != followUpEvent) {
        QObject::customEvent(event);
        return;
    }
    runNow(); // nothing when it already ran or was cancelled
}
