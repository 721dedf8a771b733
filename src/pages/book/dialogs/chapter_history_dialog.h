#pragma once

#include "entity/chapter_entity.h"
#include "entity/history_entity.h"

#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class OverlayHost;

class CustomSwitch;
class DiffTextView;
class MouseHover;
class QVBoxLayout;
class ThemedLabel;

// The history versions of the chapter open in a pane: the list, newest first, a diff of the
// selected version against the chapter as it is now, the restore of a version into the pane and
// the removal of all versions. Versions live only on this device (book_chapter_history).
struct ChapterHistoryDialog {
    static constexpr int maxWidth = 700;
    static inline const QString noHistoryToast = QStringLiteral("没有可用备份");
    static inline const QString clearedToast = QStringLiteral("清空成功");

    // The pane's own chapter object, not a copy: the dialog always compares with its live text.
    ChapterPtr chapter;
    // Puts the version back into the pane; the dialog itself never writes the chapter.
    std::function<void(const HistoryEntity&)> restoreCallback;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

// The dialog's card.
class ChapterHistoryDialogContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 10;
    static constexpr int leftBlockWidth = 210;
    static constexpr int listWidth = 180;

    ChapterHistoryDialogContent(ChapterPtr chapter, std::function<void(const HistoryEntity&)> restoreCallback,
                                QWidget* parent = nullptr);

    const QList<HistoryEntity>& versions() const { return versions_; }
    int selectedIndex() const { return selectedIndex_; }
    bool isDiff() const { return isDiff_; }
    void setDiff(bool on);
    void selectVersion(int index);

    // The rows of the version list, in list order.
    QList<MouseHover*> versionRows() const;
    MouseHover* warningButton() const { return warning_; }
    MouseHover* moreButton() const { return more_; }
    CustomSwitch* diffSwitch() const { return switch_; }
    DiffTextView* textView() const { return text_; }

    // Loads the version list; the selection stays where it was.
    QCoro::Task<> getChapterAndHistoryList();
    void moreFunction();
    void showWarningDialog();
    void showOverwriteLocalDialog();
    void showClearHistoryDialog();
    // Stores the local version (unless the newest version holds the same), then hands the selected
    // version to the restore callback.
    QCoro::Task<> overwriteLocalVersion();
    QCoro::Task<> autoSaveLocalChapter();
    QCoro::Task<> clearHistory();

    // Redraws the list and the title and content views.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildList();
    void refreshText();

    ChapterPtr chapter_;
    std::function<void(const HistoryEntity&)> restoreCallback_;
    QList<HistoryEntity> versions_;
    int selectedIndex_ = 0;
    bool isDiff_ = true;

    QWidget* topRight_;
    QWidget* rightPanel_;
    QVBoxLayout* listColumn_;
    QList<MouseHover*> rows_;
    MouseHover* warning_;
    MouseHover* more_;
    CustomSwitch* switch_;
    DiffTextView* text_;
};
