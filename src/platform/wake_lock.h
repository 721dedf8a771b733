#pragma once

#include <memory>

// Keeps the display awake while the program runs ("isScreenAlwaysOn"). The editor configuration
// switches it through instance(); tests install a fake.
class WakeLock {
public:
    virtual ~WakeLock() = default;

    // Idempotent: asking twice for the same state does nothing the second time.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    // The installed lock, or the platform's (a no-op where the platform has none).
    static WakeLock& instance();
    // Not owned; nullptr restores the platform's lock.
    static void install(WakeLock* lock);
};

// The freedesktop screensaver inhibit over the session bus. Without a session bus, or when the
// service refuses, the request is logged and nothing else happens.
class LinuxWakeLock : public WakeLock {
public:
    LinuxWakeLock();
    ~LinuxWakeLock() override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return held_; }

private:
    unsigned cookie_ = 0;
    bool held_ = false;
};
