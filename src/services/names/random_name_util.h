#pragma once

#include "entity/random_name_entity.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// Fills the random-name table from the CSV that ships with the program. Start-up runs initData
// without waiting, so the window comes up while the table fills.
class RandomNameUtil {
public:
    // A table with more rows than this counts as filled; the asset holds more, so a complete
    // fill is never repeated.
    static constexpr qint64 filledRowCount = 30000;

    // Where the rows come from: the compiled-in asset; tests point it at their own file.
    static inline QString assetPath = QStringLiteral(":/assets/other/random_name.csv");

    // Refills the table when it holds filledRowCount rows or fewer: clears it (committed on its
    // own), then inserts every row of the asset in one transaction. A failure to read the asset
    // or of the transaction is raised; the table is then empty and the next start tries again.
    static QCoro::Task<> initData();

    // The records of a CSV text: "\r\n" read as "\n", the header line dropped, then every line of
    // exactly five comma-separated fields (type, location, category, condition, content), each
    // trimmed; any other line is skipped.
    static QList<RandomNameEntity> parseCsv(const QString& text);
};
