#pragma once

#include "event/event_bus.h"
#include "event/events.h"
#include "widget/mouse_hover.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class OverlayHost;
class QVariantAnimation;
class SyncHandleLogic;

// What the sync button opens: the alert of a failed sync, on its owner's window, and the list of
// chapters in conflict, which belongs to the owner's page (the base opens no list). Owners derive
// from it to lead to their list; tests derive from it to record what would open.
class SyncHandlePresenter {
public:
    // `host`: the owner's window; without it (or once it has gone) no alert shows.
    explicit SyncHandlePresenter(OverlayHost* host = nullptr);
    virtual ~SyncHandlePresenter();

    OverlayHost* host() const;

    virtual void openConflictList() {}
    // "温馨提示" with the failure's message after errorPrefix.
    virtual void showSyncError(const QString& message);

private:
    QPointer<OverlayHost> host_;
};

// The presenter of a page's sync button: its conflict list opens through the page's presenter
// `Page` (a pointer, shared or plain, to anything with openConflictList(); null opens none).
template <class Page>
class PageSyncPresenter : public SyncHandlePresenter {
public:
    PageSyncPresenter(OverlayHost* host, Page page)
        : SyncHandlePresenter(host)
        , page_(std::move(page)) {}

    void openConflictList() override {
        if (page_)
            page_->openConflictList();
    }

private:
    Page page_;
};

// The sync button: starts a sync (or, with chapters in conflict, opens their list), turns while
// any sync runs, shows a blue dot when local or server data wait, and hands every sync event to
// its owner. Style 1 is the row of the shelf and the data sync dialog, style 2 the column of the
// editor's top bar; any other style shows nothing.
class SyncHandleWidget : public MouseHover {
    Q_OBJECT
public:
    using Callback = std::function<void(const SyncStateUpdateEvent&)>;

    // `sync` is asked for the engine's state and starts the sync; the list of chapters in conflict
    // and a failed sync's alert open through `presenter` (null opens neither).
    SyncHandleWidget(std::shared_ptr<SyncHandleLogic> sync, int style, Callback callback,
                     std::shared_ptr<SyncHandlePresenter> presenter,
                     std::optional<QColor> hoverColor = std::nullopt, QWidget* parent = nullptr);
    ~SyncHandleWidget() override;

    bool isSpinning() const;
    bool serverAhead() const { return serverAhead_; }
    bool showsDot() const;
    QString label() const;

    QSize sizeHint() const override;

    static inline const QString syncLabel = QStringLiteral("云同步");
    static inline const QString conflictLabel = QStringLiteral("同步冲突");
    static inline const QString errorPrefix = QStringLiteral("同步发生错误: ");

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void checkServerData();
    void onSyncEvent(const SyncStateUpdateEvent& event);
    void startSpin();
    void stopSpin();

    std::shared_ptr<SyncHandleLogic> sync_;
    int style_;
    Callback callback_;
    std::shared_ptr<SyncHandlePresenter> presenter_;
    std::optional<QColor> hoverColor_;
    bool serverAhead_ = false;
    QVariantAnimation* spin_;
    EventBus::Subscription conflictSub_, dirtySub_, syncSub_;
};
