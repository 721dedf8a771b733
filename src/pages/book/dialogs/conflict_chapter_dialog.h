#pragma once

#include "entity/chapter_entity.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class OverlayHost;

class DiffTextView;

// One chapter in sync conflict: its cloud and local versions as a marked diff of title and content,
// and the choice of the version to keep. Opened from the conflict list.
struct ConflictChapterDialog {
    static constexpr int maxWidth = 700;
    static inline const QString transactionFailedToast = QStringLiteral("事务操作失败");

    ChapterEntity localChapter;
    ChapterEntity cloudChapter;
    // Called after a successful resolution.
    std::function<void()> onResolved;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

// The bottom bar of both conflict dialogs: "保留本地版本" and "替换为云端版本" side by side.
class ConflictButtonBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 44;
    static inline const QString keepLocalText = QStringLiteral("保留本地版本");
    static inline const QString takeCloudText = QStringLiteral("替换为云端版本");

    ConflictButtonBar(std::function<void()> onKeepLocal, std::function<void()> onTakeCloud,
                      QWidget* parent = nullptr);
    MouseHover* keepLocalButton() const { return keepLocal_; }
    MouseHover* takeCloudButton() const { return takeCloud_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MouseHover* keepLocal_;
    MouseHover* takeCloud_;
};

// The card of a conflict dialog: the dialog card's frame, as wide as the dialog and as high as
// dialogs may be.
class ConflictCard : public DialogCard {
    Q_OBJECT
public:
    ConflictCard(int maxWidth, QWidget* parent = nullptr);
};

class ConflictChapterDialogContent : public ConflictCard {
    Q_OBJECT
public:
    ConflictChapterDialogContent(ChapterEntity localChapter, ChapterEntity cloudChapter,
                                 std::function<void()> onResolved, QWidget* parent = nullptr);

    DiffTextView* textView() const { return text_; }
    ConflictButtonBar* buttons() const { return buttons_; }
    MouseHover* warningButton() const { return warning_; }

    void showWarningDialog();
    void showSaveLocalDialog();
    void showDeleteLocalDialog();
    QCoro::Task<> handleConflict(bool keepLocal);

private:
    ChapterEntity local_;
    ChapterEntity cloud_;
    std::function<void()> onResolved_;
    DiffTextView* text_;
    ConflictButtonBar* buttons_;
    MouseHover* warning_;
    bool busy_ = false;
};
