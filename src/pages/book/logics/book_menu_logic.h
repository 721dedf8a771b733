#pragma once

#include "entity/book_entity.h"
#include "logic/base_logic.h"
#include "pages/book/logics/catalogue_rows.h"
#include "pages/book/logics/catalogue_store.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <optional>

// What the catalogue controller needs of the chapter tab's scroll view. The view installs it
// while the tab is laid out; without it a scroll request does nothing.
struct CatalogueScrollPort {
    std::function<double()> position;
    std::function<double()> viewportHeight;
    std::function<double()> maxExtent;
    std::function<void(double target, bool animated)> scrollTo;
    std::function<void()> showOutlineTab; // switches to the outline tab without animation
};

// The catalogue of the editor page: order, outline filter, which view the sidebar shows, its
// width, the chapter marked as current; it opens chapters in the panes and creates volumes,
// chapters and outline entries. The tree itself stays with the open-book controller.
class BookMenuLogic : public BaseLogic {
    Q_OBJECT
public:
    static inline const QString descOrderKey = QStringLiteral("IS_BOOK_MENU_DESC_ORDER");
    static constexpr double minSidebarWidth = 250;
    static constexpr double maxSidebarWidth = 400;
    static constexpr int scrollAnimationMs = 280;

    enum MenuMode { tabs = 0, outlineSort = 1, chapterSort = 2, batchEdit = 3, trash = 4 };

    using BaseLogic::BaseLogic;

    static const QStringList& tabTitles();
    static const QStringList& outlineTypeList();

    void onInit() override;

    // The open-book controller's tree; an empty book when there is none.
    const BookEntity& book() const;
    QString bookId() const { return book().id; }

    bool isDescOrder() const { return isDescOrder_; }
    int outlineSelectedIndex() const { return outlineSelectedIndex_; }
    int menuMode() const { return menuMode_; }
    int tabIndex() const { return tabIndex_; }
    double sidebarWidth() const { return sidebarWidth_; }
    bool isCollapsed() const { return isCollapsed_; }
    const std::optional<QString>& activeChapterId() const { return activeChapterId_; }

    QList<CatalogueRow> rows() const { return buildCatalogueRows(book(), isDescOrder_); }
    QList<ChapterPtr> showOutlineList() const;

    void setScrollPort(CatalogueScrollPort port) { scrollPort_ = std::move(port); }
    // Whether the right sidebar shows the proofreading panel; installed by the page.
    void setCorrectionPanelProbe(std::function<bool()> probe) { correctionPanelShown_ = std::move(probe); }

    void updateBookInfo();
    void updateActiveChapter(const std::optional<QString>& chapterId);
    QCoro::Task<> onLeftClickChapter(ChapterPtr chapter);
    // Brings a chapter into view as a click on it does: in split screen a pane that shows it
    // becomes active; otherwise the left pane becomes active and opens it. Gives that pane's read,
    // or nothing when no pane had to read the chapter.
    static std::optional<QCoro::Task<>> showInPane(const QString& chapterId);
    QCoro::Task<> rightTabOpenChapter(ChapterPtr chapter);
    void onLeftClickVolume(const VolumePtr& volume);
    void autoScrollToChapter(const ChapterPtr& chapter);
    void setOutlineSelectedIndex(int index);
    void setTabIndex(int index);
    void setSidebarWidth(double width);
    void updateCollapseStatus();
    void switchOrder();
    void setMenuMode(int mode);
    // The close action of the sort, batch-edit and trash views.
    void closeModeView();

    // Storing a new entry, then reloading the tree. The sort goes after every row of its kind,
    // the trashed ones too. Without a title a chapter gets the next title of its section. A
    // volume is named without leading blanks; a name of blanks only stores nothing.
    QCoro::Task<> createChapter(VolumePtr volume, std::optional<QString> title = std::nullopt);
    QCoro::Task<> createVolume(QString name);
    QCoro::Task<ChapterPtr> createOutline(QString title, int type);
    // The type the new-outline dialog starts with: the outline filter's, "作品大纲" under "全部".
    int createOutlineType() const { return std::max(1, outlineSelectedIndex_); }

    // Trashes the entry and, when it was the book's recent chapter, clears that mark, in one
    // transaction; then tells the panes and drops it from the tree. False when nothing changed.
    QCoro::Task<bool> deleteChapter(ChapterPtr chapter);
    // Trashes the volume with its chapters (clearing the book's recent chapter when it was one of
    // them); one deletion event per chapter, in order.
    QCoro::Task<bool> deleteVolume(VolumePtr volume);
    QCoro::Task<> renameVolume(VolumePtr volume, QString name);
    // Stores the entry's new type; each pane that shows it takes the row again.
    QCoro::Task<> changeOutlineType(ChapterPtr entry, int type);
    // Moves the open book into the shelf's trash and leaves the editor page.
    QCoro::Task<bool> deleteBook();

    // The "导入章节" file: asks for a .txt file and reads it off the UI thread. Nothing when the
    // user cancels or the file is not UTF-8 text.
    static QCoro::Task<std::optional<CatalogueStore::ImportedChapter>> pickImportChapter();
    // Stores an imported text as the last chapter of the volume ("" outside volumes), then
    // reloads the tree. False when nothing was stored.
    QCoro::Task<bool> createImportChapter(QString content, QString title, QString volumeId);
    // Formats every chapter and outline entry of the book with the editor's paragraph settings,
    // in one transaction, under the "正在排版" loading layer. Typing that waits in either pane is
    // saved first and both panes show the result after; a failure changes no row.
    QCoro::Task<bool> formatAllChapter();

    // The title after the last chapter with a sort above 0: "第12章" -> "第13章", "第九章" ->
    // "第一十章", "7. 雨夜" -> "8"; otherwise "未命名章节"; "第1章" for an empty list.
    static QString nextChapterTitle(const QList<ChapterPtr>& chapters);

private:
    void scrollToChapter(const QString& id, bool animated);
    void toast(const QString& text) const;

    bool isDescOrder_ = false;
    int outlineSelectedIndex_ = 0;
    int menuMode_ = tabs;
    int tabIndex_ = 0;
    double sidebarWidth_ = minSidebarWidth;
    double lastSidebarWidth_ = minSidebarWidth;
    bool isCollapsed_ = false;
    std::optional<QString> activeChapterId_;
    CatalogueScrollPort scrollPort_;
    std::function<bool()> correctionPanelShown_;
};
