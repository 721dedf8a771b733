#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The process-wide bus of typed notices. `fire` queues the event for the subscribers present at
// that moment and returns; delivery runs after the poster's synchronous work, in posting order,
// in subscription order. A subscription cancelled before delivery receives nothing, and one made
// after the post never sees that event. A throwing handler is logged as uncaught and the others
// still run. UI thread only.
class EventBus : public QObject {
    Q_OBJECT
public:
    // Cancels its listener when destroyed or reset. Move-only.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { cancel(); }

        void cancel();
        bool active() const;

    private:
        friend class EventBus;
        struct Entry;
        Subscription(QPointer<EventBus> bus, std::type_index type, std::shared_ptr<Entry> entry);
        QPointer<EventBus> bus_;
        std::type_index type_ = typeid(void);
        std::shared_ptr<Entry> entry_;
    };

    static EventBus& instance();

    template <typename E>
    void fire(E event) {
        auto payload = std::make_shared<const E>(std::move(event));
        post(typeid(E),
             [payload](const std::function<void(const void*)>& handler) { handler(payload.get()); });
    }

    template <typename E>
    [[nodiscard]] Subscription on(std::function<void(const E&)> handler) {
        return subscribe(typeid(E), [handler = std::move(handler)](const void* event) {
            handler(*static_cast<const E*>(event));
        });
    }

private:
    using Invoker = std::function<void(const std::function<void(const void*)>&)>;
    Subscription subscribe(std::type_index type, std::function<void(const void*)> handler);
    void post(std::type_index type, Invoker invoke);
    void remove(std::type_index type, const std::shared_ptr<Subscription::Entry>& entry);

    std::unordered_map<std::type_index, std::vector<std::shared_ptr<Subscription::Entry>>> listeners_;
};

struct EventBus::Subscription::Entry {
    std::function<void(const void*)> handler;
    bool active = true;
};

inline EventBus& eventBus() {
    return EventBus::instance();
}
