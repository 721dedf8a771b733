#pragma once

#include <QtGlobal>

class QWidget;

// The user menu under the avatar: id, nickname and points, the points centre, the profile, the
// account management and the logout. Each row reads the session's user record when shown.
struct UserInfoDialog {
    QWidget* target = nullptr;
    quint64 show() const;
};
