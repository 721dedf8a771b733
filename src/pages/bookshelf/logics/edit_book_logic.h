#pragma once

#include "entity/book_entity.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What the edit book dialog saves. A new book keeps its texts exactly as typed and is refused
// only for an empty name; an edited book is trimmed and refused for a blank name, and only its
// name, author, introduction and a picked cover are written, onto the row as it is stored. A picked cover
// is written only when the book is saved. The dialog holds it by a shared pointer, so that a save
// in flight ends after the dialog has gone.
class EditBookLogic : public std::enable_shared_from_this<EditBookLogic> {
public:
    static constexpr int nameLimit = 40;
    static constexpr int authorLimit = 40;
    static constexpr int introLimit = 230;
    static inline const QString emptyName = QStringLiteral("书籍名称不能为空");
    // The book's row is gone (removed by a sync from another device) while the dialog was open.
    static inline const QString missingBook = QStringLiteral("书籍不存在，或被其他设备删除");
    static inline const QString coverFolder = QStringLiteral("quill_images");
    // The cover as the dialog shows it.
    static constexpr QSize coverBox{151, 201};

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
    // The dialog's "确定": saves unless a save is running, toasts the error when nothing was saved
    // and hands the saved record to `saved`. The busy flag ends on every path.
    void submit(QString name, QString author, QString intro, std::function<void(const BookEntity&)> saved);
    bool isSaving() const { return saving_; }

    // Asks the file picker for a PNG or JPEG image and reads it off the UI thread; `read` gets the
    // bytes while `context` lives. Nothing happens when there is no picker or the user cancels; a
    // file that cannot be read or decoded, or a picture past the image pixel cap, gives the toast
    // "图片读取失败".
    static void pickImage(QObject* context, std::function<void(QByteArray bytes)> read);
    static inline const QString unreadableImage = QStringLiteral("图片读取失败");

    // Trims white space as the text rules define it (Unicode White_Space and U+FEFF).
    static QString trimmed(const QString& text);
    // "cover_<epoch ms>.jpg".
    static QString coverFileName();

private:
    std::optional<BookEntity> book_;
    QString groupId_;
    std::optional<QByteArray> pickedCover_;
    bool saving_ = false;
};
