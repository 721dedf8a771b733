#pragma once

#include <QString>

#include <functional>

class OverlayHost;

// The choice of a book's top level ("书籍目录") or one of its volumes as the target of a move or an
// import; a volume can be created inline and is then selected. "确定" closes the dialog and then
// reports "" or the volume's id; the caller moves or imports.
struct MoveVolumeDialog {
    QString bookId;
    std::function<void(const QString& volumeId)> callback;
    std::function<void()> onCreated; // optional: run after a volume was created here

    MoveVolumeDialog() = default;
    MoveVolumeDialog(QString bookId, std::function<void(const QString& volumeId)> callback,
                     std::function<void()> onCreated = {})
        : bookId(std::move(bookId))
        , callback(std::move(callback))
        , onCreated(std::move(onCreated)) {}

    quint64 show(OverlayHost& host) const;
};
