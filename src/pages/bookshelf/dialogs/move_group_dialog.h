#pragma once

#include <QString>

#include <functional>

class OverlayHost;

// The choice of the root shelf ("码字台") or a group as the target of a move; a group can be
// created inline. "确定" closes the dialog and then reports "" or the group's id; the caller moves.
struct MoveGroupDialog {
    std::function<void()> afterCreate; // optional: run after a group was created here
    std::function<void(const QString& groupId)> callback;

    quint64 show(OverlayHost& host) const;
};
