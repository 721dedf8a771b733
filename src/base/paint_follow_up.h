#pragma once

#include <QObject>

#include <functional>

// Work that follows what the window is about to paint: Qt posts a window's paint at a low
// priority, and this posts its work just below that, so a key's text reaches the screen first and
// what it set off (highlights, the bars, a save) follows right after. Asked for again before it ran,
// the work runs once.
class PaintFollowUp : public QObject {
public:
    explicit PaintFollowUp(std::function<void()> work, QObject* parent = nullptr);
    ~PaintFollowUp() override;

    void request();
    bool isPending() const { return pending_; }
    // Takes the waiting work out of the queue: it runs now, or not at all.
    void runNow();
    void cancel() { pending_ = false; }

private:
    std::function<void()> work_;
    bool pending_ = false;
    bool queued_ = false; // asked for at least once: a batch may still hold it
};
