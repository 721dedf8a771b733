#pragma once

#include "entity/book_entity.h"

#include <QByteArray>

#include <functional>
#include <optional>

class OverlayHost;

// Creates a book (no `book`) in `groupId`, or edits a book's name, author, introduction and cover.
// The callback gets the saved record after the dialog has closed.
struct EditBookDialog {
    // The crop step of a picked cover: calls back with the cropped bytes or not at all.
    using Cropper = std::function<void(QByteArray bytes, double ratio, std::function<void(QByteArray)> done)>;

    std::optional<BookEntity> book;
    QString groupId;
    std::function<void(const BookEntity&)> callback;
    // Without one the crop dialog opens at the cover's ratio.
    Cropper cropper;

    quint64 show(OverlayHost& host) const;

    static constexpr int maxWidth = 520;
    static constexpr double coverRatio = 0.74;
};
