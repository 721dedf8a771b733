#pragma once

#include "bench_sandbox.h"
#include "data/local/database.h"
#include "data/local/writer_db.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// The database benchmarks drive the asynchronous mapper calls the way the studio does: from the
// main thread's event loop, through the database worker.
using bench::awaitTask;

// A writing database in a temporary folder, never the user's own files.
struct BenchDatabase {
    QTemporaryDir dir;
    Database db;
    BenchDatabase() { db = awaitTask(WriterDB::openFile(dir.path() + QStringLiteral("/bench.db"))); }
    ~BenchDatabase() {
        // A static one outlives the application, whose exit has closed every connection already.
        if (QCoreApplication::instance())
            awaitTask(db.close());
    }
};
