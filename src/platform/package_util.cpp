/*
 * Holds the application's name, package name, version and build number for the whole program. The
 * build's constants are stored once through init(), and the getters share one check that throws
 * while a field is unset. The four fields are set and cleared together, which lets isInitialized()
 * test just the name.
 */
#include "platform/package_util.h"

#include "platform/package_info.h"

#include <stdexcept>

namespace {
QString read(const std::optional<QString>& field, const char* name) {
    // Tests for presence, not content: an empty string that was set is returned normally.
    if (!field)
        throw std::logic_error(std::string("PackageUtil.") + name + " read before init");
    return *field;
}
} // namespace

PackageUtil& PackageUtil::instance() {
    static PackageUtil util;
    return util;
}

QCoro::Task<> PackageUtil::init() {
    initWith(QString::fromUtf8(QUILL_APP_NAME), QStringLiteral(QUILL_PACKAGE_NAME),
             QStringLiteral(QUILL_VERSION), QStringLiteral(QUILL_BUILD_NUMBER));
    co_return;
}

void PackageUtil::initWith(const QString& appName, const QString& packageName, const QString& version,
                           const QString& buildNumber) {
    // Checked before the first assignment, so a refused second call leaves the stored values
    // unchanged.
    if (isInitialized())
        throw std::logic_error("PackageUtil.init called twice");
    appName_ = appName;
    packageName_ = packageName;
    version_ = version;
    buildNumber_ = buildNumber;
}

void PackageUtil::reset() {
    appName_.reset();
    packageName_.reset();
    version_.reset();
    buildNumber_.reset();
}

QString PackageUtil::appName() const {
    return read(appName_, "appName");
}

QString PackageUtil::packageName() const {
    return read(packageName_, "packageName");
}

QString PackageUtil::version() const {
    return read(version_, "version");
}

QString PackageUtil::buildNumber() const {
    return read(buildNumber_, "buildNumber");
}
