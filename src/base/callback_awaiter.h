#pragma once

#include <coroutine>
#include <functional>
#include <memory>

// Awaits a callback-style operation: `start` is given a function to call when the operation is
// done, at once or later, and the coroutine resumes then. Name the awaiter before co_await-ing it
// (g++ 12 mishandles lambdas inside a temporary of a co_await expression).
struct CallbackAwaiter {
    std::function<void(std::function<void()>)> start;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        auto state = std::make_shared<int>(0); // 0 starting, 1 done while starting, 2 suspended
        start([state, h] {
            if (*state == 0)
                *state = 1;
            else if (*state == 2) {
                *state = 3;
                h.resume();
            }
        });
        if (*state == 1)
            return false;
        *state = 2;
        return true;
    }
    void await_resume() const noexcept {}
};
