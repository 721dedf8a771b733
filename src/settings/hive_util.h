#pragma once

#include "settings/hive_box.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The settings store: every setting of the program is one typed value under a text key, kept in
// the store "settings" in <appSupport>/hive. Reads are in-memory lookups; every set or remove
// appends one frame to the file before it returns, in call order, on the UI thread.
//
// A getter returns its default ("", 0, false, 0.0, an empty list) when the key is absent, when
// the store is not open, and when the key holds a value of another type (that case is logged:
// a setting of the wrong type must never keep the program from starting).
//
// A setter returns false when the value could not be written; the value in memory is then the
// old one, and the reason is logged and kept in lastError().
class HiveUtil {
public:
    // Opens the store in its folder under the application-support root. A second process that
    // finds the store locked gets alreadyInUse and the store stays closed.
    static HiveBox::OpenStatus init();
    // Opens the store in another folder (tests, benchmarks); closes the open one first.
    static HiveBox::OpenStatus initAt(const QString& folder);
    // Closes the store and releases its lock.
    static void close();
    static bool isOpen();
    static QString lastError();
    // The open store, or null; lets tests reach the write seam.
    static HiveBox* box();

    static QString getString(const QString& key);
    static qint64 getInt(const QString& key);
    static bool getBool(const QString& key);
    static double getDouble(const QString& key);
    static QStringList getStringList(const QString& key);
    static QList<qint64> getIntList(const QString& key);

    static bool setBool(const QString& key, bool value);
    static bool setString(const QString& key, const QString& value);
    static bool setStringList(const QString& key, const QStringList& value);
    static bool setInt(const QString& key, qint64 value);
    static bool setDouble(const QString& key, double value);
    static bool setIntList(const QString& key, const QList<qint64>& value);

    // Deletes the key; writes nothing when it is absent.
    static bool remove(const QString& key);
    static bool containsKey(const QString& key);

    // Keys whose replaced or removed values are compacted out of the file at once: the login
    // token (kept here while no keyring answers), the signed-in user's record (mobile number, id),
    // which a logout drops with the token, and the app lock's pattern hash.
    static inline const QStringList secretKeys = {QStringLiteral("token"), QStringLiteral("user"),
                                                  QStringLiteral("gesturePassword")};

private:
    static const HiveValue* lookup(const QString& key, HiveType expected);
    static bool store(const QString& key, const HiveValue& value);

    static inline std::unique_ptr<HiveBox> _box;
    static inline QString lastError_;
};
