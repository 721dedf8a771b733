/*
 * Keeps the process-wide factory pointer, null until install() sets it, in a static behind
 * current().
 */
#include "platform/browser_window.h"

namespace {
BrowserWindowFactory*& current() {
    static BrowserWindowFactory* factory = nullptr;
    return factory;
}
} // namespace

void BrowserWindowFactory::install(BrowserWindowFactory* factory) {
    current() = factory;
}

BrowserWindowFactory* BrowserWindowFactory::installed() {
    return current();
}
