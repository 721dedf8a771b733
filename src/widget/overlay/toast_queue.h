#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

// One toast at a time: a toast asked for while another shows waits, and each next toast starts a
// gap after the previous one has gone. The view follows the signals; the timings are read from
// OverlaySettings when each phase starts.
//
// The queue is bounded. A toast the author's own action caused goes ahead of every waiting one the
// server sent, so a flood of packets never delays the answer to a click. A text already waiting is
// not queued again. At most a few of the server's toasts wait (the newest are dropped), and the
// same text from the server is toasted at most once every serverRepeatMs.
class ToastQueue : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, fadingIn, shown, fadingOut, gap };
    enum class Origin { author, server };

    static constexpr qsizetype maxPending = 8;
    static constexpr qsizetype maxPendingFromServer = 3;
    static constexpr qint64 serverRepeatMs = 10'000;

    explicit ToastQueue(QObject* parent = nullptr);

    void enqueue(const QString& msg, Origin origin = Origin::author);
    Phase phase() const { return phase_; }
    QString current() const { return current_; }
    QStringList pending() const;

Q_SIGNALS:
    // The view fades the toast in over `fadeMs`.
    void toastStarted(const QString& msg, int fadeMs);
    // The view fades it out over `fadeMs`.
    void toastLeaving(const QString& msg, int fadeMs);
    // Gone from the screen.
    void toastFinished(const QString& msg);

private:
    struct Waiting {
        QString text;
        Origin origin;
    };

    bool admitFromServer(const QString& msg);
    void startNext();
    void enter(Phase phase, int ms);
    void advance();

    QTimer* timer_;
    Phase phase_ = Phase::idle;
    QString current_;
    QList<Waiting> pending_;
    // The server's texts let through lately, with when (monotonic).
    QHash<QString, qint64> fromServer_;
};
