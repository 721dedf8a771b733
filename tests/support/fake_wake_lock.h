#pragma once

#include "platform/wake_lock.h"

#include <QList>

// Records every switch of the wake lock. Installs itself while it lives.
class FakeWakeLock : public WakeLock {
public:
    FakeWakeLock() { WakeLock::install(this); }
    ~FakeWakeLock() override { WakeLock::install(nullptr); }

    void setEnabled(bool enabled) override { calls << enabled; }
    bool isEnabled() const override { return !calls.isEmpty() && calls.last(); }

    QList<bool> calls;
};
