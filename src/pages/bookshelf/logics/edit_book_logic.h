#pragma once

#include "entity/book_entity.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// What the edit book dialog saves. A new book keeps its texts exactly as typed and is refused
// only for an empty name; an edited book is trimmed and refused for a blank name. A picked cover
// is written only when the book is saved.
class EditBookLogic {
public:
    static constexpr int nameLimit = 40;
    static constexpr int authorLimit = 40;
    static constexpr int introLimit = 230;
    static inline const QString emptyName = QStringLiteral("书籍名称不能为空");
    static inline const QString coverFolder = QStringLiteral("quill_images");

    // `book` absent: create in `groupId` ("" = the root shelf).
    EditBookLogic(std::optional<BookEntity> book, QString groupId);

    bool isCreate() const { return !book_; }
    const std::optional<BookEntity>& book() const { return book_; }
    void setPickedCover(QByteArray bytes) { pickedCover_ = std::move(bytes); }
    const std::optional<QByteArray>& pickedCover() const { return pickedCover_; }

    struct Result {
        std::optional<BookEntity> book; // the saved record
        QString error;                  // the toast when nothing was saved
    };
    QCoro::Task<Result> save(QString name, QString author, QString intro);

    // Trims white space as the text rules define it (Unicode White_Space and U+FEFF).
    static QString trimmed(const QString& text);
    // "cover_<epoch ms>.jpg".
    static QString coverFileName();

private:
    std::optional<BookEntity> book_;
    QString groupId_;
    std::optional<QByteArray> pickedCover_;
};
