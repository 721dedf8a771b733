#pragma once

#include "logic/base_logic.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>

// The process-wide home of the screen controllers, keyed by type and an optional tag (the editor
// panes are "1" and "2"). The registry owns what is put into it.
//
// Lifetimes: a controller put while a route is being shown belongs to that route and is removed
// with it; a controller put outside any route stays until it is removed. A permanent controller is
// never dropped on its own: only `remove(tag, force = true)` takes it out.
class ControllerRegistry {
public:
    static ControllerRegistry& instance();

    ControllerRegistry();
    ~ControllerRegistry();
    ControllerRegistry(const ControllerRegistry&) = delete;
    ControllerRegistry& operator=(const ControllerRegistry&) = delete;

    // Runs the controller's onInit at once and its onReady after the next frame. A controller
    // already registered under the same type and tag is closed and replaced.
    template <typename T>
    T* put(T* controller, const QString& tag = {}, bool permanent = false) {
        static_assert(std::is_base_of_v<BaseLogic, T>, "controllers derive from BaseLogic");
        putImpl(std::type_index(typeid(T)), tag, controller, permanent);
        return controller;
    }

    // nullptr when nothing of that type and tag is registered.
    template <typename T>
    T* find(const QString& tag = {}) const {
        return static_cast<T*>(findImpl(std::type_index(typeid(T)), tag));
    }

    template <typename T>
    bool isRegistered(const QString& tag = {}) const {
        return find<T>(tag) != nullptr;
    }

    // Runs onClose and deletes the controller (later, so a controller may remove itself). Refuses
    // a permanent controller unless forced. Returns whether something was removed.
    template <typename T>
    bool remove(const QString& tag = {}, bool force = false) {
        return removeImpl(std::type_index(typeid(T)), tag, force);
    }

    // The route being shown: controllers put from now on belong to it (0 = no route).
    void setActiveRoute(int routeId);
    int activeRoute() const;
    // Removes every non-permanent controller that belongs to the route, in registration order.
    void removeRoute(int routeId);

    // Closes and drops everything, permanent controllers included (tests and shutdown).
    void reset();
    int count() const;

    // Test seam: told of every lifecycle step as it runs ("init", "ready", "close").
    using Observer = std::function<void(const char* step, const BaseLogic* controller, const QString& tag)>;
    void setObserver(Observer observer);

private:
    void putImpl(std::type_index type, const QString& tag, BaseLogic* controller, bool permanent);
    BaseLogic* findImpl(std::type_index type, const QString& tag) const;
    bool removeImpl(std::type_index type, const QString& tag, bool force);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The controller of type T registered under `tag`, or null: the short form for code that looks its
// controllers up where it needs them.
template <typename T>
T* findController(const QString& tag = {}) {
    return ControllerRegistry::instance().find<T>(tag);
}
