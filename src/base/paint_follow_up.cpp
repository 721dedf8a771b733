#include "base/paint_follow_up.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <vector>

namespace {
const QEvent::Type followUpEvent = QEvent::Type(QEvent::registerEventType());

// The follow-ups asked for on this thread since the last batch ran, in the order asked. One posted
// event runs them all: a key that sets off several costs the event loop one event, not one each.
class FollowUpBatch : public QObject {
public:
    void add(PaintFollowUp* followUp) {
        waiting_.push_back(followUp);
        if (posted_)
            return;
        posted_ = true;
        QCoreApplication::postEvent(this, new QEvent(followUpEvent), Qt::LowEventPriority - 1);
    }

    // A follow-up that goes away leaves no entry behind, also in a batch that is running.
    void forget(PaintFollowUp* followUp) {
        std::replace(waiting_.begin(), waiting_.end(), followUp, static_cast<PaintFollowUp*>(nullptr));
        for (std::vector<PaintFollowUp*>* batch : running_)
            std::replace(batch->begin(), batch->end(), followUp, static_cast<PaintFollowUp*>(nullptr));
    }

protected:
    void customEvent(QEvent* event) override {
        if (event->type() != followUpEvent) {
            QObject::customEvent(event);
            return;
        }
        // What this batch runs is fixed now: follow-ups asked for while it runs come with the next
        // event, after the paint they are for. Work that spins an event loop may run that next
        // batch before this one ends.
        posted_ = false;
        std::vector<PaintFollowUp*> batch;
        batch.swap(waiting_);
        running_.push_back(&batch);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (PaintFollowUp* followUp = batch[i])
                followUp->runNow(); // nothing when it already ran or was cancelled
        }
        running_.erase(std::find(running_.begin(), running_.end(), &batch));
    }

private:
    std::vector<PaintFollowUp*> waiting_;
    std::vector<std::vector<PaintFollowUp*>*> running_;
    bool posted_ = false;
};

// Never deleted: a follow-up that goes away during the program's exit still finds it.
FollowUpBatch& batchOfThisThread() {
    thread_local auto* batch = new FollowUpBatch;
    return *batch;
}
} // namespace

PaintFollowUp::PaintFollowUp(std::function<void()> work, QObject* parent)
    : QObject(parent)
    , work_(std::move(work)) {}

PaintFollowUp::~PaintFollowUp() {
    if (queued_)
        batchOfThisThread().forget(this);
}

void PaintFollowUp::request() {
    if (pending_)
        return;
    pending_ = true;
    queued_ = true;
    batchOfThisThread().add(this);
}

void PaintFollowUp::runNow() {
    if (!pending_)
        return;
    pending_ = false;
    work_();
}
