#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

// One toast at a time: a toast asked for while another shows waits, and each next toast starts a
// gap after the previous one has gone. The view follows the signals; the timings are read from
// OverlaySettings when each phase starts.
class ToastQueue : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, fadingIn, shown, fadingOut, gap };

    explicit ToastQueue(QObject* parent = nullptr);

    void enqueue(const QString& msg);
    Phase phase() const { return phase_; }
    QString current() const { return current_; }
    QStringList pending() const { return pending_; }

Q_SIGNALS:
    // The view fades the toast in over `fadeMs`.
    void toastStarted(const QString& msg, int fadeMs);
    // The view fades it out over `fadeMs`.
    void toastLeaving(const QString& msg, int fadeMs);
    // Gone from the screen.
    void toastFinished(const QString& msg);

private:
    void startNext();
    void enter(Phase phase, int ms);
    void advance();

    QTimer* timer_;
    Phase phase_ = Phase::idle;
    QString current_;
    QStringList pending_;
};
