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

// The sync button: starts a sync (or, with chapters in conflict, opens their list), turns while
// any sync runs, shows a blue dot when local or server data wait, and hands every sync event to
// its owner. Style 1 is the row of the shelf and the data sync dialog, style 2 the column of the
// editor's top bar; any other style shows nothing.
class SyncHandleWidget : public MouseHover {
    Q_OBJECT
public:
    using Callback = std::function<void(const SyncStateUpdateEvent&)>;

    // `sync` is asked for the engine's state and starts the sync; `openConflictList` opens the list
    // of chapters in conflict, which the owner's presenter shows; a failed sync's alert shows on
    // `host` (the owner's window; null shows none).
    SyncHandleWidget(std::shared_ptr<SyncHandleLogic> sync, int style, Callback callback,
                     std::function<void()> openConflictList, OverlayHost* host,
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
    std::function<void()> openConflictList_;
    QPointer<OverlayHost> host_;
    std::optional<QColor> hoverColor_;
    bool serverAhead_ = false;
    QVariantAnimation* spin_;
    EventBus::Subscription conflictSub_, dirtySub_, syncSub_;
};
