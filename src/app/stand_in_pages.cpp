/*
 * Builds a page that shows a book's name with a back button, and exports a book to a text file.
 * The page keeps just the name from its argument. The export asks for a path first, then reads the
 * whole book in a coroutine that can outlive `show`, writes it and reports the outcome in a toast.
 */
#include "app/stand_in_pages.h"

#include "app/my_app.h"
#include "app/navigator.h"
#include "widget/mouse_hover.h"
#include "widget/themed_label.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "data/local/tb_book.h"
#include "entity/book_entity.h"
#include "platform/platform_util.h"
#include "services/book_io/book_ie_util.h"
#include "widget/window_title_bar.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
void paintPage(QWidget* page, const QString& text) {
    QPainter p(page);
    p.fillRect(page->rect(), ThemeUtil::pageBgColor());
    QFont f = page->font();
    f.setPixelSize(28);
    p.setFont(f);
    p.setPen(ThemeUtil::subtitleColor());
    p.drawText(page->rect(), Qt::AlignCenter, text);
}
} // namespace

StandInBookEditorPage::StandInBookEditorPage(const std::any& book, QWidget* parent)
    : QWidget(parent) {
    // The pointer form of `any_cast` gives null for an empty or different argument instead of
    // throwing, and the name then stays empty.
    if (const auto* entity = std::any_cast<BookEntity>(&book))
        bookName_ = entity->name;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!PlatformUtil::isWindows7)
        column->addWidget(new WindowTitleBar(bookName_));
    // A way back to the shelf, which waits for this route to go before it reloads.
    auto* back = new MouseHover(
        new ThemedLabel(QStringLiteral("返回"), 16, [] { return ThemeUtil::titleColor(); }), nullptr);
    back->setCursor(Qt::PointingHandCursor);
    back->setFixedSize(60, 30);
    back->setOnTap([](QWidget*, QPoint) {
        if (MyApp* app = MyApp::instance())
            app->navigator()->pop();
    });
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addStretch();
}

void StandInBookEditorPage::paintEvent(QPaintEvent*) {
    paintPage(this, bookName_);
}

void StandInExport::show(const BookEntity& book) {
    const QString path =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                     book.name + QStringLiteral(".txt"), QStringLiteral("text (*.txt)"));
    // A cancelled dialog gives an empty path.
    if (path.isEmpty())
        return;
    // The id and path are parameters because a coroutine copies those into its frame. Captures
    // would live in the lambda object, which is gone once `show` returns, as `book` may be too.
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
        // QSaveFile writes to a temporary file and replaces the target at `commit`, so a failure
        // in any of the three steps leaves an existing file as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            HUDUtil::showToast(QStringLiteral("导出失败"));
            co_return;
        }
        HUDUtil::showToast(QStringLiteral("导出成功"));
    };
    auto task = run(book.id, path);
    fireAndForget(std::move(task), QStringLiteral("StandInExport"));
}
