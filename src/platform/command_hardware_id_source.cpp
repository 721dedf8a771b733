#include "platform/command_hardware_id_source.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <qcoro/qcorosignal.h>

#include <algorithm>

CommandHardwareIdSource::CommandHardwareIdSource(QString program, QStringList arguments, int timeoutMs)
    : program_(std::move(program))
    , arguments_(std::move(arguments))
    , timeoutMs_(timeoutMs) {}

QCoro::Task<QString> CommandHardwareIdSource::readHardwareId() {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program_, arguments_, QIODevice::ReadOnly);
    // Waiting for the state to settle covers both ends: a program that cannot be started goes
    // straight back to NotRunning and never reports `started`.
    const QDeadlineTimer deadline(timeoutMs_);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            // A query that hangs must not hold up start-up: the stored id serves instead.
            process.kill();
            process.waitForFinished(1000);
            co_return QString();
        }
        co_await qCoro(&process, &QProcess::stateChanged,
                       std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    }
    if (process.error() == QProcess::FailedToStart)
        co_return QString();
    co_return parseOutput(process.readAllStandardOutput());
}

QString CommandHardwareIdSource::parseOutput(const QByteArray& output) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return {};
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString id = line;
        id.remove(whitespace);
        id.remove(QStringLiteral("UUID"));
        id.remove(QStringLiteral("uuid"));
        if (!id.isEmpty())
            return id;
    }
    return {};
}
