#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// How the program asks the author for a file or a folder: the window installs the system's open,
// save and folder dialogs once at start-up; tests install their own. Every view and controller that needs a
// file asks here.
class FilePicker {
public:
    // The type group's label and its extensions (without the dot) in, a path out, or nothing when
    // the author cancels.
    using Open = std::function<QCoro::Task<std::optional<QString>>(QString label, QStringList extensions)>;
    // The suggested file name in, a path out, or nothing when the author cancels.
    using Save = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;
    // The dialog's title in, a folder out, or nothing when the author cancels.
    using Folder = std::function<QCoro::Task<std::optional<QString>>(QString title)>;

    static void setOpen(Open open);
    static void setSave(Save save);
    static void setFolder(Folder folder);
    static bool canSave();

    // Nothing when the author cancels, the path is empty or no picker is installed.
    static QCoro::Task<std::optional<QString>> openFile(QString label, QStringList extensions);
    // A png or jpeg picture.
    static QCoro::Task<std::optional<QString>> openImage();
    static QCoro::Task<std::optional<QString>> saveFile(QString suggestedName);
    static QCoro::Task<std::optional<QString>> openFolder(QString title);
};
