#include "app/stand_in_pages.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "data/local/tb_book.h"
#include "entity/book_entity.h"
#include "services/book_io/book_ie_util.h"

#include <QApplication>
#include <QFileDialog>
#include <QSaveFile>

void StandInExport::show(const BookEntity& book) {
    const QString path =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                     book.name + QStringLiteral(".txt"), QStringLiteral("text (*.txt)"));
    if (path.isEmpty())
        return;
    auto run = [](QString id, QString path) -> QCoro::Task<> {
        BookFindOptions options;
        options.containsContent = true;
        options.isDeleted = false;
        auto task = TBBook().findBook(id, true, options);
        const BookPtr full = co_await std::move(task);
        if (!full) {
            HUDUtil::showToast(QStringLiteral("书籍不存在"));
            co_return;
        }
        QSaveFile file(path);
        const QByteArray bytes = BookIEUtil::generateExportBookContent(*full, true).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            HUDUtil::showToast(QStringLiteral("导出失败"));
            co_return;
        }
        HUDUtil::showToast(QStringLiteral("导出成功"));
    };
    auto task = run(book.id, path);
    fireAndForget(std::move(task), QStringLiteral("StandInExport"));
}
