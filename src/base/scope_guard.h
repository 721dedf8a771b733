#pragma once

#include <QPointer>

#include <utility>

// Runs its clean-up when the scope ends, whichever way it ends: a return, an exception, or a
// coroutine destroyed while suspended. A busy flag or the loading layer that an operation raises
// is lowered through one of these, so an error can never leave a view refusing every later click.
template <typename F>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(F cleanUp)
        : cleanUp_(std::move(cleanUp)) {}
    ~ScopeGuard() { cleanUp_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    F cleanUp_;
};

// Raises `owner->*flag` now and lowers it when the returned guard goes, unless the owner has
// been destroyed meanwhile (an operation may outlive the view that started it).
template <typename Owner>
auto busyScope(Owner* owner, bool Owner::*flag) {
    owner->*flag = true;
    return ScopeGuard([guarded = QPointer<Owner>(owner), flag] {
        if (guarded)
            guarded.data()->*flag = false;
    });
}
