#include "pages/book/widgets/editor_top_bar_widget.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "logic/controller_registry.h"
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

using EditorBars::activePane;

namespace {
const QColor grey = [] {
    QColor c(0xFF9E9E9E);
    c.setAlphaF(0.5f);
    return c;
}();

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

EditorTopBarWidget::EditorTopBarWidget(BookEditorPresenter* presenter, QWidget* parent)
    : QWidget(parent)
    , presenter_(presenter) {
    auto* config = findController<EditorConfigLogic>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* editor = findController<BookEditorLogic>();
    titleStrip_ = new QWidget;
    auto* strip = new QVBoxLayout(titleStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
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
    const auto add = [&](Slot slot, const QString& icon, const QString& label, std::function<void()> action) {
        auto* b = new EditorBarButton(QStringLiteral("assets/svgs/") + icon + QStringLiteral(".svg"), config,
                                      std::move(action));
        b->setFixedSize(56, 40);
        b->setLook({.label = label, .color = {}, .labelColor = {}, .selected = false, .highlighted = false});
        buttons_.insert(slot, b);
        row->addWidget(b);
    };
    add(back, QStringLiteral("arrow_left"), QStringLiteral("返回"), [this] { exitEditor(); });
    add(catalogue, QStringLiteral("article_menu"), QStringLiteral("目录"), [] {
        if (auto* menu = findController<BookMenuLogic>())
            menu->updateCollapseStatus();
    });
    row->addWidget(new Divider(config));
    std::function<void()> openConflictList;
    if (presenter_)
        openConflictList = [presenter] { presenter->openConflictList(); };
    sync_ = new SyncHandleWidget(
        std::make_shared<SyncHandleLogic>(), 2,
        [](const SyncStateUpdateEvent& event) {
            if (auto* top = findController<EditorTopBarLogic>())
                top->onSyncCallback(event);
        },
        std::move(openConflictList), presenter_ ? presenter_->host() : nullptr,
        EditorBars::coverColor(config));
    row->addWidget(sync_);
    add(undo, QStringLiteral("arrow_circle_left"), QStringLiteral("撤销"), [] {
        if (auto* pane = activePane())
            pane->undo();
    });
    add(redo, QStringLiteral("arrow_circle_right"), QStringLiteral("重做"), [] {
        if (auto* pane = activePane())
            pane->redo();
    });
    add(format, QStringLiteral("format"), QStringLiteral("一键排版"), [] {
        if (auto* pane = activePane())
            pane->formatChapter();
    });
    add(findReplace, QStringLiteral("article_search"), QStringLiteral("查找替换"), {});
    add(fullSearch, QStringLiteral("full_search"), QStringLiteral("全文搜索"), [] {
        if (auto* search = findController<BookFullSearchLogic>())
            search->switchFullSearchPanel();
    });
    add(history, QStringLiteral("article_history"), QStringLiteral("章节历史"), [this] {
        auto* pane = activePane();
        if (pane && pane->chapter() && presenter_)
            presenter_->openChapterHistory();
    });
    add(smartCorrection, QStringLiteral("bug"), QStringLiteral("智能纠错"), {});
    row->addWidget(new Divider(config));
    add(sensitive, QStringLiteral("safe"), QStringLiteral("敏感词"), [this] {
        if (presenter_)
            presenter_->openSensitiveCheck();
    });
    add(randomName, QStringLiteral("arrow_circle_double"), QStringLiteral("随机取名"), [this] {
        if (presenter_)
            presenter_->openRandomNames();
    });
    add(lock, QStringLiteral("lock_app"), QStringLiteral("坐牢"), [this] { showLockAppDialog(); });
    row->addWidget(new Divider(config));
    const auto panel = [](FeaturePanelType type) {
        return [type] {
            if (auto* side = findController<RightSidebarLogic>())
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

    const auto listen = [this](BaseLogic* logic) {
        if (logic)
            connect(logic, &BaseLogic::changed, this, &EditorTopBarWidget::refresh);
    };
    listen(config);
    listen(editor);
    listen(findController<BookMenuLogic>());
    listen(findController<EditorBodyTabManagerLogic>());
    listen(findController<RightSidebarLogic>());
    listen(findController<EditorTopBarLogic>());
    listen(findController<EditorSearchBoxLogic>());
    listen(findController<BookFullSearchLogic>());
    refresh();
}

void EditorTopBarWidget::refresh() {
    auto* editor = findController<BookEditorLogic>();
    auto* top = findController<EditorTopBarLogic>();
    auto* side = findController<RightSidebarLogic>();
    auto* search = findController<EditorSearchBoxLogic>();
    auto* pane = activePane();
    const bool locked = top && top->isKioskMode();
    const bool hasChapter = pane && pane->chapter();

    // Read on every refresh: "修改信息" renames the book while the editor is open.
    const QString name =
        QStringLiteral("《") + (editor ? QString(editor->book().name) : QString()) + QStringLiteral("》");
    if (caption_) {
        caption_->setVisible(!locked);
        caption_->setTitle(name);
    }
    // A new text lays the bar out again: the bar refreshes on every keystroke (the undo button).
    if (title_->text() != name)
        title_->setText(name);
    title_->setVisible(!caption_ || locked);
    toolbar_->setVisible(!(editor && editor->isImmersiveMode()));

    const FeaturePanelType open = side ? side->currentPanelType() : FeaturePanelType::none;
    const auto look = [&](Slot slot, bool greyed, bool selected = false) {
        EditorBarButton::Look l = buttons_[slot]->look();
        l.color = greyed ? std::optional<QColor>(grey) : std::nullopt;
        l.selected = selected;
        buttons_[slot]->setLook(l);
    };
    look(undo, !(hasChapter && pane->isCanUndo()));
    look(redo, !(hasChapter && pane->isCanCancelUndo()));
    look(format, !hasChapter);
    const auto* menu = findController<BookMenuLogic>();
    look(catalogue, false, menu && !menu->isCollapsed());
    look(findReplace, !hasChapter, search && search->isShow());
    look(fullSearch, false, open == FeaturePanelType::fullSearch);
    look(history, !hasChapter);
    look(smartCorrection, !hasChapter, open == FeaturePanelType::smartCorrection);
    look(font, false, open == FeaturePanelType::settingFont);
    look(formatSet, false, open == FeaturePanelType::settingFormat);
    look(theme, false, open == FeaturePanelType::settingBackground);
    look(more, false, open == FeaturePanelType::settingMore);
    // Without a chapter the find box and proofreading have nothing to act on.
    buttons_[findReplace]->setAction(hasChapter ? std::function<void()>([] {
        if (auto* s = findController<EditorSearchBoxLogic>())
            s->switchSearchBarDisplay();
    })
                                                : std::function<void()>());
    buttons_[smartCorrection]->setAction(hasChapter ? std::function<void()>([] {
        if (auto* correction = findController<TextSmartCorrectionLogic>())
            correction->switchTextSmartCorrectionPanel();
    })
                                                    : std::function<void()>());
    EditorBarButton::Look lockLook = buttons_[lock]->look();
    lockLook.label = top ? top->lockAppTitle() : QStringLiteral("坐牢");
    lockLook.labelColor =
        locked ? std::optional<QColor>(QColor::fromRgba(ThemeUtil::redAccentColor)) : std::nullopt;
    buttons_[lock]->setLook(lockLook);
    const EditorBars::BandLook band = EditorBars::bandLook(findController<EditorConfigLogic>());
    if (band != band_) {
        band_ = band;
        update();
    }
}

void EditorTopBarWidget::exitEditor() {
    auto* top = findController<EditorTopBarLogic>();
    if (top && top->isKioskMode()) {
        EditorAlert alert;
        alert.content = lockAlert;
        alert.confirmText = QStringLiteral("我知道了");
        alert.hideCancel = true;
        if (presenter_)
            presenter_->alert(alert);
        return;
    }
    if (auto* editor = findController<BookEditorLogic>())
        fireAndForget(editor->leaveEditor(), QStringLiteral("leave editor"));
    else if (BookEditorLogic::windowPort().back)
        BookEditorLogic::windowPort().back();
}

void EditorTopBarWidget::showLockAppDialog() {
    auto* top = findController<EditorTopBarLogic>();
    if (!top || top->isKioskMode() || !presenter_)
        return;
    presenter_->openLockApp([](const LockAppModel& model) {
        if (auto* t = findController<EditorTopBarLogic>())
            t->startLock(model);
    });
}

void EditorTopBarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    EditorBars::paintBand(p, rect(), findController<EditorConfigLogic>(), false);
}
