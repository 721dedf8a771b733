// Writes one large transaction into a writing database and waits to be killed, so that a test can
// check what a killed process leaves behind. Usage: db_transaction_child <file> commit|endless
#include "data/local/tb_base.h"
#include "data/local/writer_db.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString path = args.at(1);
    const bool commit = args.at(2) == QStringLiteral("commit");

    const Database db = quill_test::awaitTask(WriterDB::openFile(path));
    quill_test::awaitTask(
        TBBase(db).rawInsert(QStringLiteral("INSERT INTO book(id, name) VALUES('before', 'kept')")));

    const QString text(2000, QChar(0x5b57));
    const bool ok = quill_test::awaitTask(TBBase::runTransaction(db, [&](SqlExecutor& txn) {
        for (int i = 0; !commit || i < 3000; ++i) {
            TBBase::rawInsert(txn,
                              QStringLiteral("INSERT INTO book_chapter(id, bookId, title, content) "
                                             "VALUES(?, 'b', ?, ?)"),
                              {QStringLiteral("c%1").arg(i), QString::number(i), text});
            if (!commit && i == 3000) {
                // Well past the page cache: uncommitted pages are in the file by now.
                std::printf("inside\n");
                std::fflush(stdout);
            }
        }
    }));
    std::printf(ok ? "committed\n" : "failed\n");
    std::fflush(stdout);
    for (;;)
        QThread::msleep(50);
}
