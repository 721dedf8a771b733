#pragma once

#include <QtGlobal>

#include <memory>

class OverlayHost;

class ShelfPresenter;

// Where the cloud sync stands: the last sync number, the account's storage and fragments, and the
// unsynced rows by kind; with a sync button and the clean-up of the server's fragment data. Its
// sync button's conflict list opens through `presenter`.
struct DataSyncDialog {
    std::shared_ptr<ShelfPresenter> presenter;
    static constexpr int maxWidth = 400;
    quint64 show(OverlayHost& host) const;
};
