/*
 * Owns the screen controllers and drives each through init, ready and close. Putting one registers
 * it, runs onInit at once and queues onReady on a shared zero-delay timer. Removal by key, by
 * route or by reset takes the entry out of the list first and then goes through the same close
 * step. The active route, read at the moment of a put, decides which route's removal will take the
 * controller along.
 */
#include "logic/controller_registry.h"

#include "base/log_util.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

struct ControllerRegistry::Impl {
    struct Entry {
        std::type_index type;
        QString tag;
        // Becomes null if the controller is destroyed elsewhere; the entry itself stays, so
        // lookups must test it.
        QPointer<BaseLogic> controller;
        bool permanent = false;
        int routeId = 0;
    };
    std::vector<Entry> entries; // registration order
    std::vector<QPointer<BaseLogic>> pendingReady;
    bool readyScheduled = false;
    int activeRoute = 0;
    // Context of the ready timer: it dies with this object, which drops a pending callback that
    // would otherwise use a dangling this.
    QObject timerContext;
    ControllerRegistry::Observer observer;

    void notify(const char* step, const BaseLogic* controller) {
        if (!observer || !controller)
            return;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const Entry& e) { return e.controller == controller; });
        observer(step, controller, it == entries.end() ? QString() : it->tag);
    }

    std::vector<Entry>::iterator findEntry(std::type_index type, const QString& tag) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const Entry& e) { return e.type == type && e.tag == tag; });
    }

    // The tag is passed in because callers have already erased the entry, so notify could no
    // longer look it up.
    void close(BaseLogic* controller, const QString& tag) {
        if (!controller)
            return;
        if (observer)
            observer("close", controller, tag);
        // Set before onClose so that a ready step still pending for this controller is skipped.
        controller->closed_ = true;
        try {
            controller->onClose();
        } catch (const std::exception& e) {
            LogUtil::e(QStringLiteral("controller close failed: ") + QString::fromUtf8(e.what()));
        }
        // Deferred deletion lets a controller be removed from within its own code, as its object
        // lasts until control is back in the event loop.
        controller->deleteLater();
    }

    // Ready steps wait for the frame that shows the views, which Qt paints before it runs the
    // next zero-delay timer.
    void scheduleReady(BaseLogic* controller) {
        pendingReady.emplace_back(controller);
        if (readyScheduled)
            return;
        readyScheduled = true;
        QTimer::singleShot(0, &timerContext, [this] {
            // Flag and list are reset before any onReady runs. If A and B share this batch and A's
            // onReady puts C, C gets a new timer and the loop's list is not changed under it.
            readyScheduled = false;
            auto batch = std::move(pendingReady);
            pendingReady.clear();
            for (const auto& c : batch) {
                if (!c || c->closed_)
                    continue;
                c->ready_ = true;
                notify("ready", c);
                c->onReady();
            }
        });
    }
};

ControllerRegistry& ControllerRegistry::instance() {
    // Never destroyed: the controllers are QObjects and must not outlive the application object
    // in a static destructor.
    static auto* registry = new ControllerRegistry;
    return *registry;
}

ControllerRegistry::ControllerRegistry()
    : d(std::make_unique<Impl>()) {}

ControllerRegistry::~ControllerRegistry() = default;

void ControllerRegistry::putImpl(std::type_index type, const QString& tag, BaseLogic* controller,
                                 bool permanent) {
    if (!controller)
        return;
    auto it = d->findEntry(type, tag);
    if (it != d->entries.end()) {
        LogUtil::w(QStringLiteral("controller replaced: ") + QString::fromLatin1(type.name()) +
                   QLatin1Char(' ') + tag);
        // Read before the erase, which invalidates the iterator. Putting the same object again
        // merely renews its entry and reruns onInit; closing it would delete the controller being
        // registered.
        BaseLogic* old = it->controller;
        d->entries.erase(it);
        if (old != controller)
            d->close(old, tag);
    }
    // Registered before onInit, so the controller can already be found from there. Permanent ones
    // get route 0, which removeRoute ignores.
    d->entries.push_back({type, tag, controller, permanent, permanent ? 0 : d->activeRoute});
    d->notify("init", controller);
    controller->onInit();
    d->scheduleReady(controller);
}

BaseLogic* ControllerRegistry::findImpl(std::type_index type, const QString& tag) const {
    auto it = d->findEntry(type, tag);
    if (it == d->entries.end() || !it->controller || it->controller->closed_)
        return nullptr;
    return it->controller;
}

bool ControllerRegistry::removeImpl(std::type_index type, const QString& tag, bool force) {
    auto it = d->findEntry(type, tag);
    if (it == d->entries.end())
        return false;
    if (it->permanent && !force)
        return false;
    BaseLogic* controller = it->controller;
    // With the entry gone first, onClose can no longer find this controller or remove it a second
    // time.
    d->entries.erase(it);
    d->close(controller, tag);
    return true;
}

void ControllerRegistry::setActiveRoute(int routeId) {
    d->activeRoute = routeId;
}

int ControllerRegistry::activeRoute() const {
    return d->activeRoute;
}

void ControllerRegistry::removeRoute(int routeId) {
    if (routeId == 0)
        return;
    // Closing waits until the erase is finished, because an onClose that puts or removes
    // controllers would alter the list during the pass.
    std::vector<std::pair<BaseLogic*, QString>> closing;
    std::erase_if(d->entries, [&](const Impl::Entry& e) {
        if (e.permanent || e.routeId != routeId)
            return false;
        closing.emplace_back(e.controller, e.tag);
        return true;
    });
    for (auto& [c, tag] : closing)
        d->close(c, tag);
}

void ControllerRegistry::reset() {
    // The list is detached first, so each onClose sees the registry without the old entries and
    // cannot disturb this loop.
    auto entries = std::move(d->entries);
    d->entries.clear();
    for (auto& e : entries)
        d->close(e.controller, e.tag);
    d->activeRoute = 0;
}

int ControllerRegistry::count() const {
    return int(d->entries.size());
}

void ControllerRegistry::setObserver(Observer observer) {
    d->observer = std::move(observer);
}
