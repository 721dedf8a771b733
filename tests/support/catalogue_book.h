#pragma once

#include "data/local/tb_book.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "support/await_task.h"

#include <QList>
#include <QTest>

#include <optional>

// The book the catalogue's views are tried on: "b1" ("书"), stored through the mappers, and the
// editor session that reads it.
namespace quill_test {

struct CatalogueVolume {
    QString id;
    QString title;
};

struct CatalogueChapter {
    QString id;
    QString volumeId; // empty: outside volumes
    QString title;
    QString content;
    qint64 type = ChapterEntity::chapterType;
};

// Stores book "b1" with `volumes` and `chapters`, each sorted in the order given.
inline void storeCatalogueBook(const QList<CatalogueVolume>& volumes,
                               const QList<CatalogueChapter>& chapters) {
    BookEntity book;
    book.id = QStringLiteral("b1");
    book.name = QStringLiteral("书");
    awaitTask(TBBook().createBook(book));
    int sort = 0;
    for (const CatalogueVolume& v : volumes) {
        VolumeEntity volume;
        volume.id = v.id;
        volume.bookId = book.id;
        volume.title = v.title;
        volume.sort = ++sort;
        awaitTask(TBVolume().createVolume(volume));
    }
    sort = 0;
    for (const CatalogueChapter& c : chapters) {
        ChapterEntity chapter;
        chapter.id = c.id;
        chapter.bookId = book.id;
        chapter.volumeId = c.volumeId;
        chapter.type = c.type;
        chapter.title = c.title;
        chapter.content = c.content;
        chapter.sort = ++sort;
        awaitTask(TBChapter().createChapter(chapter));
    }
}

// The editor session of book "b1", over a configuration read afresh.
class CatalogueSession {
public:
    CatalogueSession() {
        ControllerRegistry::instance().put(new EditorConfigLogic, {}, true);
        BookEntity book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("书");
        session_.emplace(book);
    }

    // Waits until the editor is ready and has read the book with its `volumeCount` volumes;
    // false when it does not come to that.
    bool read(int volumeCount) {
        if (!QTest::qWaitFor([this] { return session_->bookEditor()->isReady(); }, 10000))
            return false;
        awaitTask(session_->bookEditor()->getBook());
        return QTest::qWaitFor(
            [this, volumeCount] { return session_->bookEditor()->book().volumeList.size() == volumeCount; },
            10000);
    }

    EditorSession& session() { return *session_; }

private:
    std::optional<EditorSession> session_;
};

} // namespace quill_test
