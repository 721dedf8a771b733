/*
 * Routes each request for a file or folder to a picker function installed for the whole process.
 * The set functions replace one of the three; openFile(), saveFile() and openFolder() await the
 * installed one and pass its answer through nonEmpty(), so callers have a single form of "nothing"
 * to check. With no picker installed they log a warning and return nothing.
 */
#include "platform/file_picker.h"

#include "base/log_util.h"

namespace {
FilePicker::Open& openPicker() {
    static FilePicker::Open picker;
    return picker;
}

FilePicker::Save& savePicker() {
    static FilePicker::Save picker;
    return picker;
}

FilePicker::Folder& folderPicker() {
    static FilePicker::Folder picker;
    return picker;
}

std::optional<QString> nonEmpty(std::optional<QString> path) {
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}
} // namespace

void FilePicker::setOpen(Open open) {
    openPicker() = std::move(open);
}

void FilePicker::setSave(Save save) {
    savePicker() = std::move(save);
}

void FilePicker::setFolder(Folder folder) {
    folderPicker() = std::move(folder);
}

// Lets a caller tell a missing save dialog from a cancelled one, since saveFile() returns nullopt
// for both. Installing an empty function makes this false again.
bool FilePicker::canSave() {
    return bool(savePicker());
}

QCoro::Task<std::optional<QString>> FilePicker::openFile(QString label, QStringList extensions) {
    // A copy: the installed picker may be replaced while the dialog is open.
    const Open picker = openPicker();
    if (!picker) {
        LogUtil::w(QStringLiteral("no file picker installed"));
        co_return std::nullopt;
    }
    auto task = picker(std::move(label), std::move(extensions));
    co_return nonEmpty(co_await std::move(task));
}

QCoro::Task<std::optional<QString>> FilePicker::openImage() {
    QStringList extensions;
    extensions << QStringLiteral("png") << QStringLiteral("jpeg") << QStringLiteral("jpg");
    auto task = openFile(QStringLiteral("image"), std::move(extensions));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> FilePicker::saveFile(QString suggestedName) {
    // The copy lives in the coroutine frame until the await ends. A picker written as a coroutine
    // lambda reads its captures from the function object, which must therefore outlive the dialog.
    const Save picker = savePicker();
    if (!picker) {
        LogUtil::w(QStringLiteral("no save-file picker installed"));
        co_return std::nullopt;
    }
    auto task = picker(std::move(suggestedName));
    co_return nonEmpty(co_await std::move(task));
}

QCoro::Task<std::optional<QString>> FilePicker::openFolder(QString title) {
    const Folder picker = folderPicker();
    if (!picker) {
        LogUtil::w(QStringLiteral("no folder picker installed"));
        co_return std::nullopt;
    }
    auto task = picker(std::move(title));
    co_return nonEmpty(co_await std::move(task));
}
