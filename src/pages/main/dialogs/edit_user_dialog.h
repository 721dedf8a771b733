#pragma once

#include <QByteArray>

#include <functional>

class OverlayHost;

// "个人资料": the avatar, id, nickname, gender, birthday and region of the signed-in user; each
// change but the id is saved on its own.
struct EditUserDialog {
    // The crop step of a picked avatar: calls back with the cropped PNG or not at all. Without
    // one the middle square is cut to a circle.
    using Cropper = std::function<void(QByteArray bytes, std::function<void(QByteArray)> done)>;
    Cropper cropper;

    quint64 show(OverlayHost& host) const;

    // The middle square of the image cut to a circle, as PNG; empty when the bytes are no image.
    static QByteArray circleCrop(const QByteArray& bytes);
};
