#pragma once

#include "event/event_bus.h"
#include "widget/mouse_hover.h"

#include <memory>

class ShelfPresenter;

// The red link "有内容未云备份", shown while local rows wait for the cloud; a click opens the data
// sync dialog through `presenter`. It follows the sync engine's dirty
// flag, not the login state.
class DirtyTipWidget : public MouseHover {
    Q_OBJECT
public:
    explicit DirtyTipWidget(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isShown() const { return shown_; }

    static inline const QString text = QStringLiteral("有内容未云备份");

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    bool shown_ = false;
    EventBus::Subscription dirtySub_;
};
