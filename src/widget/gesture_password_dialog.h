#pragma once

#include "logic/gesture_password_logic.h"

#include <QWidget>

#include <functional>

class OverlayHost;

// The 3 x 3 pattern input, 400 x 400: points reached by one drag are joined by lines; on release
// the pattern is handed over (when it reached a point) and the drawing is cleared.
class GesturePatternPad : public QWidget {
    Q_OBJECT
public:
    explicit GesturePatternPad(QWidget* parent = nullptr);

    const GesturePatternTracker& tracker() const { return tracker_; }
    QSize sizeHint() const override { return {400, 400}; }

Q_SIGNALS:
    void patternFinished(const QList<int>& pattern);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GesturePatternTracker tracker_;
};

// The app-lock pattern dialog. Verify mode checks the stored pattern (five wrong ones end the
// program); set mode takes a new pattern twice and stores it. It covers the window with an opaque
// mask in the page colour that neither a click nor Esc removes.
struct GesturePasswordDialog {
    bool isVerify = true;
    std::function<void()> onVerified;
    std::function<void()> onSet;
    // Verify mode's "忘记密码?": the SMS verification that removes the lock, opened on top.
    std::function<void()> onForgotPassword;
    // Verify mode, after the fifth wrong pattern: what ends the program.
    std::function<void()> onTooManyWrong;

    quint64 show(OverlayHost& host) const;
};

class GesturePasswordDialogContent : public QWidget {
    Q_OBJECT
public:
    GesturePasswordDialogContent(const GesturePasswordDialog& params, QWidget* parent = nullptr);

    GesturePasswordLogic* logic() const { return logic_; }
    GesturePatternPad* pad() const { return pad_; }
    QWidget* forgotLink() const { return forgot_; }
    QWidget* closeCross() const { return cross_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GesturePasswordLogic* logic_ = nullptr;
    GesturePatternPad* pad_ = nullptr;
    QWidget* forgot_ = nullptr;
    QWidget* cross_ = nullptr;
};
