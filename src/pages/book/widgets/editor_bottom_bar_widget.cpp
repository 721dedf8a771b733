#include "pages/book/widgets/editor_bottom_bar_widget.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/editor_band_label.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The figures line: as wide as the bar gives it, one line high. Its size never depends on its
// text, so a new count (each second while the author types) repaints it without measuring the
// text for the layout.
class FiguresLabel : public EditorBandLabel {
public:
    using EditorBandLabel::EditorBandLabel;
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        return {0, fontMetrics().height() + m.top() + m.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// The place the bar's layout gives the figures line, which fills it at a fixed size: a label
// whose size may change asks the layout again on every new text, and with it every layout up
// to the window's, on each new count.
class FiguresSlot : public QWidget {
public:
    explicit FiguresSlot(QWidget* figures)
        : figures_(figures) {
        figures_->setParent(this);
        figures_->setFixedSize(0, 0);
    }
    QSize sizeHint() const override { return figures_->sizeHint(); }
    QSize minimumSizeHint() const override { return figures_->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        figures_->setFixedSize(event->size());
        QWidget::resizeEvent(event);
    }

private:
    QWidget* figures_;
};
} // namespace

EditorBottomBarWidget::EditorBottomBarWidget(Controllers controllers, BookEditorPresenter* presenter,
                                             QWidget* parent)
    : QWidget(parent)
    , c_(std::move(controllers)) {
    auto* config = c_.config;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);

    quickRow_ = new QWidget;
    quickRow_->setFixedHeight(44);
    auto* quick = new QHBoxLayout(quickRow_);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* phrases = new QWidget;
    phrasesRow_ = new QHBoxLayout(phrases);
    phrasesRow_->setContentsMargins(0, 0, 0, 0);
    phrasesRow_->setSpacing(0);
    phrasesRow_->addStretch(1);
    scroll->setWidget(phrases);
    // setWidget turns the fill on, with the palette of that moment: the bar's own ground shows
    // through instead, so a theme switch leaves no strip of the old colour.
    phrases->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    quick->addWidget(scroll, 1);
    auto* add =
        new EditorBarButton(QStringLiteral("assets/svgs/add_circle_stroke.svg"), config, [this, presenter] {
            if (!presenter)
                return;
            // The question may outlive the page and its session.
            presenter->askQuickInputPhrase(
                [editor = QPointer<BookEditorLogic>(c_.editor)](const QString& text) {
                    if (editor)
                        fireAndForget(editor->addQuickInputText(text), QStringLiteral("add quick input"));
                });
        });
    add->setIconOnly(true);
    add->setAccessibleName(QStringLiteral("添加快捷输入"));
    quick->addWidget(add);
    manageButton_ = new EditorBarButton(QStringLiteral("assets/svgs/more.svg"), config, [this] {
        if (auto* bottom = c_.statusBar)
            bottom->showBookQuickInputDialog();
    });
    auto* manage = manageButton_;
    manage->setIconOnly(true);
    manage->setAccessibleName(QStringLiteral("管理快捷输入"));
    quick->addWidget(manage);
    quick->addSpacing(10);
    column->addWidget(quickRow_);

    statusRow_ = new QWidget;
    statusRow_->setFixedHeight(44);
    auto* status = new QHBoxLayout(statusRow_);
    status->setContentsMargins(5, 0, 5, 0);
    status->setSpacing(0);
    figures_ = new FiguresLabel;
    // Its width is read on every refresh: a desktop window has no safe area, and asking for one
    // walks up to the window each time.
    figures_->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    figuresSlot_ = new FiguresSlot(figures_);
    figuresSlot_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->addWidget(figuresSlot_, 1);
    status->addStretch(0);
    clock_ = new EditorBandLabel;
    // As high as the row and as wide as its text (see refresh): a fixed size, so that a new
    // second lays the window out again only when the time's width changed.
    clock_->setFixedSize(0, statusRow_->height());
    status->addWidget(clock_);
    clockGap_ = new QWidget;
    clockGap_->setFixedWidth(10);
    status->addWidget(clockGap_);
    QPointer<EditorBottomBarWidget> self(this);
    themeButton_ = new EditorBarButton(QStringLiteral("assets/svgs/night_mode.svg"), config, [self] {
        auto task = [self]() -> QCoro::Task<> {
            auto switching = ThemeUtil::switchThemeMode();
            co_await std::move(switching);
            if (self)
                self->refresh();
        };
        fireAndForget(task(), QStringLiteral("switch theme"));
    });
    themeButton_->setIconOnly(true);
    themeButton_->setAccessibleName(QStringLiteral("切换主题"));
    status->addWidget(themeButton_);
    quickButton_ = new EditorBarButton(QStringLiteral("assets/svgs/article_quick.svg"), config, [config] {
        if (auto* c = config)
            c->setIsShowQuickInput(!c->isShowQuickInput());
    });
    quickButton_->setIconOnly(true);
    quickButton_->setAccessibleName(QStringLiteral("快捷输入"));
    status->addWidget(quickButton_);
    column->addWidget(statusRow_);

