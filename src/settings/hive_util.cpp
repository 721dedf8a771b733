/*
 * Keeps one settings box in static state and gives typed access to it. Opening puts a box there,
 * closing drops it, and a new open replaces the old one. Getters share lookup(), which checks the
 * box and the stored type; setters share store(), which wraps the value and reports failures.
 * Calls made while no box is held therefore end in a default or false.
 */
#include "settings/hive_util.h"

#include "base/file_util.h"
#include "base/log_util.h"

namespace {
const QString boxName = QStringLiteral("settings");
}

HiveBox::OpenStatus HiveUtil::init() {
    const FileUtil::Result folder = FileUtil::getAbsolutePathFromSandBox(QStringLiteral("hive"));
    if (!folder.ok()) {
        // Failing here leaves a store that is already open untouched, since only initAt() closes
        // it.
        lastError_ = folder.error;
        LogUtil::e(lastError_);
        return HiveBox::OpenStatus::failed;
    }
    return initAt(folder.path);
}

HiveBox::OpenStatus HiveUtil::initAt(const QString& folder) {
    // The old box goes first, so a failed open leaves no store at all rather than the previous
    // one.
    close();
    auto box = std::make_unique<HiveBox>(folder, boxName);
    box->setSecretKeys(secretKeys);
    QString error;
    const auto status = box->open(&error);
    if (status != HiveBox::OpenStatus::opened) {
        lastError_ = error;
        LogUtil::e(error);
        return status;
    }
    // Only an opened box gets here; after a failure the local pointer destroys it on return.
    _box = std::move(box);
    LogUtil::d(QStringLiteral("Hive初始化"));
    return status;
}

void HiveUtil::close() {
    _box.reset();
}

bool HiveUtil::isOpen() {
    return _box && _box->isOpen();
}

QString HiveUtil::lastError() {
    // Successful calls do not clear this text, so it is meaningful only right after a failure.
    // Reads log their problems but leave it alone.
    return lastError_;
}

HiveBox* HiveUtil::box() {
    return _box.get();
}

const HiveValue* HiveUtil::lookup(const QString& key, HiveType expected) {
    if (!isOpen()) {
        LogUtil::e(QStringLiteral("Settings read before the store was opened: ") + key);
        return nullptr;
    }
    const HiveValue* value = _box->get(key);
    // A stored Null counts as absent, without a warning.
    if (!value || value->type == HiveType::Null)
        return nullptr;
    // The match is exact, with no conversion: a key holding Int 3 read through getDouble() gives
    // 0.0. It also lets the getters call std::get without a further check.
    if (value->type != expected) {
        LogUtil::w(QStringLiteral("Setting \"%1\" holds %2, read as %3; the default is used")
                       .arg(key, HiveValue::typeName(value->type), HiveValue::typeName(expected)));
        return nullptr;
    }
    return value;
}

QString HiveUtil::getString(const QString& key) {
    const HiveValue* v = lookup(key, HiveType::Text);
    return v ? std::get<QString>(v->data) : QString();
}

qint64 HiveUtil::getInt(const QString& key) {
    const HiveValue* v = lookup(key, HiveType::Int);
    return v ? std::get<qint64>(v->data) : 0;
}

bool HiveUtil::getBool(const QString& key) {
    const HiveValue* v = lookup(key, HiveType::Bool);
    return v ? std::get<bool>(v->data) : false;
}

double HiveUtil::getDouble(const QString& key) {
    const HiveValue* v = lookup(key, HiveType::Double);
    return v ? std::get<double>(v->data) : 0.0;
}

QStringList HiveUtil::getStringList(const QString& key) {
    const HiveValue* v = lookup(key, HiveType::TextList);
    return v ? std::get<QStringList>(v->data) : QStringList();
}

QList<qint64> HiveUtil::getIntList(const QString& key) {
    const HiveValue* v = lookup(key, HiveType::IntList);
    return v ? std::get<QList<qint64>>(v->data) : QList<qint64>();
}

bool HiveUtil::store(const QString& key, const HiveValue& value) {
    // Reported as it stands when there is no box, because put() is then not called; otherwise
    // put() receives it to fill in its own reason.
    QString error = QStringLiteral("The settings store is not open.");
    if (_box && _box->put(key, value, &error))
        return true;
    lastError_ = error;
    LogUtil::e(QStringLiteral("Could not store setting \"%1\": %2").arg(key, error));
    return false;
}

bool HiveUtil::setBool(const QString& key, bool value) {
    return store(key, HiveValue::ofBool(value));
}

bool HiveUtil::setString(const QString& key, const QString& value) {
    return store(key, HiveValue::ofText(value));
}

bool HiveUtil::setStringList(const QString& key, const QStringList& value) {
    return store(key, HiveValue::ofTextList(value));
}

bool HiveUtil::setInt(const QString& key, qint64 value) {
    return store(key, HiveValue::ofInt(value));
}

bool HiveUtil::setDouble(const QString& key, double value) {
    return store(key, HiveValue::ofDouble(value));
}

bool HiveUtil::setIntList(const QString& key, const QList<qint64>& value) {
    return store(key, HiveValue::ofIntList(value));
}

bool HiveUtil::remove(const QString& key) {
    QString error = QStringLiteral("The settings store is not open.");
    if (_box && _box->remove(key, &error))
        return true;
    lastError_ = error;
    LogUtil::e(QStringLiteral("Could not remove setting \"%1\": %2").arg(key, error));
    return false;
}

bool HiveUtil::containsKey(const QString& key) {
    // No type is compared, so a true result does not promise that a given getter finds a value.
    return isOpen() && _box->contains(key);
}
