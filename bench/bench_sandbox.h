#pragma once

#include "support/await_task.h"

#include <QString>

// Benchmarks that write files (databases, backups, settings) do it under one temporary folder
// that stands in for the home, data and documents folders, never in the user's own.
namespace bench {
// The folder, created and installed on the first call; removed when the process ends.
QString sandbox();

using quill_test::awaitTask;
} // namespace bench