    for (BaseLogic* logic : std::initializer_list<BaseLogic*>{config, c_.panes, c_.editor})
        if (logic)
            connect(logic, &BaseLogic::changed, this, &EditorBottomBarWidget::refresh);
    if (auto* bottom = c_.statusBar)
        connect(bottom, &BaseLogic::changed, this, &EditorBottomBarWidget::refreshFigures);
    refresh();
}

bool EditorBottomBarWidget::hasFigures() const {
    return !figuresSlot_->isHidden();
}

QString EditorBottomBarWidget::figuresText() const {
    return hasFigures() ? figures_->toolTip() : QString();
}

QString EditorBottomBarWidget::shownFiguresText() const {
    return hasFigures() ? figures_->text() : QString();
}

QString EditorBottomBarWidget::clockText() const {
    return clock_->isHidden() ? QString() : clock_->text();
}

QList<QWidget*> EditorBottomBarWidget::phraseCells() const {
    return phraseCells_;
}

QWidget* EditorBottomBarWidget::quickInputManageButton() const {
    return manageButton_;
}

EditorBodyTabLogic* EditorBottomBarWidget::activePane() const {
    return c_.activePane ? c_.activePane() : nullptr;
}

void EditorBottomBarWidget::refresh() {
    auto* config = c_.config;
    if (config && config->isHideBottomToolBar()) {
        setFixedHeight(0);
        hide();
        return;
    }
    if (isHidden())
        show();
    const bool quickOn = config && config->isShowQuickInput();
    quickRow_->setVisible(quickOn);
    setFixedHeight(1 + 44 + (quickOn ? 44 : 0));
    if (quickOn)
        rebuildPhrases();

    const QColor textColor = ThemeUtil::titleColor();
    figures_->setTextColor(textColor);
    clock_->setTextColor(textColor);
    refreshFigures();
    // A new font (the theme's) gives the same time another width.
    fitClock();
    themeButton_->setLook({.label = {},
                           .color = {},
                           .labelColor = {},
                           .selected = false,
                           .highlighted = ThemeUtil::isDarkMode()});
    quickButton_->setLook(
        {.label = {}, .color = {}, .labelColor = {}, .selected = false, .highlighted = quickOn});
    const EditorBars::BandLook band = EditorBars::bandLook(config);
    if (band != band_) {
        band_ = band;
        update();
    }
    const std::optional<QColor> ground = EditorBars::bandGround(config);
    figures_->setGround(ground);
    clock_->setGround(ground);
}

