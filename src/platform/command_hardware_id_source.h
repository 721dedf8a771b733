#pragma once

#include "platform/hardware_id_source.h"

#include <QStringList>

// Runs a system query that prints the hardware UUID under a header line, as Windows'
// "wmic csproduct get UUID" does, and takes the id from its output.
class CommandHardwareIdSource : public HardwareIdSource {
public:
    CommandHardwareIdSource(QString program, QStringList arguments, int timeoutMs = 10000);

    QCoro::Task<QString> readHardwareId() override;

    // The first line that is not empty once every whitespace character and every "UUID" or
    // "uuid" is removed from it; empty when no line qualifies or the output is not UTF-8.
    static QString parseOutput(const QByteArray& output);

private:
    QString program_;
    QStringList arguments_;
    int timeoutMs_;
};
