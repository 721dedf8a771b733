/*
 * Shows a proofreading panel and turns taps in it into calls on the correction logic. Data flows
 * one way: a `changed` signal from the logic or the pane manager runs `refresh`, which reads the
 * cost, the check state and the findings again and updates the widgets, while typing in the pane
 * updates just the cost line. The tap handlers alter no widget themselves; what they cause comes
 * back through the next `changed`. Rows are built from the finding texts and remember an index,
 * which is resolved against the logic at the click. `logic_` and `pane_` are guarded pointers and
 * are tested before use, since either may go away before the panel.
 */
#include "pages/book/widgets/text_smart_correction_widget.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/text_smart_correction_logic.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"
#include "widget/rounded_fill.h"
#include "widget/svg_asset_widget.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Handed on as a function pointer rather than as a QColor, so a run asks for the colour each time
// it paints and a theme change needs no new runs.
QColor title() {
    return ThemeUtil::titleColor();
}
// The plain accent, as the links and runs take their colour.
QColor (*const accent)() = &accentColor;

QColor subtitle() {
    return ThemeUtil::subtitleColor();
}

// The check button: a filled box in the title colour with its label.
class CheckButton : public MouseHover {
public:
    // Has no child widget: the text is painted from `label`. Whoever assigns `label` must call
    // `update()` as well, as `refresh` does, or the old text stays on screen.
    explicit CheckButton(QWidget* parent)
        : MouseHover(parent) {
        setFixedSize(76, 30);
        setFont(pixelSized(font(), 12));
    }
    QString label;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRoundedRect(p, QRectF(rect()), 5, title());
        // The fill is the title colour, which follows the theme, so the text colour has to switch
        // with it to stay readable.
        p.setPen(ThemeUtil::isDarkMode() ? QColor(0xFF292C33) : QColor(Qt::white));
        p.drawText(rect(), Qt::AlignCenter, label);
    }
};

// A finding row: the editor's cover colour under the pointer.
class FindingRow : public MouseHover {
public:
    // Keeps `config` as a plain pointer and reads it when painting, so it must outlive the row.
    FindingRow(EditorConfigLogic* config, QWidget* parent)
        : MouseHover(parent)
        , config_(config) {
        setCursor(Qt::ArrowCursor);
        setFixedHeight(TextSmartCorrectionWidget::rowHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Without the pointer over it the row paints nothing and the panel's background shows
        // through. The repaint on entering and leaving comes from the `hoverChanged` connection
        // made in `buildRow`.
        if (!isHovered())
            return;
        QPainter p(this);
        p.fillRect(rect(), EditorBars::coverColor(config_));
    }

private:
    EditorConfigLogic* config_;
};

// Builds a tappable text exactly as large as its label, so a layout neither stretches nor squeezes
// it. `name` becomes the object name by which the link can be found among its parent's children.
MouseHover* textLink(const QString& text, QColor (*color)(), const QString& name, QWidget* parent) {
    auto* label = new ThemedLabel(text, 12, color);
    auto* link = new MouseHover(label, parent);
    link->setObjectName(name);
    link->setFixedSize(label->sizeHint());
    return link;
}
} // namespace

// --- RunLine ---------------------------------------------------------------------------------

