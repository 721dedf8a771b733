/*
 * Keeps one token in the keyring or the settings store, with keyringOn deciding on each call
 * whether the keyring is tried. read(), write() and remove() build a keychain job and hand it to
 * runJob(), which turns keyringOn off when the keyring proves unavailable, so later calls go
 * straight to the settings. A successful keyring read or write also deletes the settings copy.
 */
#include "account/token_store.h"

#include "base/log_util.h"
#include "settings/hive_util.h"

#include <QPointer>
#include <chrono>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {
// Off until the first job shows a keyring that answers; QUILL_NO_KEYRING=1 keeps it off.
bool keyringOn = qEnvironmentVariable("QUILL_NO_KEYRING") != QLatin1String("1");
constexpr int keyringTimeoutMs = 5000;

// notFound is an answer from a working keyring without the entry and leaves keyringOn set;
// unavailable clears it.
enum class KeyringOutcome { ok, notFound, unavailable };

// Runs a keyring job to its end (or its time-out) and says how it went.
QCoro::Task<KeyringOutcome> runJob(QKeychain::Job* job) {
    QPointer<QKeychain::Job> guard(job);
    // The job must outlive its finished signal, because its error and text are read afterwards;
    // this function schedules the deletion itself.
    job->setAutoDelete(false);
    // Without a secure backend the job then reports an error instead of storing plain text by its
    // own means, and the settings store takes over.
    job->setInsecureFallback(false);
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    // A job that finished inside start() has already sent its signal; waiting for it now would
    // last the full five seconds.
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(keyringTimeoutMs));
    KeyringOutcome outcome = KeyringOutcome::unavailable;
    if (finished && guard) {
        if (job->error() == QKeychain::NoError)
            outcome = KeyringOutcome::ok;
        else if (job->error() == QKeychain::EntryNotFound)
            outcome = KeyringOutcome::notFound;
        else
            LogUtil::i(QStringLiteral("keyring unavailable (%1); the token stays in the settings store")
                           .arg(job->errorString()));
    }
    if (!finished)
        LogUtil::i(QStringLiteral("keyring did not answer; the token stays in the settings store"));
    if (outcome == KeyringOutcome::unavailable)
        keyringOn = false;
    if (guard) {
        guard->disconnect(); // a late answer must not reach this finished frame
        // Deletion waits for the event loop, so read() can still take the text from the job when
        // it resumes.
        guard->deleteLater();
    }
    co_return outcome;
}
} // namespace

void TokenStore::setKeyringEnabled(bool enabled) {
    keyringOn = enabled;
}

bool TokenStore::keyringEnabled() {
    return keyringOn;
}

QCoro::Task<QString> TokenStore::read() {
    if (keyringOn) {
        auto* job = new QKeychain::ReadPasswordJob(keyringService);
        job->setKey(keyringKey);
        QPointer<QKeychain::ReadPasswordJob> guard(job);
        const KeyringOutcome outcome = co_await runJob(job);
        // An entry that is not found falls through to the settings store, where a run without
        // keyring may have left the token.
        if (outcome == KeyringOutcome::ok && guard) {
            const QString token = guard->textData();
            // A token left in the settings store by a run without keyring is no longer needed.
            if (HiveUtil::containsKey(settingsKey))
                HiveUtil::remove(settingsKey);
            co_return token;
        }
    }
    co_return HiveUtil::getString(settingsKey);
}

QCoro::Task<void> TokenStore::write(const QString& token) {
    if (keyringOn) {
        auto* job = new QKeychain::WritePasswordJob(keyringService);
        job->setKey(keyringKey);
        job->setTextData(token);
        if (co_await runJob(job) == KeyringOutcome::ok) {
            // The settings copy goes only after the keyring has accepted the token, so a failed
            // write falls through and stores it there.
            if (HiveUtil::containsKey(settingsKey))
                HiveUtil::remove(settingsKey);
            co_return;
        }
    }
    HiveUtil::setString(settingsKey, token);
}

QCoro::Task<void> TokenStore::remove() {
    if (keyringOn) {
        auto* job = new QKeychain::DeletePasswordJob(keyringService);
        job->setKey(keyringKey);
        co_await runJob(job);
    }
    // Runs whatever the keyring answered, as read() would otherwise fall back to this copy.
    HiveUtil::remove(settingsKey);
}
