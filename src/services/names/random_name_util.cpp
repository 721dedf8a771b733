#include "services/names/random_name_util.h"

#include "base/log_util.h"
#include "base/time_util.h"
#include "services/names/db_random_name.h"
#include "services/names/name_db.h"

#include <QFile>

#include <memory>
#include <stdexcept>

QList<RandomNameEntity> RandomNameUtil::parseCsv(const QString& text) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalised.split(QLatin1Char('\n'));

    QList<RandomNameEntity> records;
    records.reserve(lines.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        if (fields.size() != 5)
            continue;
        RandomNameEntity record;
        record.type = fields[0].trimmed();
        record.location = fields[1].trimmed();
        record.category = fields[2].trimmed();
        record.condition = fields[3].trimmed();
        record.content = fields[4].trimmed();
        records.append(std::move(record));
    }
    return records;
}

QCoro::Task<> RandomNameUtil::initData() {
    // Tasks are named before they are awaited: g++ 12 destroys temporaries of an awaited
    // expression twice.
    auto counting = DBRandomName::getTotalRow();
    const qint64 totalRow = co_await std::move(counting);
    if (totalRow > filledRowCount)
        co_return;
    LogUtil::d(QStringLiteral("totalRow=%1").arg(totalRow));

    auto clearing = DBRandomName::clearAllData();
    co_await std::move(clearing);

    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(assetPath, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();

    const qint64 start = TimeUtil::currentMilliseconds();
    // The whole fill is one job on the worker: every insert commits together, and no insert is
    // ever in flight outside it, so there is nothing to hand over in batches. The rows are parsed
    // there too and dropped when the job ends: nothing of them outlives the fill. The page cache
    // the inserts filled goes back as well; the table is read a few rows at a time.
    const auto parsed = std::make_shared<qsizetype>(0);
    auto filling = NameDB::transaction([bytes, parsed](SqlExecutor& txn) {
        const QList<RandomNameEntity> records = parseCsv(QString::fromUtf8(bytes));
        *parsed = records.size();
        DBRandomName::createRandomList(records, txn);
    });
    co_await std::move(filling);
    LogUtil::d(QStringLiteral("随机名字原始数据条数: %1").arg(*parsed));
    auto shrinking = NameDB::run([](SqlExecutor& ex) { ex.exec(QStringLiteral("PRAGMA shrink_memory")); });
    co_await std::move(shrinking);
    const double seconds = double(TimeUtil::currentMilliseconds() - start) / 1000.0;
    LogUtil::d(QStringLiteral("插入原始数据完成，耗时:%1秒").arg(seconds, 0, 'f', 4));
}
