/*
 * Stores a gesture pattern as a salted PBKDF2 record in one text setting and checks drawn patterns
 * against it. Setting a lock validates the pattern, draws a salt and encodes the record on a
 * worker thread; matching parses the record and derives again with the salt and iteration count
 * found in it. Each record therefore carries what is needed to check it, and a changed work factor
 * affects only locks set later. The dollar sign separates the parts, so an owner containing one is
 * refused.
 */
#include "account/app_lock.h"

#include "base/log_util.h"
#include "settings/hive_util.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {
const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
// Bounds the count read from a record, so a damaged number cannot keep a worker deriving almost
// without end.
constexpr int maxIterations = 10'000'000;

int& iterationSetting() {
    static int iterations = AppLock::defaultIterations;
    return iterations;
}

// One digit per point in drawing order: 0, 4, 8 becomes "048". With points from 0 to 8 no
// separator is needed; validPattern() must have passed first, as nothing is checked here.
QByteArray patternBytes(const AppLock::Pattern& pattern) {
    QByteArray bytes;
    for (int point : pattern)
        bytes.append(static_cast<char>('0' + point));
    return bytes;
}

QByteArray derive(const AppLock::Pattern& pattern, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, patternBytes(pattern), salt,
                                              iterations, hashBytes);
}

// The parts of a stored record: scheme$iterations$salt$hash$owner (base64 salt and hash).
struct Record {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
    QString owner;
};

std::optional<Record> parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('$'));
    // A record without an owner ends in the separator and still splits into five parts, the last
    // one empty.
    if (parts.size() != 5 || parts[0] != scheme)
        return std::nullopt;
    bool ok = false;
    Record record;
    record.iterations = parts[1].toInt(&ok);
    if (!ok || record.iterations < 1 || record.iterations > maxIterations)
        return std::nullopt;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The hash must be exactly 32 bytes, the length derive() returns, or no pattern could ever
    // match. Salts from 8 bytes are accepted, though set() writes 16.
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != hashBytes)
        return std::nullopt;
    record.salt = salt.decoded;
    record.hash = hash.decoded;
    record.owner = parts[4];
    return record;
}

bool validPattern(const AppLock::Pattern& pattern) {
    if (pattern.isEmpty() || pattern.size() > 9)
        return false;
    for (int point : pattern)
        if (point < 0 || point > 8)
            return false;
    return true;
}

// Compares every byte whatever the first difference, so the time taken says nothing.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes: '0' against '1' leaves 1 in it, and no later byte
    // can clear that.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

bool AppLock::isSet() {
    // Looks only for text, without parsing it, so an unreadable record still counts as a lock.
    return !HiveUtil::getString(key).isEmpty();
}

QString AppLock::ownerMobile() {
    const auto record = parse(HiveUtil::getString(key));
    // Empty for a missing or unreadable record too, so this alone does not tell whether a lock is
    // set.
    return record ? record->owner : QString();
}

QString AppLock::encode(const Pattern& pattern, const QByteArray& salt, int iterations,
                        const QString& owner) {
    const QByteArray hash = derive(pattern, salt, iterations);
    return QStringList{scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64()), owner}
        .join(QLatin1Char('$'));
}

QCoro::Task<bool> AppLock::matches(Pattern pattern) {
    const QString stored = HiveUtil::getString(key);
    // A malformed pattern is refused before the costly derivation.
    if (stored.isEmpty() || !validPattern(pattern))
        co_return false;
    const auto record = parse(stored);
    if (!record) {
        LogUtil::w(QStringLiteral("the app lock record is unreadable; only the SMS removal lifts it"));
        co_return false;
    }
    const Record copy = *record;
    // The worker gets its own copies of pattern and record, so it depends on nothing in the
    // suspended coroutine.
    auto future = QtConcurrent::run([pattern, copy] { return derive(pattern, copy.salt, copy.iterations); });
    const QByteArray hash = co_await future;
    co_return sameBytes(hash, copy.hash);
}

QCoro::Task<bool> AppLock::set(Pattern pattern, QString ownerMobile) {
    // A dollar sign in the number would give the record a sixth part, and parse() would then
    // refuse it.
    if (!validPattern(pattern) || ownerMobile.contains(QLatin1Char('$')))
        co_return false;
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // Fills the uninitialised 16 bytes as four 32-bit words; saltBytes must stay a multiple of 4,
    // or the last bytes would be left unset.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), saltBytes / 4);
    // Read before the worker starts and passed by value, so the shared setting is not touched from
    // another thread.
    const int iterations = iterationSetting();
    auto future = QtConcurrent::run(
        [pattern, salt, iterations, ownerMobile] { return encode(pattern, salt, iterations, ownerMobile); });
    const QString record = co_await future;
    co_return HiveUtil::setString(key, record);
}

bool AppLock::rebind(const QString& ownerMobile) {
    const auto record = parse(HiveUtil::getString(key));
    if (!record || ownerMobile.contains(QLatin1Char('$')))
        return false;
    // Salt, hash and iteration count are carried over together, since the pattern is not known
    // here and the hash is valid only with those two.
    return HiveUtil::setString(key, QStringList{scheme, QString::number(record->iterations),
                                                QString::fromLatin1(record->salt.toBase64()),
                                                QString::fromLatin1(record->hash.toBase64()), ownerMobile}
                                        .join(QLatin1Char('$')));
}

bool AppLock::clear() {
    // Writes the empty text that isSet() reads as no lock; the result tells whether the store took
    // it.
    return HiveUtil::setString(key, QString());
}

void AppLock::setIterations(int iterations) {
    // Zero and negative counts fall back to the default. Existing records keep the count they were
    // written with.
    iterationSetting() = iterations > 0 ? iterations : defaultIterations;
}
