/*
 * Delivers typed events from posters to subscribers through the Qt event loop. Subscribing stores
 * a shared entry under the event's type and returns a handle that cancels it. Posting copies the
 * current entries into a queued call, which skips those cancelled in the meantime. The shared
 * active flag is what links a cancelled handle to deliveries already queued.
 */
#include "event/event_bus.h"

#include "base/async.h"
#include "base/log_util.h"

#include <QCoreApplication>

EventBus::Subscription::Subscription(QPointer<EventBus> bus, std::type_index type,
                                     std::shared_ptr<Entry> entry)
    : bus_(std::move(bus))
    , type_(type)
    , entry_(std::move(entry)) {}

EventBus::Subscription& EventBus::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The old listener must go first, because overwriting entry_ would lose the only way to
        // cancel it.
        cancel();
        bus_ = std::move(other.bus_);
        type_ = other.type_;
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void EventBus::Subscription::cancel() {
    if (!entry_)
        return;
    // Removal from the list does not reach copies held by queued deliveries; this flag does. It
    // also works when the bus is already gone.
    entry_->active = false;
    if (bus_)
        bus_->remove(type_, entry_);
    entry_.reset();
}

bool EventBus::Subscription::active() const {
    return entry_ && entry_->active;
}

EventBus& EventBus::instance() {
    static EventBus* bus = new EventBus;
    return *bus;
}

EventBus::Subscription EventBus::subscribe(std::type_index type, std::function<void(const void*)> handler) {
    auto entry = std::make_shared<Subscription::Entry>();
    entry->handler = std::move(handler);
    listeners_[type].push_back(entry);
    return Subscription(QPointer<EventBus>(this), type, std::move(entry));
}

void EventBus::remove(std::type_index type, const std::shared_ptr<Subscription::Entry>& entry) {
    auto it = listeners_.find(type);
    if (it == listeners_.end())
        return;
    std::erase(it->second, entry);
}

void EventBus::post(std::type_index type, Invoker invoke) {
    auto it = listeners_.find(type);
    if (it == listeners_.end() || it->second.empty())
        return;
    // The receivers are fixed now; later subscribers do not see this event.
    auto receivers = it->second;
    QMetaObject::invokeMethod(
        this,
        [receivers = std::move(receivers), invoke = std::move(invoke)] {
            // The captured list keeps each entry alive, so a handler may cancel its own
            // subscription while it runs.
            for (const auto& entry : receivers) {
                if (!entry->active)
                    continue;
                try {
                    invoke(entry->handler);
                } catch (...) {
                    LogUtil::uncaught(async_detail::describe(std::current_exception()),
                                      QStringLiteral("event handler"));
                }
            }
        },
        Qt::QueuedConnection);
}