RunLine::RunLine(QWidget* parent)
    : QWidget(parent) {
    // Takes the width the layout offers and keeps its own height. `resultText_` replaces this
    // policy because it has to be as wide as its text.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The size hint is computed from the runs, so the layout must be told as well as the painter. The
// strike is left as it was: a caller that changes the number or order of runs has to set it again.
void RunLine::setRuns(QList<Run> runs) {
    runs_ = std::move(runs);
    updateGeometry();
    update();
}

void RunLine::setStrike(int from, QColor color) {
    struckFrom_ = from;
    strikeColor_ = color;
    update();
}

// Only the horizontal centring flag has an effect when painting; without it the line starts at the
// left edge. Vertically the text is centred either way.
void RunLine::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QString RunLine::text() const {
    QString out;
    for (const Run& r : runs_)
        out += r.text;
    return out;
}

QFont RunLine::fontOf(const Run& run) const {
    QFont f = pixelFont(font(), run.pixelSize, run.weight);
    return f;
}

// The sum of the run widths and the height of the tallest run, rounded up so that a fraction of a
// pixel does not cause an elision. With no runs it is 0 by 0.
QSize RunLine::sizeHint() const {
    double width = 0;
    double height = 0;
    for (const Run& r : runs_) {
        const QFontMetricsF fm(fontOf(r));
        width += fm.horizontalAdvance(r.text);
        height = std::max(height, fm.height());
    }
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void RunLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double total = sizeHint().width();
    // Centres the whole line, but never starts left of 0. With a total of 180, a width of 300
    // gives x = 60; a width of 150 gives 0, so the start stays visible and the end is shortened.
    double x = (alignment_ & Qt::AlignHCenter) ? std::max(0.0, (width() - total) / 2) : 0;
    // One baseline for all runs, taken from the largest ascent and descent, so that different
    // sizes and weights stand on the same line. For a height of 40, an ascent of 12 and a descent
    // of 3 it is (40 - 15) / 2 + 12 = 24.5.
    const double baseline = [&] {
        double ascent = 0;
        double descent = 0;
        for (const Run& r : runs_) {
            const QFontMetricsF fm(fontOf(r));
            ascent = std::max(ascent, fm.ascent());
            descent = std::max(descent, fm.descent());
        }
        return (height() - ascent - descent) / 2 + ascent;
    }();
    double strikeStart = -1;
    for (int i = 0; i < runs_.size(); ++i) {
        const Run& r = runs_[i];
        const QFont f = fontOf(r);
        const QFontMetricsF fm(f);
        QString text = TextUtil::cutToFit(r.text, f, width());
        const double room = width() - x;
        if (room <= 0)
            break;
        // The limit here is the room left after the earlier runs, not the widget's width: at width
        // 200 with x = 150, a run 80 wide is shortened to fit 50.
        if (fm.horizontalAdvance(text) > room)
            text = fm.elidedText(text, Qt::ElideRight, room);
        if (i == struckFrom_)
            strikeStart = x;
        p.setFont(f);
        p.setPen(r.color ? r.color() : title());
        p.drawText(QPointF(x, baseline), text);
        x += fm.horizontalAdvance(text);
    }
    // Drawn after the loop, so it lies over the text and ends where the last painted run ended. If
    // the room ran out before the run `struckFrom_`, `strikeStart` is still -1 and no line is
    // drawn.
    if (struckFrom_ >= 0 && strikeStart >= 0)
        p.fillRect(QRectF(strikeStart, std::round(height() / 2.0), x - strikeStart, 1), strikeColor_);
}

// --- TextSmartCorrectionWidget ---------------------------------------------------------------

QString TextSmartCorrectionWidget::Cost::text() const {
    // Spells the same sentence, spaces included, as the joined runs that `refreshCost` sets;
    // change both together.
    return QStringLiteral("本章共 %1 字，需消耗 %2 积分").arg(words).arg(figure);
}

// A negative word count becomes 0. Any price other than 0 is shown as given, without a strike, and
// the word count then has no part in the figure.
TextSmartCorrectionWidget::Cost TextSmartCorrectionWidget::costOf(int wordCount, std::optional<int> gold) {
    Cost cost;
    cost.words = std::max(0, wordCount);
    if (gold.value_or(0) == 0) {
        // Free this time, or not priced yet: the usual price, struck through. A half rounds up.
        cost.figure = QString::number((qint64(cost.words) + wordsPerPoint / 2) / wordsPerPoint);
        cost.struck = true;
    } else {
        cost.figure = QString::number(*gold);
    }
    return cost;
}

TextSmartCorrectionWidget::TextSmartCorrectionWidget(TextSmartCorrectionLogic* correctionLogic,
                                                     EditorConfigLogic* configLogic, EditorBodyTabLogic* pane,
                                                     EditorBodyTabManagerLogic* panes, QWidget* parent)
    : QWidget(parent)
    , logic_(correctionLogic)
    , config_(configLogic)
    , pane_(pane) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(15, 0, 5, 0);
    headerRow->setSpacing(0);
    auto* heading = new ThemedLabel(QStringLiteral("智能纠错"), 15, &title, header);
    heading->setWeight(QFont::Medium);
    headerRow->addWidget(heading, 1);
    close_ = new MouseHover(new SvgAssetWidget(QStringLiteral("assets/svgs/close.svg"), 12, &title), header);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setFixedSize(35, 35);
    close_->setOnTap([this](QWidget*, QPoint) {
        // After the click has been delivered: closing drops this panel, the button with it.
        QTimer::singleShot(0, this, [logic = logic_] {
            if (logic)
                logic->closeTextSmartCorrectionPanel();
        });
    });
    headerRow->addWidget(close_);
    column->addWidget(header);

    costLine_ = new RunLine(this);
    costLine_->setObjectName(QStringLiteral("costLine"));
    costLine_->setAlignment(Qt::AlignCenter);
    column->addWidget(costLine_);
    column->addSpacing(10);

    auto* check = new CheckButton(this);
    check->setObjectName(QStringLiteral("checkButton"));
    // The tap does not wait for the check to finish; the panel updates when the logic emits
    // `changed`.
    check->setOnTap([this](QWidget*, QPoint) {
        if (logic_)
            fireAndForget(logic_->onClickCheckBtn(), QStringLiteral("correction check button"));
    });
    checkButton_ = check;
    column->addWidget(check, 0, Qt::AlignHCenter);
    column->addSpacing(10);

    resultLine_ = new QWidget(this);
    resultLine_->setObjectName(QStringLiteral("resultLine"));
    auto* resultRow = new QHBoxLayout(resultLine_);
    resultRow->setContentsMargins(0, 0, 0, 10);
    resultRow->setSpacing(0);
    resultRow->addStretch(1);
    resultText_ = new RunLine(resultLine_);
    // A fixed width lets the stretches on both sides centre the text and the link as one group.
    // `refresh` sets the actual size.
    resultText_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resultRow->addWidget(resultText_);
    resultRow->addSpacing(2);
    replaceAll_ = textLink(QStringLiteral("替换全部"), accent, QStringLiteral("replaceAll"), resultLine_);
    replaceAll_->setOnTap([this](QWidget*, QPoint) {
        if (logic_)
            logic_->replaceAll();
    });
    resultRow->addWidget(replaceAll_);
    resultRow->addStretch(1);
    column->addWidget(resultLine_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent; `setWidget` below hands it to the scroll area, which then owns it.
    listBox_ = new QWidget;
    listBox_->setAttribute(Qt::WA_TranslucentBackground);
    listBox_->setStyleSheet(QStringLiteral("background: transparent;"));
    listLayout_ = new QVBoxLayout(listBox_);
    listLayout_->setContentsMargins(0, 0, 0, 25);
    listLayout_->setSpacing(0);
    auto* noErrors = new ThemedLabel(QStringLiteral("没有发现错误~"), 12, &subtitle, listBox_);
    noErrors->setAlignment(Qt::AlignCenter);
    noErrors->setObjectName(QStringLiteral("noErrors"));
    noErrors_ = noErrors;
    // These three items stay in the layout for good. `rebuildRows` inserts the finding rows in
    // front of them, so they must remain the last ones.
    listLayout_->addSpacing(100);
    listLayout_->addWidget(noErrors_);
    listLayout_->addStretch(1);
    scroll_->setWidget(listBox_);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    // Connected with the panel as receiver, so Qt drops the connections when the panel is
    // destroyed.
    if (logic_)
        connect(logic_, &BaseLogic::changed, this, &TextSmartCorrectionWidget::refresh);
    if (panes)
        connect(panes, &BaseLogic::changed, this, &TextSmartCorrectionWidget::refresh);
    // The word figure follows the typing.
    if (pane_)
        connect(pane_->contentController(), &RichTextEditingController::valueChanged, this,
                &TextSmartCorrectionWidget::refreshCost);
    // Must come last: it writes to the widgets created above.
    refresh();
}

QString TextSmartCorrectionWidget::checkButtonText() const {
    // The cast holds because the constructor stores a `CheckButton` here; `refresh` relies on the
    // same.
    return static_cast<CheckButton*>(checkButton_)->label;
}

void TextSmartCorrectionWidget::refresh() {
    refreshCost();
    const bool checked = logic_ && logic_->isChecked();
    auto* check = static_cast<CheckButton*>(checkButton_);
    check->label = checked ? QStringLiteral("重新检测") : QStringLiteral("立即检测");
    check->update();

    const qsizetype count = logic_ ? logic_->fragments().size() : 0;
    // Findings show the result line, whether or not the chapter counts as checked. A check without
    // findings shows the "no errors" label instead, and before a check with no findings neither is
    // visible.
    resultLine_->setVisible(count > 0);
    resultText_->setRuns({{QStringLiteral("发现"), 12, &subtitle},
                          {QStringLiteral(" %1 ").arg(count), 12, accent},
                          {QStringLiteral("处疑是错误"), 12, &subtitle}});
    // Has to follow `setRuns`, since the size hint is measured from the new runs; a count going
    // from 9 to 10 makes the line wider.
    resultText_->setFixedSize(resultText_->sizeHint());
    noErrors_->setVisible(checked && count == 0);
    rebuildRows();
}

void TextSmartCorrectionWidget::refreshCost() {
    auto* pane = pane_.data();
    // Without a pane or an open chapter the line shows 0 words.
    const int words = pane && pane->chapter() ? int(pane->chapter()->wordCount) : 0;
    const Cost cost = costOf(words, logic_ ? logic_->goldForCorrection() : std::nullopt);
    costLine_->setRuns({{QStringLiteral("本章共"), 13, &subtitle},
                        {QStringLiteral(" %1 ").arg(cost.words), 13, accent},
                        {QStringLiteral("字，"), 13, &subtitle},
                        {QStringLiteral("需消耗"), 13, &subtitle},
                        {QStringLiteral(" %1 ").arg(cost.figure), 13, accent},
                        {QStringLiteral("积分"), 13, &subtitle}});
    // 3 is the index of the run "需消耗" in the list above, so the strike covers the price part and
    // leaves the word count clear. Adding or removing a run before it means changing this number.
    costLine_->setStrike(cost.struck ? 3 : -1, QColor::fromRgba(ThemeUtil::redAccentColor));
    costLine_->setFixedHeight(costLine_->sizeHint().height());
}

// Empty when the logic is gone or the list has become shorter than the index, in which case the
// click does nothing. A value also means that `logic_` was alive, which is why the tap handlers
// use it without a test of their own.
std::optional<CorrectedFragmentEntity> TextSmartCorrectionWidget::fragmentAt(int index) const {
    if (!logic_ || index < 0 || index >= logic_->fragments().size())
        return std::nullopt;
    return logic_->fragments().at(index);
}

void TextSmartCorrectionWidget::rebuildRows() {
    QList<std::pair<QString, QString>> texts;
    if (logic_)
        for (const auto& f : logic_->fragments())
            texts.append({f.oriFrag, f.correctFrag});
    // `refresh` also runs for changes that leave the findings' texts alone. Keeping the rows then
    // preserves their hover state and avoids needless rebuilding; a finding whose position alone
    // moved needs no new row, because the click looks it up by index.
    if (texts == shownTexts_ && rows_.size() == texts.size())
        return;
    shownTexts_ = texts;
    // Later: a row may be the one whose click got us here.
    for (MouseHover* row : std::as_const(rows_)) {
        // Deletion waits for the event loop, so without hiding them the old rows would still take
        // up space beside the new ones.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    if (!logic_)
        return;
    const auto& list = logic_->fragments();
    for (int i = 0; i < list.size(); ++i) {
        MouseHover* row = buildRow(i, list[i]);
        // Position i puts the rows in list order at the top, ahead of old rows still awaiting
        // deletion and of the fixed items from the constructor.
        listLayout_->insertWidget(i, row);
        rows_.append(row);
    }
}

MouseHover* TextSmartCorrectionWidget::buildRow(int index, const CorrectedFragmentEntity& fragment) {
    auto* row = new FindingRow(config_, listBox_);
    row->setObjectName(QStringLiteral("findingRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(15, 0, 10, 0);
    layout->setSpacing(0);
    auto* line = new RunLine(row);
    line->setObjectName(QStringLiteral("findingText"));
    line->setRuns({{fragment.oriFrag, 13, &title},
                   {QStringLiteral(" →  "), 13, &subtitle},
                   {fragment.correctFrag, 13, &title, QFont::DemiBold}});
    line->setFixedHeight(rowHeight);
    // The text takes all the width the two links leave, so a long finding is shortened and the
    // links stay in view.
    layout->addWidget(line, 1);
    auto* ignore = textLink(QStringLiteral("忽略"), &subtitle, QStringLiteral("ignore"), row);
    auto* replace = textLink(QStringLiteral("替换"), accent, QStringLiteral("replace"), row);
    layout->addWidget(ignore);
    layout->addSpacing(2);
    layout->addWidget(replace);

    // Each click takes the finding as the controller holds it then (edits move the positions).
    ignore->setOnTap([this, index](QWidget*, QPoint) {
        if (auto f = fragmentAt(index))
            logic_->ignore(*f);
    });
    replace->setOnTap([this, index](QWidget*, QPoint) {
        if (auto f = fragmentAt(index))
            logic_->replace(*f);
    });
    row->setOnTap([this, index](QWidget*, QPoint) {
        if (auto f = fragmentAt(index))
            logic_->scroll(*f);
    });
    // The row paints its background by hover state, so it has to be repainted whenever that
    // changes. As the row is the receiver too, the connection ends with it.
    connect(row, &MouseHover::hoverChanged, row, [row] { row->update(); });
    return row;
}
