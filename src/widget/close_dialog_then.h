#pragma once

#include <functional>
#include <utility>

class QWidget;

// Closes the overlay entry (dialog, pop-up or menu) that holds `inside`, on the host it was shown
// on; `callback` runs once the entry has left the overlay. A second call during the close does
// nothing, so a double click never runs the callback twice. Outside a host nothing happens.
void closeDialogThen(QWidget* inside, std::function<void()> callback);

// The same, handing `value` to `callback`, which may be empty. The value is copied before the
// close, as the widget that produced it goes with the entry.
template <typename T, typename V>
void closeDialogThen(QWidget* inside, std::function<void(T)> callback, V value) {
    closeDialogThen(inside, [callback = std::move(callback), value = std::move(value)] {
        if (callback)
            callback(value);
    });
}
