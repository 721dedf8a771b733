/*
 * Keeps the column in step with the sidebar and editor logics: a change in either runs refresh(),
 * which sets the width, swaps the panel if its type changed and lays out the children. A drag
 * takes the other way round: the strip reports its movement to dragBy, which writes a new width
 * into the sidebar logic and leaves the column's own size to refresh().
 */
#include "pages/book/widgets/right_sidebar_widget.h"

#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/editor_bars_common.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The strip reports drags in global coordinates so the moving column does not skew them.
class DragStrip : public QWidget {
public:
    explicit DragStrip(RightSidebarWidget* host)
        : QWidget(host)
        , host_(host) {
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { last_ = e->globalPosition().toPoint().x(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int x = e->globalPosition().toPoint().x();
        // Each move reports only the distance since the previous event, so last_ has to follow.
        // From 900 to 890 dx is -10, and dragBy asks for 310 if the width was 300.
        host_->dragBy(x - last_);
        last_ = x;
    }

private:
    RightSidebarWidget* host_;
    int last_ = 0;
};
} // namespace

RightSidebarWidget::RightSidebarWidget(const Controllers& controllers, BookEditorPresenter* presenter,
                                       QWidget* parent)
    : QWidget(parent)
    , sidebar_(controllers.sidebar)
    , editor_(controllers.editor)
    , config_(controllers.config)
    , presenter_(presenter)
    , strip_(new DragStrip(this)) {
    setFixedWidth(0);
    if (sidebar_)
        connect(sidebar_, &BaseLogic::changed, this, &RightSidebarWidget::refresh);
    if (editor_)
        connect(editor_, &BaseLogic::changed, this, &RightSidebarWidget::refresh);
    // The signals tell only of later changes, so the present state is read once here.
    refresh();
}

void RightSidebarWidget::dragBy(int dx) {
    auto* side = sidebar_.data();
    if (!side || !RightSidebarLogic::isResizable(side->currentPanelType()))
        return;
    side->setPanelWidth(side->currentPanelType(), side->getCurrentWidth() - dx);
}

void RightSidebarWidget::refresh() {
    auto* side = sidebar_.data();
    auto* editor = editor_.data();
    const FeaturePanelType type = side ? side->currentPanelType() : FeaturePanelType::none;
    const bool immersive = editor && editor->isImmersiveMode();
    // Immersive mode takes the width to 0 but leaves the type alone, so the panel survives and
    // comes back as it was.
    const int width = immersive ? 0 : int(side ? side->getCurrentWidth() : 0);
    setFixedWidth(width);
    setVisible(width > 0);
    if (type != shown_) {
        // Deleting the old view also clears the QPointer, so panel_ stays null when no new one is
        // built. shown_ is set before the build, so a nested refresh for the same type does not
        // build a second view.
        delete panel_;
        shown_ = type;
        if (type != FeaturePanelType::none && presenter_) {
            panel_ = presenter_->createSidebarPanel(type);
            if (panel_) {
                panel_->setParent(this);
                // setParent hides a widget, so it has to be shown again.
                panel_->show();
            }
        }
    }
    strip_->setVisible(RightSidebarLogic::isResizable(type));
    // A newly adopted panel lies above its older siblings and covers the whole column; raising the
    // strip lets it receive the mouse.
    strip_->raise();
    layoutChildren();
    update();
}

void RightSidebarWidget::layoutChildren() {
    if (panel_)
        panel_->setGeometry(rect());
    strip_->setGeometry(0, 0, dragStripWidth, height());
}

void RightSidebarWidget::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void RightSidebarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    auto* config = config_;
    EditorBars::paintBand(p, rect(), config, false);
    // The rule along the left edge parts the column from the panes.
    p.fillRect(QRect(0, 0, 1, height()), EditorBars::separatorColor(config));
}
