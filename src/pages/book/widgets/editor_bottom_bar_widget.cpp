#include "pages/book/widgets/editor_bottom_bar_widget.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_bottom_bar_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

using EditorBars::activePane;

namespace {
// A line of short text that changes often in a few places (counts, the time): it is drawn run by
// run, a run being a stretch of digits or of other characters, and each run is shaped once. A new
// count shapes only its digits instead of the whole line with its Chinese characters, which are
// looked up in the fallback fonts each time.
class ShapedRuns {
public:
    void draw(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& color) {
        if (font != font_ || runs_.size() > 256) {
            font_ = font;
            runs_.clear();
        }
        pieces_.clear();
        qreal ascent = 0;
        qreal descent = 0;
        for (qsizetype at = 0; at < text.size();) {
            const bool digits = text.at(at).isDigit();
            qsizetype end = at + 1;
            while (end < text.size() && text.at(end).isDigit() == digits)
                ++end;
            const Run run = shaped(text.mid(at, end - at));
            ascent = std::max(ascent, run.ascent);
            descent = std::max(descent, run.descent);
            pieces_.append(run);
            at = end;
        }
        // One baseline for the whole line, centred as a label centres its line.
        const qreal baseline = rect.top() + (rect.height() - (ascent + descent)) / 2 + ascent;
        p.setPen(color);
        qreal x = rect.left();
        for (const Run& run : std::as_const(pieces_)) {
            if (x >= rect.right() + 1)
                break;
            run.layout->draw(&p, QPointF(x, baseline - run.ascent));
            x += run.advance;
        }
    }

private:
    struct Run {
        std::shared_ptr<QTextLayout> layout;
        qreal advance = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };
    Run shaped(const QString& text) {
        auto at = runs_.find(text);
        if (at != runs_.end())
            return *at;
        Run run;
        run.layout = std::make_shared<QTextLayout>(text, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        run.layout->setTextOption(option);
        run.layout->setCacheEnabled(true);
        run.layout->beginLayout();
        QTextLine line = run.layout->createLine();
        line.setPosition(QPointF(0, 0));
        run.layout->endLayout();
        run.advance = line.horizontalAdvance();
        run.ascent = line.ascent();
        run.descent = line.descent();
        return *runs_.insert(text, run);
    }

    QFont font_;
    QHash<QString, Run> runs_;
    // The runs of the line being drawn (copies: a new run may move those in the cache).
    QList<Run> pieces_;
};
} // namespace

// A line of the status bar. Over a page of one plain colour it paints the band's colour under
// its text itself, so that a new text (every keystroke, every second) repaints the label alone,
// not the band and the page background under it as well. It draws its text as the label would,
// from shaped runs (see ShapedRuns); its style sheet gives it no frame or ground to draw.
class EditorBandLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setGround(std::optional<QColor> ground) {
        // Set each time: polishing the label by its style sheet clears it.
        setAttribute(Qt::WA_OpaquePaintEvent, ground.has_value());
        if (ground == ground_)
            return;
        ground_ = ground;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (ground_)
            p.fillRect(rect(), *ground_);
        runs_.draw(p, contentsRect(), text(), font(), palette().color(foregroundRole()));
    }

private:
    std::optional<QColor> ground_;
    ShapedRuns runs_;
};

namespace {
// The figures line: as wide as the bar gives it, one line high. Its size never depends on its
// text, so a new count (every keystroke) repaints it without measuring the text for the layout.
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
// to the window's, on each keystroke.
class FiguresSlot : public QWidget {
public:
    explicit FiguresSlot(QLabel* figures)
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
    QLabel* figures_;
};

QString labelStyle() {
    static QRgb madeFor = 0;
    static QString style;
    const QRgb title = ThemeUtil::titleColor().rgba();
    if (style.isEmpty() || title != madeFor) {
        madeFor = title;
        style = QStringLiteral("font-size:12px;color:%1;background:transparent;")
                    .arg(QColor::fromRgba(title).name(QColor::HexArgb));
    }
    return style;
}
} // namespace

