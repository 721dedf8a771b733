#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

// What one SMS code button shows: its text, whether it takes clicks, and the countdown that
// follows a sent code. The button widget owns it; owners reach it through a controller.
class GetCodeButtonState : public QObject {
    Q_OBJECT
public:
    explicit GetCodeButtonState(QObject* parent = nullptr);

    QString text() const { return text_; }
    bool isClickable() const { return clickable_; }
    bool isCounting() const;

    // Stores the flag without a rebuild: the button shows it the next time it is rebuilt.
    void setClickable(bool clickable) { clickable_ = clickable; }
    // "还剩60秒", not clickable, and a fresh 1-second countdown (a running one starts over).
    void startTimer();
    // One second of the countdown; the timer calls it and tests drive it.
    void tick();

    static inline const QString idleText = QStringLiteral("获取验证码");
    static constexpr int countdownSeconds = 60;

Q_SIGNALS:
    // The button rebuilds.
    void changed();

private:
    QTimer* timer_;
    int ticks_ = 0;
    QString text_ = idleText;
    bool clickable_ = true;
};

// The owner's handle to a code button. It follows the button that attached itself last; before
// that, and once that button is gone, every call does nothing.
class GetCodeButtonController {
public:
    void attach(GetCodeButtonState* state) { state_ = state; }
    GetCodeButtonState* state() const { return state_; }

    void setClickable(bool clickable);
    void startTimer();

private:
    QPointer<GetCodeButtonState> state_;
};
