#pragma once

#include "event/event_bus.h"
#include "pages/book/dialogs/conflict_chapter_dialog.h"

#include <QList>
#include <qcoro/qcorotask.h>

class OverlayHost;

class QVBoxLayout;

// Every chapter the sync engine put in conflict, of every book and the trash included: one opens
// its comparison, or all are resolved at once in favour of the local or of the cloud version.
struct ConflictChapterListDialog {
    static constexpr int maxWidth = 400;
    static inline const QString nothingToResolveToast = QStringLiteral("没有需要解决的冲突");
    static inline const QString noConflictDataToast = QStringLiteral("无冲突数据，请关闭弹窗");

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

class ConflictChapterListDialogContent : public ConflictCard {
    Q_OBJECT
public:
    explicit ConflictChapterListDialogContent(QWidget* parent = nullptr);

    const QList<ChapterPtr>& chapters() const { return chapters_; }
    QList<MouseHover*> chapterRows() const { return rows_; }
    ConflictButtonBar* buttons() const { return buttons_; }

    QCoro::Task<> getChapterList();
    QCoro::Task<> showChapterConflictDialog(QString id);
    void confirmBulk(bool keepLocal);
    QCoro::Task<> handleConflict(bool keepLocal);

private:
    void rebuildRows();

    QList<ChapterPtr> chapters_;
    QList<MouseHover*> rows_;
    QVBoxLayout* listColumn_;
    ConflictButtonBar* buttons_;
    EventBus::Subscription conflictSub_;
};