EditorBottomBarWidget::EditorBottomBarWidget(BookEditorPresenter* presenter, QWidget* parent)
    : QWidget(parent) {
    auto* config = findController<EditorConfigLogic>();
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
    auto* add = new EditorBarButton(QStringLiteral("assets/svgs/add_circle_stroke.svg"), config, [presenter] {
        if (!presenter)
            return;
        presenter->askQuickInputPhrase([](const QString& text) {
            if (auto* editor = findController<BookEditorLogic>())
                fireAndForget(editor->addQuickInputText(text), QStringLiteral("add quick input"));
        });
    });
    add->setIconOnly(true);
    add->setAccessibleName(QStringLiteral("添加快捷输入"));
    quick->addWidget(add);
    manageButton_ = new EditorBarButton(QStringLiteral("assets/svgs/more.svg"), config, [] {
        if (auto* bottom = findController<EditorBottomBarLogic>())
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
    quickButton_ = new EditorBarButton(QStringLiteral("assets/svgs/article_quick.svg"), config, [] {
        if (auto* c = findController<EditorConfigLogic>())
            c->setIsShowQuickInput(!c->isShowQuickInput());
    });
    quickButton_->setIconOnly(true);
    quickButton_->setAccessibleName(QStringLiteral("快捷输入"));
    status->addWidget(quickButton_);
    column->addWidget(statusRow_);

    for (BaseLogic* logic : std::initializer_list<BaseLogic*>{config, findController<EditorBottomBarLogic>(),
                                                              findController<EditorBodyTabManagerLogic>(),
                                                              findController<BookEditorLogic>()})
        if (logic)
            connect(logic, &BaseLogic::changed, this, &EditorBottomBarWidget::refresh);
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

void EditorBottomBarWidget::refresh() {
    auto* config = findController<EditorConfigLogic>();
    auto* bottom = findController<EditorBottomBarLogic>();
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

    const QString style = labelStyle();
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
        EditorBars::setStyleSheetIfChanged(figures_, style);
        // Too narrow a bar (a side panel open) gives up whole figures, the least useful first, so
        // the chapter's count stays readable; only that alone is ever cut.
        figures_->ensurePolished(); // the sheet's font, also before the first show
        const QFontMetricsF metrics(figures_->font());
        const qreal width = std::max(0, figures_->contentsRect().width());
        bool fits = false;
        if (advancesFont_ != figures_->font()) {
            advancesFont_ = figures_->font();
            advances_.clear();
        }
        const QString line = EditorBottomBarLogic::fittedStatusFigures(
            in, width, [this, &metrics, &fits, width](const QString& text) {
                // A line well inside the bar by its characters' widths fits: measured whole, its
                // Chinese characters are looked up in the fallback fonts on every keystroke.
                const qreal summed = summedAdvance(metrics, text);
                if (summed >= 0 && summed * 1.05 + 4 <= width) {
                    fits = true;
                    return summed;
                }
                const qreal advance = metrics.horizontalAdvance(text);
                fits = advance <= width;
                return advance;
            });
        figures_->setText(fits ? line : metrics.elidedText(line, Qt::ElideRight, width));
        if (const QString tip = EditorBottomBarLogic::statusFigures(in); tip != figures_->toolTip())
            figures_->setToolTip(tip);
    }
    const bool clockOn =
        (!config || config->isShowSystemTime()) && bottom && !bottom->currentTime().isEmpty();
    clock_->setVisible(clockOn);
    clockGap_->setVisible(clockOn);
    if (clockOn) {
        EditorBars::setStyleSheetIfChanged(clock_, style);
        // The time changes once a second, the bar refreshes on every keystroke.
        if (clock_->text() != bottom->currentTime() || clock_->width() == 0) {
            clock_->setText(bottom->currentTime());
            clock_->setFixedWidth(clock_->sizeHint().width());
        }
    }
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
    auto* editor = findController<BookEditorLogic>();
    const QStringList phrases = editor ? editor->quickInputList() : QStringList();
    if (phrases == shownPhrases_ && phraseCells_.size() == phrases.size())
        return;
    shownPhrases_ = phrases;
    qDeleteAll(phraseCells_);
    phraseCells_.clear();
    auto* config = findController<EditorConfigLogic>();
    for (int i = 0; i < phrases.size(); ++i) {
        auto* label = new ThemedLabel(phrases[i], 12, [] { return ThemeUtil::titleColor(); });
        label->setAlignment(Qt::AlignCenter);
        auto* cell = new EditorBarButton(QString(), config, {});
        cell->setContent(label);
        cell->setFixedSize(label->sizeHint().width() + 20, 44);
        // The phrase at this position when clicked: the list may have changed since.
        cell->setOnTap([i](QWidget*, QPoint) {
            auto* editor = findController<BookEditorLogic>();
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
    EditorBars::paintBand(p, rect(), findController<EditorConfigLogic>(), true);
    if (quickRow_->isVisible())
        p.fillRect(QRect(0, quickRow_->geometry().bottom(), width(), 1),
                   EditorBars::separatorColor(findController<EditorConfigLogic>()));
}

void EditorBottomBarWidget::resizeEvent(QResizeEvent*) {
    // The figures are cut to the width they get.
    refresh();
}
