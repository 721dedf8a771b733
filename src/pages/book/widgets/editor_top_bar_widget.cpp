/*
 * Builds the editor's title strip and toolbar and keeps them in step with the session's
 * controllers. Clicks go to a logic or to the presenter, and the active pane is asked for anew
 * each time, so buttons follow tab switches. In return, the changed signals of the connected
 * logics all lead to refresh(), which reads the whole state again and sets the look of the
 * buttons. The constructor fills buttons_ before its first refresh(), which relies on the entries
 * being there.
 */
#include "pages/book/widgets/editor_top_bar_widget.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "logic/sync_handle_logic.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_full_search_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_search_box_logic.h"
#include "pages/book/logics/editor_top_bar_logic.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "platform/platform_util.h"
#include "widget/sync_handle_widget.h"
#include "widget/themed_label.h"
#include "widget/window_title_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {
const QColor grey = [] {
    QColor c(0xFF9E9E9E);
    // This QColor constructor ignores the alpha of the number it is given, so the half opacity has
    // to be set separately.
    c.setAlphaF(0.5f);
    return c;
}();

// A one-pixel line in the middle of an 11-pixel strip, with five pixels free on each side. The
// colour is asked for at each paint, so a changed config needs only a repaint.
class Divider : public QWidget {
public:
    explicit Divider(EditorConfigLogic* config)
        : config_(config) {
        setFixedSize(11, 15);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(5, 0, 1, 15), EditorBars::separatorColor(config_));
    }

private:
    EditorConfigLogic* config_;
};
} // namespace

