#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// One studio per user and settings folder. The running studio listens on a local socket; a
// second start asks it to bring its window to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's name: the same for every start that shares the settings folder, private to
    // the user.
    static QString serverName();
    // In the running studio: listens and calls `onActivate` for each later start. A socket left
    // behind by a crashed studio is replaced (the settings lock says no other one runs).
    bool listen(std::function<void()> onActivate);
    // In a second start: asks the running studio to show itself; false when none answered.
    static bool activateRunning(int timeoutMs = 1000);

private:
    QLocalServer* server_;
    std::function<void()> onActivate_;
};
