#include "pages/bookshelf/logics/edit_book_logic.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/clock.h"
#include "base/file_util.h"
#include "base/id_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "platform/file_picker.h"
#include "services/book_io/book_marker_format.h"
#include "services/images/local_image_loader.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <stdexcept>

EditBookLogic::EditBookLogic(std::optional<BookEntity> book, QString groupId)
    : book_(std::move(book))
    , groupId_(std::move(groupId)) {}

QString EditBookLogic::trimmed(const QString& text) {
    return BookMarkerFormat::trimmed(text);
}

QString EditBookLogic::coverFileName() {
    return QStringLiteral("cover_%1.jpg").arg(Clock::nowMs());
}

namespace {
// Written off the UI thread; the path under the sandbox.
QCoro::Task<QString> saveCover(QByteArray bytes) {
    QFuture<FileUtil::Result> saving =
        QtConcurrent::run(&FileUtil::saveFileToSandBox, std::move(bytes), EditBookLogic::coverFileName(),
                          EditBookLogic::coverFolder, DirectoryType::applicationSupport);
    const FileUtil::Result saved = co_await saving;
    if (!saved.ok())
        throw std::runtime_error(saved.error.toStdString());
    co_return saved.path;
}
} // namespace

QCoro::Task<EditBookLogic::Result> EditBookLogic::save(QString name, QString author, QString intro) {
    if (!book_) {
        if (name.isEmpty())
            co_return Result{std::nullopt, emptyName};
        BookEntity book;
        book.id = IDUtil::getId();
        book.groupId = groupId_;
        if (pickedCover_) {
            auto saving = saveCover(*pickedCover_);
            book.cover = co_await std::move(saving);
        }
        book.name = name;
        book.author = author;
        book.tag = intro;
        auto sortTask = TBGroup().getZeroGroupBookAndGroupSort();
        book.sort = co_await std::move(sortTask) + 1;
        auto createTask = TBBook().createBook(book);
        co_await std::move(createTask);
        co_return Result{book, {}};
    }
    if (trimmed(name).isEmpty())
        co_return Result{std::nullopt, emptyName};
    std::optional<QString> cover;
    if (pickedCover_) {
        auto saving = saveCover(*pickedCover_);
        cover = co_await std::move(saving);
    }
    // The held record is as old as the dialog: a sync pull may since have moved the book to a
    // group, renamed it or raised its usn. Only the fields the dialog edits are set, on the row as
    // it stands in the transaction, so nothing the pull wrote is undone.
    auto written = std::make_shared<BookPtr>();
    auto action = [id = QString(book_->id), name = trimmed(name), author = trimmed(author),
                   tag = trimmed(intro), cover, written](SqlExecutor& ex) {
        BookPtr stored = TBBook().findBook(ex, id, false);
        if (!stored)
            return;
        stored->name = name;
        stored->author = author;
        stored->tag = tag;
        if (cover)
            stored->cover = *cover;
        TBBook().updateBook(ex, *stored);
        *written = stored;
    };
    auto transaction = TBBase::runTransaction(action);
    if (!co_await std::move(transaction))
        throw std::runtime_error("the book could not be saved");
    if (!*written)
        co_return Result{std::nullopt, missingBook};
    book_ = **written;
    co_return Result{book_, {}};
}

void EditBookLogic::submit(QString name, QString author, QString intro,
                           std::function<void(const BookEntity&)> saved) {
    if (saving_)
        return;
    saving_ = true;
    // Arguments, not captures: the frame keeps them after this function has returned.
    auto run = [](std::shared_ptr<EditBookLogic> self, QString name, QString author, QString intro,
                  std::function<void(const BookEntity&)> saved) -> QCoro::Task<> {
        auto task = self->save(name, author, intro);
        Result result;
        try {
            result = co_await std::move(task);
        } catch (...) {
            self->saving_ = false;
            throw;
        }
        self->saving_ = false;
        if (!result.book) {
            HUDUtil::showToast(result.error);
            co_return;
        }
        if (saved)
            saved(*result.book);
    };
    auto task =
        run(shared_from_this(), std::move(name), std::move(author), std::move(intro), std::move(saved));
    fireAndForget(std::move(task), QStringLiteral("EditBookDialog.save"));
}

void EditBookLogic::pickImage(QObject* context, std::function<void(QByteArray bytes)> read) {
    auto run = [](QPointer<QObject> context, std::function<void(QByteArray bytes)> read) -> QCoro::Task<> {
        auto pick = FilePicker::openImage();
        const std::optional<QString> path = co_await std::move(pick);
        if (!context || !path)
            co_return;
        // Read and decoded once on the image worker, at the cover's size: a file that is no
        // picture, or one past the pixel cap, is refused here rather than handed to the crop step.
        LocalImageLoader::Locate locate = [file = *path] { return std::optional<QString>(file); };
        auto load = LocalImageLoader::load(std::move(locate), coverBox, Qt::KeepAspectRatioByExpanding, true);
        const LocalImageLoader::Picture picture = co_await std::move(load);
        if (!context)
            co_return;
        if (picture.image.isNull()) {
            HUDUtil::showToast(unreadableImage);
            co_return;
        }
        read(picture.bytes);
    };
    auto task = run(QPointer<QObject>(context), std::move(read));
    fireAndForget(std::move(task), QStringLiteral("EditBookDialog.pickImage"));
}
