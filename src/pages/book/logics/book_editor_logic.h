#pragma once

#include "entity/book_entity.h"
#include "logic/base_logic.h"
#include "platform/window_port.h"
#include "services/hotkeys/hot_key_util.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class EditorPresenter;

// What the editor needs of the window and the process around it. The page installs the real
// ones; tests install recorders.
struct EditorWindowPort {
    std::function<bool()> isPreventClose;  // the main window took over the close button
    std::function<QString()> currentRoute; // the route on top
    std::function<void()> back;            // leaves the editor page
    std::function<void()> destroyWindow;
    std::function<bool()> isExistsDirty; // unsynced local data
    std::function<bool()> isLoggedIn;
    std::function<QCoro::Task<>()> doSync; // one full sync run, awaited to its end
    std::function<void(const QString&)> toast;
};

// The book the editor page edits: its tree of volumes, chapters and outline entries (without
// contents), its quick-input phrases, the editor hot keys and the immersive-mode flag; it answers
// the window's close request while the editor is on top. The editor keys are held only while the
// main window has the focus: they are grabbed for the whole desktop.
class BookEditorLogic : public BaseLogic, public WindowListener {
    Q_OBJECT
public:
    static constexpr int maxPhraseKeys = 10;

    // `routeBook` is the route's argument, taken at init.
    // `presenter` shows the editor's alerts; it outlives the controller.
    explicit BookEditorLogic(BookEntity routeBook, EditorPresenter* presenter = nullptr,
                             QObject* parent = nullptr);
    ~BookEditorLogic() override;

    static void setWindowPort(EditorWindowPort port);
    static EditorWindowPort& windowPort();

    void onInit() override;
    void onReady() override;
    void onClose() override;

    const BookEntity& book() const { return book_; }
    const QStringList& quickInputList() const { return quickInputList_; }
    bool isImmersiveMode() const { return isImmersiveMode_; }

    // Loads (isInit: the route's book as given) or reloads the tree. A book that is gone shows an
    // alert and leaves the page.
    QCoro::Task<> getBook(bool isInit = false);
    // Copies a saved chapter's texts and stamps into the tree.
    void updateExistsChapter(const ChapterEntity& saved);
    void setRecentChapterId(const QString& chapterId) { book_.recentChapterId = chapterId; }
    // Drops a deleted entry from the tree at once, without waiting for a reload.
    void removeChapter(const QString& chapterId) {
        book_.removeChapter(chapterId);
        Q_EMIT changed({});
    }
    QCoro::Task<> getQuickInputList();
    QCoro::Task<> addQuickInputText(QString text);

    // The number of phrase keys registered with the editor keys (at most 10).
    int phraseKeyCount() const { return int(std::min<qsizetype>(quickInputList_.size(), maxPhraseKeys)); }
    void onEditorHotKey(std::optional<HotKeyType> hotKeyType,
                        std::optional<int> quickInputIndex = std::nullopt);

    void onWindowFocus() override;
    void onWindowBlur() override;
    QCoro::Task<> onWindowClose();
    // 返回: both panes store their text (or the author chose what becomes of it) first.
    QCoro::Task<> leaveEditor();
    // Stores what the panes hold unsaved; false when the author chose to keep editing.
    QCoro::Task<bool> storePanes();
    bool isHotKeysRegistered() const { return hotKeysRegistered_; }

Q_SIGNALS:
    // The editor keys are to be (re)registered with this many phrase keys, or dropped (-1).
    void editorHotKeysChanged(int phraseKeyCount);
    // A chapter of the book was saved and its record updated (text, count, time, sync state):
    // only what shows chapters follows, not everything that shows the book.
    void chapterSaved(const QString& chapterId);

private:
    void registerEditorHotKey();
    void unregisterEditorHotKey();
    QCoro::Task<> saveStatistic();
    QCoro::Task<> closeAfterStatistics(bool withSync);

    BookEntity routeBook_;
    EditorPresenter* presenter_;
    BookEntity book_;
    QStringList quickInputList_;
    bool isImmersiveMode_ = false;
    bool hotKeysRegistered_ = false;
    quint64 nextKey_ = 1;
};