void EditorBottomBarWidget::refreshFigures() {
    if (isHidden())
        return;
    auto* config = c_.config;
    auto* bottom = c_.statusBar;
    auto* pane = activePane();
    const bool hasChapter = pane && pane->chapter();
    figuresSlot_->setVisible(hasChapter);
    if (hasChapter && bottom) {
        StatusFigureInput in;
        in.showSpeed = !config || config->isShowRealTimeWriteSpeed();
        in.showWordCount = !config || config->isShowWordCount();
        in.typed = bottom->typedCount();
        in.writeSeconds = bottom->writeSeconds();
        in.idleSeconds = bottom->idleSeconds();
        const TextSelection& sel = pane->contentController()->selection();
        in.selected = sel.isValid() ? std::abs(sel.extentOffset - sel.baseOffset) : 0;
        in.wordCount = pane->chapter()->wordCount;
        in.feePer1kWords = config ? config->feePer1kWords() : 0;
        // Too narrow a bar (a side panel open) gives up whole figures, the least useful first, so
        // the chapter's count stays readable; only that alone is ever cut.
        const QFontMetricsF metrics(figures_->font());
        const qreal width = std::max(0, figures_->contentsRect().width());
        bool fits = false;
        if (advancesFont_ != figures_->font()) {
            advancesFont_ = figures_->font();
            advances_.clear();
        }
        QString whole;
        const QString line = EditorBottomBarLogic::fittedStatusFigures(
            in, width,
            [this, &metrics, &fits, width](const QString& text) {
                // A line well inside the bar by its characters' widths fits: measured whole, its
                // Chinese characters are looked up in the fallback fonts on every refresh.
                const qreal summed = summedAdvance(metrics, text);
                if (summed >= 0 && summed * 1.05 + 4 <= width) {
                    fits = true;
                    return summed;
                }
                const qreal advance = metrics.horizontalAdvance(text);
                fits = advance <= width;
                return advance;
            },
            &whole);
        figures_->setText(fits ? line : metrics.elidedText(line, Qt::ElideRight, width));
        if (whole != figures_->toolTip())
            figures_->setToolTip(whole);
    }
    const bool clockOn =
        (!config || config->isShowSystemTime()) && bottom && !bottom->currentTime().isEmpty();
    clock_->setVisible(clockOn);
    clockGap_->setVisible(clockOn);
    if (clockOn) {
        // The time changes once a second, the bar refreshes also with each move of the caret.
        if (clock_->text() != bottom->currentTime()) {
            clock_->setText(bottom->currentTime());
            fitClock();
        }
    }
}

void EditorBottomBarWidget::fitClock() {
    if (const int width = clock_->sizeHint().width(); clock_->width() != width)
        clock_->setFixedWidth(width);
}

qreal EditorBottomBarWidget::summedAdvance(const QFontMetricsF& metrics, const QString& text) {
    qreal sum = 0;
    for (const QChar c : text) {
        if (c.isSurrogate())
            return -1;
        auto at = advances_.constFind(c.unicode());
        if (at == advances_.cend()) {
            // The figures use a few dozen characters; anything else is measured whole.
            if (advances_.size() >= 256)
                return -1;
            at = advances_.insert(c.unicode(), metrics.horizontalAdvance(c));
        }
        sum += *at;
    }
    return sum;
}

void EditorBottomBarWidget::rebuildPhrases() {
    auto* editor = c_.editor;
    const QStringList phrases = editor ? editor->quickInputList() : QStringList();
    if (phrases == shownPhrases_ && phraseCells_.size() == phrases.size())
        return;
    shownPhrases_ = phrases;
    qDeleteAll(phraseCells_);
    phraseCells_.clear();
    auto* config = c_.config;
    for (int i = 0; i < phrases.size(); ++i) {
        auto* label = new ThemedLabel(phrases[i], 12, [] { return ThemeUtil::titleColor(); });
        label->setAlignment(Qt::AlignCenter);
        auto* cell = new EditorBarButton(QString(), config, {});
        cell->setContent(label);
        cell->setFixedSize(label->sizeHint().width() + 20, 44);
        // The phrase at this position when clicked: the list may have changed since.
        cell->setOnTap([this, i](QWidget*, QPoint) {
            auto* editor = c_.editor;
            auto* pane = activePane();
            if (!editor || !pane || i >= editor->quickInputList().size())
                return;
            pane->insertTextAtCurrentCursor(editor->quickInputList().at(i));
        });
        phrasesRow_->insertWidget(i, cell);
        phraseCells_ << cell;
    }
}

void EditorBottomBarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    EditorBars::paintBand(p, rect(), c_.config, true);
    if (quickRow_->isVisible())
        p.fillRect(QRect(0, quickRow_->geometry().bottom(), width(), 1),
                   EditorBars::separatorColor(c_.config));
}

void EditorBottomBarWidget::resizeEvent(QResizeEvent*) {
    // The figures are cut to the width they get.
    refresh();
}
