#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Follows one drag over the 3 x 3 pattern pad: which points it reached, in order. A point counts
// when the pointer comes within `hitRadius` of its centre on both axes; a point reached again, and
// the points the drag passes between, add nothing.
class GesturePatternTracker {
public:
    explicit GesturePatternTracker(qreal side = 400)
        : side_(side) {}

    // The centre of point 0..8 (row by row): one sixth, one half and five sixths of the side.
    QPointF center(int point) const;
    // The point whose square of +-hitRadius holds `pos`, if any.
    std::optional<int> hit(QPointF pos) const;

    // A press starts a new drawing.
    void press(QPointF pos);
    void move(QPointF pos);
    // The reached points; the drawing is cleared.
    QList<int> release();

    const QList<int>& points() const { return points_; }
    bool isDragging() const { return dragging_; }
    QPointF pointer() const { return pointer_; }
    qreal side() const { return side_; }

    static constexpr qreal hitRadius = 16;

private:
    qreal side_;
    QList<int> points_;
    QPointF pointer_;
    bool dragging_ = false;
};

// The flow of the gesture password dialog, free of any screen: checking a drawn pattern against
// the stored one (verify) or taking a new one twice (set). Its collaborators are hooks so that
// tests give a fake store, toast and window.
class GesturePasswordLogic : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QCoro::Task<bool>(QList<int>)> matches; // against the stored pattern
        std::function<QCoro::Task<bool>(QList<int>)> store;   // keeps a new pattern
        std::function<void(const QString&)> toast;
        std::function<void()> destroyWindow;
        // Closes the dialog; the dialog then tells its caller (verified or set).
        std::function<void()> finish;
    };

    GesturePasswordLogic(bool isVerify, Hooks hooks, QObject* parent = nullptr);

    // A finished drag; an empty pattern (no point reached) is not handed over. Patterns that
    // arrive while the previous one is still being checked are dropped.
    QCoro::Task<> onPattern(QList<int> pattern);

    bool isVerify() const { return isVerify_; }
    int attemptsLeft() const { return attemptsLeft_; }
    const QList<int>& firstPattern() const { return first_; }
    bool isBusy() const { return busy_; }

    static constexpr int maxAttempts = 5;
    static constexpr int minPoints = 5;
    static inline const QString wrongToast = QStringLiteral("验证失败");
    static inline const QString tooShortToast = QStringLiteral("至少连接5个点");
    static inline const QString againToast = QStringLiteral("请再一次连线");
    static inline const QString mismatchToast = QStringLiteral("两次连线不一致");
    static inline const QString setToast = QStringLiteral("设置成功");
    static inline const QString storeFailedToast = QStringLiteral("保存失败");

private:
    QCoro::Task<> verify(QList<int> pattern);
    QCoro::Task<> set(QList<int> pattern);

    bool isVerify_;
    Hooks hooks_;
    int attemptsLeft_ = maxAttempts;
    QList<int> first_;
    bool busy_ = false;
    bool done_ = false;
};
