#pragma once

#include <QObject>
#include <QString>

// The base of every screen controller (`...Logic`). The controller registry runs the three steps:
// onInit when the controller is put, onReady after the next frame, onClose when it is removed.
// Views connect to `changed` and update in place; the id says what changed ("" = everything).
class BaseLogic : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void onInit() {}
    virtual void onReady() {}
    virtual void onClose() {}

    bool isReady() const { return ready_; }
    bool isClosed() const { return closed_; }

Q_SIGNALS:
    void changed(const QString& id);

private:
    friend class ControllerRegistry;
    bool ready_ = false;
    bool closed_ = false;
};