EditorTopBarWidget::EditorTopBarWidget(Controllers controllers, BookEditorPresenter* presenter,
                                       QWidget* parent)
    : QWidget(parent)
    , c_(std::move(controllers))
    , presenter_(presenter) {
    auto* config = c_.config;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* editor = c_.editor;
    titleStrip_ = new QWidget;
    auto* strip = new QVBoxLayout(titleStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    // On Windows 7 there is no caption of our own, and caption_ stays null; title_ then shows the
    // book's name.
    caption_ = PlatformUtil::isWindows7 ? nullptr : new WindowTitleBar(QString());
    if (caption_)
        strip->addWidget(caption_);
    // The name is the author's or another device's text: painted as plain text.
    title_ = new ThemedLabel(QString(), 14, [] { return ThemeUtil::titleColor(); });
    title_->setObjectName(QStringLiteral("editorBookName"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFixedHeight(26);
    strip->addWidget(title_);
    column->addWidget(titleStrip_);

    toolbar_ = new QWidget;
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    row->addSpacing(10);
    // Creates a button, files it under its slot and appends it to the row, so the order of calls
    // is the order on screen. refresh() uses the entries unchecked: each slot it names has to be
    // added here.
    const auto add = [&](Slot slot, const QString& icon, const QString& label, std::function<void()> action) {
        auto* b = new EditorBarButton(QStringLiteral("assets/svgs/") + icon + QStringLiteral(".svg"), config,
                                      std::move(action));
        b->setFixedSize(56, 40);
        b->setLook({.label = label, .color = {}, .labelColor = {}, .selected = false, .highlighted = false});
        buttons_.insert(slot, b);
        row->addWidget(b);
    };
    add(back, QStringLiteral("arrow_left"), QStringLiteral("返回"), [this] { exitEditor(); });
    add(catalogue, QStringLiteral("article_menu"), QStringLiteral("目录"), [this] {
        if (auto* menu = c_.menu)
            menu->updateCollapseStatus();
    });
    row->addWidget(new Divider(config));
    // The sync callback holds the top bar logic through a QPointer, so a result that arrives after
    // that logic is gone is dropped.
    sync_ = new SyncHandleWidget(
        std::make_shared<SyncHandleLogic>(), 2,
        [top = QPointer<EditorTopBarLogic>(c_.topBar)](const SyncStateUpdateEvent& event) {
            if (top)
                top->onSyncCallback(event);
        },
        std::make_shared<PageSyncPresenter<BookEditorPresenter*>>(presenter_ ? presenter_->host() : nullptr,
                                                                  presenter_),
        EditorBars::coverColor(config));
    row->addWidget(sync_);
    // The pane is looked up on the click and not captured here, so undo reaches the tab that is
    // active at that moment.
    add(undo, QStringLiteral("arrow_circle_left"), QStringLiteral("撤销"), [this] {
        if (auto* pane = activePane())
            pane->undo();
    });
    add(redo, QStringLiteral("arrow_circle_right"), QStringLiteral("重做"), [this] {
        if (auto* pane = activePane())
            pane->redo();
    });
    add(format, QStringLiteral("format"), QStringLiteral("一键排版"), [this] {
        if (auto* pane = activePane())
            pane->formatChapter();
    });
    // Starts without an action. refresh() gives it one while a chapter is open and takes it away
    // again when there is none; the same goes for smartCorrection below.
    add(findReplace, QStringLiteral("article_search"), QStringLiteral("查找替换"), {});
    add(fullSearch, QStringLiteral("full_search"), QStringLiteral("全文搜索"), [this] {
        if (auto* search = c_.fullSearch)
            search->switchFullSearchPanel();
    });
    add(history, QStringLiteral("article_history"), QStringLiteral("章节历史"), [this] {
        auto* pane = activePane();
        // Passes on the lookup function and not the pane it found, so the receiver can ask again
        // for the active pane later.
        if (pane && pane->chapter() && presenter_)
            presenter_->openChapterHistory(c_.activePane);
    });
    add(smartCorrection, QStringLiteral("bug"), QStringLiteral("智能纠错"), {});
    row->addWidget(new Divider(config));
    add(sensitive, QStringLiteral("safe"), QStringLiteral("敏感词"), [this] {
        // Here the pane itself is passed, as it is at the click, and it may be null.
        if (presenter_)
            presenter_->openSensitiveCheck(activePane());
    });
    add(randomName, QStringLiteral("arrow_circle_double"), QStringLiteral("随机取名"), [this] {
        if (presenter_)
            presenter_->openRandomNames();
    });
    add(lock, QStringLiteral("lock_app"), QStringLiteral("坐牢"), [this] { showLockAppDialog(); });
    row->addWidget(new Divider(config));
    // Makes the action for one settings panel. The type is captured by value because the inner
    // function outlives this call.
    const auto panel = [this](FeaturePanelType type) {
        return [this, type] {
            if (auto* side = c_.sidebar)
                side->togglePanel(type);
        };
    };
    add(font, QStringLiteral("font"), QStringLiteral("字体"), panel(FeaturePanelType::settingFont));
    add(formatSet, QStringLiteral("format_set"), QStringLiteral("排版"),
        panel(FeaturePanelType::settingFormat));
    add(theme, QStringLiteral("theme"), QStringLiteral("主题"), panel(FeaturePanelType::settingBackground));
    add(more, QStringLiteral("settings_stroke"), QStringLiteral("更多"),
        panel(FeaturePanelType::settingMore));
    row->addStretch(1);
    column->addWidget(toolbar_);

    // Controllers may be null and are then skipped. smartCorrection is not connected: refresh()
    // learns from the sidebar's panel type whether its panel is open.
    const auto listen = [this](BaseLogic* logic) {
        if (logic)
            connect(logic, &BaseLogic::changed, this, &EditorTopBarWidget::refresh);
    };
    listen(config);
    listen(editor);
    listen(c_.menu);
    listen(c_.panes);
    listen(c_.sidebar);
    listen(c_.topBar);
    listen(c_.searchBox);
    listen(c_.fullSearch);
    refresh();
}

// Works everything out from the controllers as they are now and keeps no record of what changed,
// so it can run after any signal and in any order. A missing editor, top bar, sidebar, search box,
// menu or pane counts as empty or closed.
void EditorTopBarWidget::refresh() {
    auto* editor = c_.editor;
    auto* top = c_.topBar;
    auto* side = c_.sidebar;
    auto* search = c_.searchBox;
    auto* pane = activePane();
    const bool locked = top && top->isKioskMode();
    const bool hasChapter = pane && pane->chapter();

    // Read on every refresh: "修改信息" renames the book while the editor is open.
    const QString name =
        QStringLiteral("《") + (editor ? QString(editor->book().name) : QString()) + QStringLiteral("》");
    if (caption_) {
        // The kiosk lock takes the caption away, and with it the book's name; title_ steps in
        // below.
        caption_->setVisible(!locked);
        caption_->setTitle(name);
    }
    // A new text lays the bar out again: the bar refreshes on every keystroke (the undo button).
    if (title_->text() != name)
        title_->setText(name);
    // The name stands in one place at a time: in the label when there is no caption or the lock is
    // on, otherwise in the caption.
    title_->setVisible(!caption_ || locked);
    // Immersive mode hides the toolbar alone; the title strip stays.
    toolbar_->setVisible(!(editor && editor->isImmersiveMode()));

    const FeaturePanelType open = side ? side->currentPanelType() : FeaturePanelType::none;
    // Starts from the button's present look, so the label set in the constructor is kept. Greying
    // only changes the colour and does not block clicks; an empty colour brings back the default.
    const auto look = [&](Slot slot, bool greyed, bool selected = false) {
        EditorBarButton::Look l = buttons_[slot]->look();
        l.color = greyed ? std::optional<QColor>(grey) : std::nullopt;
        l.selected = selected;
        buttons_[slot]->setLook(l);
    };
    // hasChapter is tested first and is false for a null pane, so the pane is not touched without
    // one.
    look(undo, !(hasChapter && pane->isCanUndo()));
    look(redo, !(hasChapter && pane->isCanCancelUndo()));
    look(format, !hasChapter);
    const auto* menu = c_.menu;
    look(catalogue, false, menu && !menu->isCollapsed());
    look(findReplace, !hasChapter, search && search->isShow());
    // The panel buttons all compare against the one open panel, so at most one of them is
    // selected. The catalogue and the find box have their own state and can be selected beside it.
    look(fullSearch, false, open == FeaturePanelType::fullSearch);
    look(history, !hasChapter);
    look(smartCorrection, !hasChapter, open == FeaturePanelType::smartCorrection);
    look(font, false, open == FeaturePanelType::settingFont);
    look(formatSet, false, open == FeaturePanelType::settingFormat);
    look(theme, false, open == FeaturePanelType::settingBackground);
    look(more, false, open == FeaturePanelType::settingMore);
    // Without a chapter the find box and proofreading have nothing to act on.
    buttons_[findReplace]->setAction(hasChapter ? std::function<void()>([this] {
        if (auto* s = c_.searchBox)
            s->switchSearchBarDisplay();
    })
                                                : std::function<void()>());
    buttons_[smartCorrection]->setAction(hasChapter ? std::function<void()>([this] {
        if (auto* correction = c_.smartCorrection)
            correction->switchTextSmartCorrectionPanel();
    })
                                                    : std::function<void()>());
    // The lock button is never greyed: its label comes from the top bar logic and turns red while
    // locked.
    EditorBarButton::Look lockLook = buttons_[lock]->look();
    lockLook.label = top ? top->lockAppTitle() : QStringLiteral("坐牢");
    lockLook.labelColor =
        locked ? std::optional<QColor>(QColor::fromRgba(ThemeUtil::redAccentColor)) : std::nullopt;
    buttons_[lock]->setLook(lockLook);
    const EditorBars::BandLook band = EditorBars::bandLook(c_.config);
    // Compared with the last band because refreshes are frequent: the background is repainted only
    // when its look has changed.
    if (band != band_) {
        band_ = band;
        update();
    }
}

// An unset callback must not be called, so it gives null here. The callback may return null as
// well, and callers have to check.
EditorBodyTabLogic* EditorTopBarWidget::activePane() const {
    return c_.activePane ? c_.activePane() : nullptr;
}

// Leaves in one of three ways. While locked, it only shows an alert with a single confirm button
// and stays. With an editor, leaveEditor() is started and not waited for. Without one, the
// window's back function is used if it is set.
void EditorTopBarWidget::exitEditor() {
    auto* top = c_.topBar;
    if (top && top->isKioskMode()) {
        EditorAlert alert;
        alert.content = lockAlert;
        alert.confirmText = QStringLiteral("我知道了");
        alert.hideCancel = true;
        if (presenter_)
            presenter_->alert(alert);
        return;
    }
    if (auto* editor = c_.editor)
        fireAndForget(editor->leaveEditor(), QStringLiteral("leave editor"));
    else if (BookEditorLogic::windowPort().back)
        BookEditorLogic::windowPort().back();
}

// Does nothing while a lock is already running. Otherwise the lock starts only when the dialog
// calls back with a LockAppModel.
void EditorTopBarWidget::showLockAppDialog() {
    auto* top = c_.topBar;
    if (!top || top->isKioskMode() || !presenter_)
        return;
    // The dialog may outlive the page and its session.
    presenter_->openLockApp([top = QPointer<EditorTopBarLogic>(top)](const LockAppModel& model) {
        if (top)
            top->startLock(model);
    });
}

void EditorTopBarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Paints from the config directly; band_ serves only to decide in refresh() whether a repaint
    // is needed.
    EditorBars::paintBand(p, rect(), c_.config, false);
}
