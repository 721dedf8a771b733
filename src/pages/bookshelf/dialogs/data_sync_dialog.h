#pragma once

#include <QtGlobal>

// Where the cloud sync stands: the last sync number, the account's storage and fragments, and the
// unsynced rows by kind; with a sync button and the clean-up of the server's fragment data.
struct DataSyncDialog {
    static constexpr int maxWidth = 400;
    quint64 show() const;
};
