/*
 * Turns up to two alert dialogs and a file write into one UnsavedChoice. ask() awaits
 * showAndWait() for each dialog, where the button callbacks share an Answer that completes a
 * future. Only an explicit discard or a finished write lets the text go; the other ways out return
 * keepEditing.
 */
#include "pages/book/dialogs/unsaved_text_dialog.h"

#include "appearance/hud_util.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "pages/book/logics/book_export.h"
#include "platform/file_picker.h"
#include "widget/custom_alert_dialog.h"

#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace {
// The answer of one dialog: a button sets it; a dialog that goes away without one (the close
// cross, a dialog shown over it) answers with the fallback.
class Answer {
public:
    // Started at once, so a future taken before there is an answer is already pending.
    explicit Answer(int fallback)
        : fallback_(fallback) {
        promise_.start();
    }
    ~Answer() { set(fallback_); }
    // The first value wins: after a button has set 1, the fallback from the destructor is ignored
    // and the promise is not finished twice.
    void set(int value) {
        if (done_)
            return;
        done_ = true;
        promise_.addResult(value);
        promise_.finish();
    }
    QFuture<int> future() { return promise_.future(); }

private:
    QPromise<int> promise_;
    int fallback_;
    bool done_ = false;
};

// Shows the dialog and resolves with the button pressed: 0 cancel, 1 confirm, `fallback` else.
QCoro::Task<int> showAndWait(QPointer<OverlayHost> host, CustomAlertDialog dialog, int fallback) {
    auto answer = std::make_shared<Answer>(fallback);
    // Taken before `answer` is released below; the future alone does not keep the Answer alive, so
    // waiting on it cannot hold back the fallback.
    QFuture<int> future = answer->future();
    dialog.cancelCallback = [answer] { answer->set(0); };
    dialog.confirmCallback = [answer] { answer->set(1); };
    const bool shown = host && dialog.show(*host) != 0;
    // Only the dialog on screen holds the answer now: when it goes, the answer is given.
    dialog.cancelCallback = nullptr;
    dialog.confirmCallback = nullptr;
    answer.reset();
    if (!shown)
        co_return fallback;
    co_return co_await future;
}
} // namespace

QCoro::Task<UnsavedChoice> UnsavedTextDialog::ask(QPointer<OverlayHost> host, UnsavedPrompt prompt) {
    constexpr int keep = 0;
    CustomAlertDialog first;
    first.title = QStringLiteral("本章未能保存");
    first.content = prompt.reason + QStringLiteral("\n\n离开前请选择：继续编辑（稍后自动重试保存），"
                                                   "或将本章文字导出到文件，或放弃这些修改。");
    first.cancelText = QStringLiteral("继续编辑");
    first.confirmText = QStringLiteral("导出或放弃");
    first.dismissible = true;
    auto askFirst = showAndWait(host, first, keep);
    const int firstAnswer = co_await std::move(askFirst);
    if (firstAnswer != 1)
        co_return UnsavedChoice::keepEditing;

    CustomAlertDialog second;
    second.title = QStringLiteral("本章未能保存");
    second.content = QStringLiteral("导出：把本章的标题和正文存为一个文本文件。\n放弃：未保存的修改将丢失。");
    second.cancelText = QStringLiteral("放弃修改");
    second.confirmText = QStringLiteral("导出到文件");
    second.dismissible = true;
    // The fallback is 2 because 0 means discard in this dialog: closing it must not count as
    // giving up the text.
    auto askSecond = showAndWait(host, second, 2);
    const int answer = co_await std::move(askSecond);
    if (answer == 0)
        co_return UnsavedChoice::discard;
    if (answer != 1 || !FilePicker::canSave())
        co_return UnsavedChoice::keepEditing;

    // A title of blanks only gets the default file name, while the exported text below keeps the
    // title untrimmed.
    QString name = prompt.title.trimmed().isEmpty() ? QStringLiteral("未保存的章节") : prompt.title.trimmed();
    // A title such as "a/b\c" is offered as "a_b_c", so it cannot add folders to the path.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    auto pick = FilePicker::saveFile(name + QStringLiteral(".txt"));
    const std::optional<QString> path = co_await std::move(pick);
    if (!path)
        co_return UnsavedChoice::keepEditing;
    const QByteArray bytes = (prompt.title + QStringLiteral("\n\n") + prompt.content).toUtf8();
    // Runs on a pool thread while this coroutine waits; an empty result string means the write
    // succeeded.
    QFuture<QString> writing = QtConcurrent::run(&FileUtil::writeWhole, *path, bytes);
    const QString error = co_await std::move(writing);
    if (!error.isEmpty()) {
        LogUtil::e(QStringLiteral("导出未保存的章节失败: ") + *path + QStringLiteral(" ") + error);
        HUDUtil::showToast(BookExport::saveFailedToast);
        co_return UnsavedChoice::keepEditing;
    }
    HUDUtil::showToast(QStringLiteral("已导出到 ") + *path);
    co_return UnsavedChoice::exported;
}
