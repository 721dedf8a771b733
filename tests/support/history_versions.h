#pragma once

#include "data/local/tb_base.h"
#include "support/await_task.h"

#include <QTest>

namespace quill_test {

// `count` history versions of a chapter, one minute apart from `firstMs`, titled "第一章" with the
// contents "版本0" (oldest) ... "版本<count-1>" (newest); written in one transaction with these
// times.
inline void seedHistoryVersions(const QString& chapterId, int count, qint64 firstMs) {
    QVERIFY(awaitTask(TBBase::runTransaction([=](SqlExecutor& ex) {
        for (int i = 0; i < count; ++i) {
            const qint64 at = firstMs + qint64(i) * 60'000;
            const QString content = QStringLiteral("版本") + QString::number(i);
            TBBase::rawInsert(ex,
                              QStringLiteral("INSERT INTO book_chapter_history(chapterId, title, content, "
                                             "wordCount, createdAt, updatedAt) VALUES(?, ?, ?, ?, ?, ?)"),
                              {chapterId, QStringLiteral("第一章"), content, content.size(), at, at});
        }
    })));
}

} // namespace quill_test
