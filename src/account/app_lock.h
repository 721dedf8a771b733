#pragma once

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The app lock: a gesture pattern (points 0 to 8, row by row, in the order drawn) asked for when
// the program starts. The pattern is never kept in the clear: the setting "gesturePassword" holds
// a salted PBKDF2 hash of it, and the empty text means that no lock is set. A lock set while
// logged in also records the account's mobile number, and only that number may remove it by SMS.
class AppLock {
public:
    using Pattern = QList<int>;

    static bool isSet();
    // Whether `pattern` is the stored one; false when no lock is set or the record is damaged
    // (a damaged record keeps the lock: only the SMS removal lifts it). Derived on a worker.
    static QCoro::Task<bool> matches(Pattern pattern);
    // Stores a new pattern with a fresh salt, with the owner's mobile number ("" when logged
    // out). False when the settings store refused the write.
    static QCoro::Task<bool> set(Pattern pattern, QString ownerMobile);
    // Moves the lock to another owner's number (the account's number changed); the pattern stays.
    static bool rebind(const QString& ownerMobile);
    // No lock any more.
    static bool clear();
    // The number the lock was set under, "" when it was set while logged out.
    static QString ownerMobile();

    // The stored text of a pattern under a given salt (exposed for tests of the stored form).
    static QString encode(const Pattern& pattern, const QByteArray& salt, int iterations,
                          const QString& owner);

    // Test seam: the work factor of new records; 0 restores the default.
    static void setIterations(int iterations);

    static inline const QString key = QStringLiteral("gesturePassword");
    // Qt's PBKDF2 takes about 0.4 s for this on a desktop core: felt once per drawn pattern (off
    // the UI thread), while a search of the ~10^6 possible patterns costs days.
    static constexpr int defaultIterations = 20'000;
};
