#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The application's name and version, set once at start-up from the build's package information.
// Reading a field before init, or calling init twice, is a programming error (std::logic_error).
class PackageUtil {
public:
    static PackageUtil& instance();

    QCoro::Task<> init();
    // The same from given values (tests).
    void initWith(const QString& appName, const QString& packageName, const QString& version,
                  const QString& buildNumber);
    bool isInitialized() const { return appName_.has_value(); }
    // Forgets the values (tests).
    void reset();

    QString appName() const;
    QString packageName() const;
    QString version() const;
    QString buildNumber() const;

private:
    std::optional<QString> appName_, packageName_, version_, buildNumber_;
};
