/*
 * Builds the card on which sensitive-word detection is configured and the user's own words are
 * edited. The configuration object holds the state: a click or an entered word is written there
 * first, and then the callback runs. Its changed signal leads to refresh(), which sets the switch,
 * repaints the check rows and rebuilds the chips if the words differ. The check rows store no
 * state and ask the configuration on each paint. Chips sit in a wrapping layout, and each badge
 * carries the index of its word, so the chips must mirror the stored list in order.
 */
#include "pages/book/dialogs/editor_detect_sensitive_dialog.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/log_util.h"
#include "pages/book/logics/editor_config_logic.h"
#include "widget/custom_switch.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A check row: the box (ticked in the accent colour, empty in the subtitle colour) and the label.
class CheckRow : public MouseHover {
public:
    // The row keeps no ticked state: on is asked at each paint, so after a setting changes the
    // owner has to call update() for the box to follow.
    CheckRow(const QString& label, std::function<bool()> on)
        : label_(label)
        , on_(std::move(on)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(24);
        connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    }
    QSize sizeHint() const override {
        // Mirrors paintEvent(): 5 px left, the 16 px box, a 10 px gap, the label and 5 px right,
        // measured in the font the label is drawn with. A label 78 px wide gives 114.
        return {5 + 16 + 10 + QFontMetrics(pixelFont(13, 500)).horizontalAdvance(label_) + 5, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 2, 2);
            p.fillPath(path, ThemeUtil::pageBgColor());
        }
        const bool on = on_();
        const QImage icon =
            SvgAssetWidget::render(on ? QStringLiteral("assets/svgs/checkbox_fill.svg")
                                      : QStringLiteral("assets/svgs/checkbox_stroke.svg"),
                                   16, on ? accentColor() : ThemeUtil::subtitleColor(), devicePixelRatioF());
        p.drawImage(QRectF(5, (height() - 16) / 2.0, 16, 16), icon);
        p.setFont(pixelFont(13, 500));
        p.setPen(ThemeUtil::titleColor());
        // 31 is 5 + 16 + 10, the end of the box and its gap; 36 adds the 5 px kept free on the
        // right. A change here has to be made in sizeHint() too.
        p.drawText(QRect(31, 0, width() - 36, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }

private:
    QString label_;
    std::function<bool()> on_;
};

// The delete badge over a chip's corner: a 12-px circle with a white cross.
class DeleteBadge : public MouseHover {
public:
    // As a child of the chip, the badge moves with it and is destroyed with it.
    explicit DeleteBadge(QWidget* parent)
        : MouseHover(parent) {
        setFixedSize(12, 12);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeUtil::placeholderColor());
        p.drawEllipse(QRectF(rect()));
        const QImage img = SvgAssetWidget::render(QStringLiteral("assets/svgs/close.svg"), 6, Qt::white,
                                                  devicePixelRatioF());
        p.drawImage(SvgAssetWidget::iconRect(size(), QSizeF(6, 6), 6), img);
    }
};

// An own word: the text in a rounded box of the separator colour, 5 px inside and 5 px outside.
class Chip : public QWidget {
public:
    explicit Chip(const QString& word)
        : word_(word) {}
    QString word() const { return word_; }
    QSize sizeHint() const override {
        // The 20 px are 5 inside and 5 outside on both sides, so a word 26 px wide gives a chip 46
        // px wide. The painter starts with this same font(), so measuring and drawing agree.
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(word_) + 20, fm.height() + 20};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 5 px left clear around the box let the badge at the chip's corner overlap the box's
        // edge. The extra half pixel puts the 1 px pen on whole pixels.
        const QRectF box = QRectF(rect()).adjusted(5.5, 5.5, -5.5, -5.5);
        p.setPen(QPen(ThemeUtil::containerSeparatorColor(), 1));
        p.setBrush(ThemeUtil::containerSeparatorColor());
        p.drawRoundedRect(box, 8, 8);
        p.setPen(ThemeUtil::titleColor());
        p.drawText(box, Qt::AlignCenter, word_);
    }

private:
    QString word_;
};

QWidget* separator() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain child widget paints no background of its own; with this on, Qt fills it with the
    // palette's Window colour set below.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, ThemeUtil::containerSeparatorColor());
    line->setPalette(p);
    return line;
}

// The right panel's frame.
class FramedPanel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeUtil::containerSeparatorColor(), 1));
        // Inset by half the pen's width, so the outline is not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};
} // namespace

ChipFlowLayout::ChipFlowLayout(int spacing, QWidget* parent)
    : QLayout(parent)
    , gap_(spacing) {
    // arrange() starts at the corner of the rect it is given and does not look at the margins, so
    // they are kept at zero.
    setContentsMargins(0, 0, 0, 0);
}

// QLayout does not free the items a subclass stores, so they are deleted here. The widgets behind
// them belong to their parent widget and are left alone.
ChipFlowLayout::~ChipFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ChipFlowLayout::addItem(QLayoutItem* item) {
    items_ << item;
}

QLayoutItem* ChipFlowLayout::takeAt(int index) {
    // QLayout walks its items until it gets null, so an index past the end has to answer null
    // rather than reach QList::takeAt(), which requires a valid one.
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

// The largest width and the largest height are taken separately and may come from different items.
// The height that wrapping needs is reported by heightForWidth().
QSize ChipFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

// A dry run of the walk setGeometry() uses, so the reported height matches the placement. The zero
// height does no harm, since arrange() reads only the left, top and right of the rect.
int ChipFlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void ChipFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Walks the items once, keeping the next free x, the top of the current line and its tallest item.
// With a width of 100, a gap of 5 and three items of 40 x 36, the first two start at 0 and 45; the
// third would end at 130, so it goes to y = 41 and the result is 77.
int ChipFlowLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. The first test keeps an item wider than
        // the whole line at the start of its line, where wrapping would only leave an empty line
        // above it.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // y is the top of the last line, so that line's height is added but no gap after it. Without
    // items the result is 0.
    return y + lineHeight - rect.y();
}

EditorDetectSensitiveContent::EditorDetectSensitiveContent(std::function<void()> callback,
                                                           EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , config_(config)
    , callback_(std::move(callback)) {
    const int m = shadowMargin;
    // The margin is part of the widget: 600 + 2 * 10 = 620. paintEvent() takes it off again to
    // find the card.
    setFixedWidth(maxWidth + 2 * m);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(0);

    auto* crossRow = new QHBoxLayout;
    crossRow->addStretch(1);
    crossRow->addWidget(new DialogCloseCross);
    column->addLayout(crossRow);
    auto* title = new ThemedLabel(QStringLiteral("敏感词检测"), 16, [] { return ThemeUtil::titleColor(); });
    title->setWeight(QFont::Medium);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(30, 0, 0, 0);
    titleRow->addWidget(title);
    column->addLayout(titleRow);

    auto* body = new QWidget;
    body->setFixedHeight(400);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(30, 0, 30, 0);
    bodyRow->setSpacing(30);

    auto* left = new QWidget;
    left->setFixedWidth(200);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 25, 0, 0);
    leftColumn->setSpacing(0);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    auto* live = new ThemedLabel(QStringLiteral("实时检测"), 13, [] { return ThemeUtil::titleColor(); });
    live->setWeight(QFont::Medium);
    switchRow->addWidget(live);
    switchRow->addSpacing(10);
    switchRow->addWidget(
        new ThemedLabel(QStringLiteral("(仅高亮显示)"), 11, [] { return QColor(0xFFCCCCCC); }));
    switchRow->addStretch(1);
    switch_ = new CustomSwitch(config_ && config_->isSensitiveHighlight(), [this](bool on) {
        // config_ is a QPointer, so this also covers a configuration destroyed while the card is
        // open.
        if (!config_)
            return;
        config_->setIsSensitiveHighlight(on);
        // Shows what the configuration holds now rather than what was clicked, so the switch stays
        // right even if the value was not taken over.
        switch_->setValue(config_->isSensitiveHighlight());
        changed();
    });
    switch_->setAccessibleName(QStringLiteral("实时检测"));
    switchRow->addWidget(switch_);
    auto* switchBox = new QWidget;
    switchBox->setFixedHeight(44);
    switchBox->setLayout(switchRow);
    switchRow->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(switchBox);
    leftColumn->addSpacing(5);
    leftColumn->addWidget(separator());
    leftColumn->addSpacing(10);
    localRow_ = new CheckRow(QStringLiteral("本地默认词库"),
                             [this] { return config_ && config_->isUseLocalSensitive(); });
    localRow_->setOnTap([this](QWidget*, QPoint) {
        if (!config_)
            return;
        // Toggles the stored value, which is in place before changed() runs the callback.
        config_->setIsUseLocalSensitive(!config_->isUseLocalSensitive());
        changed();
    });
    leftColumn->addWidget(localRow_, 0, Qt::AlignLeft);
    leftColumn->addSpacing(10);
    diyRow_ = new CheckRow(QStringLiteral("自定义词库"),
                           [this] { return config_ && config_->isUseDiySensitive(); });
    diyRow_->setOnTap([this](QWidget*, QPoint) {
        if (!config_)
            return;
        config_->setIsUseDiySensitive(!config_->isUseDiySensitive());
        changed();
    });
    leftColumn->addWidget(diyRow_, 0, Qt::AlignLeft);
    leftColumn->addStretch(1);
    bodyRow->addWidget(left, 0, Qt::AlignTop);

    auto* right = new FramedPanel;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(10, 0, 10, 0);
    rightColumn->setSpacing(0);
    entry_ = new QLineEdit;
    entry_->setFrame(false);
    entry_->setFont(pixelFont(13));
    entry_->setMaxLength(maxWordLength);
    entry_->setPlaceholderText(QStringLiteral("请输入自定义敏感词，按回车添加"));
    entry_->setFixedHeight(40);
    {
        QPalette p = entry_->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, ThemeUtil::titleColor());
        p.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
        entry_->setPalette(p);
    }
    connect(entry_, &QLineEdit::returnPressed, this, &EditorDetectSensitiveContent::addWord);
    rightColumn->addWidget(entry_);
    rightColumn->addWidget(separator());
    rightColumn->addSpacing(10);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    chips_ = new QWidget;
    auto* chipsColumn = new QVBoxLayout(chips_);
    chipsColumn->setContentsMargins(0, 0, 0, 0);
    auto* flowHost = new QWidget;
    chipLayout_ = new ChipFlowLayout(5, flowHost);
    chipsColumn->addWidget(flowHost);
    // The stretch takes the spare height, so a few chips stay at the top of the panel.
    chipsColumn->addStretch(1);
    // setWidget() switches autoFillBackground on for the widget, so it can only be switched off
    // after this call.
    scroll->setWidget(chips_);
    // The scroll area fills its widget with the window colour; the card shows through instead.
    chips_->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    rightColumn->addWidget(scroll, 1);
    bodyRow->addWidget(right, 1);

    column->addWidget(body);
    column->addSpacing(15);

    if (config_)
        connect(config_, &BaseLogic::changed, this, &EditorDetectSensitiveContent::refresh);
    // Has to come last: it uses the switch, both rows and the chip layout, which must exist by
    // now.
    refresh();
}

// The cast holds because rebuildChips() puts nothing but Chip objects into chipWidgets_.
QStringList EditorDetectSensitiveContent::chipTexts() const {
    QStringList out;
    for (auto* w : chipWidgets_)
        out << static_cast<Chip*>(w)->word();
    return out;
}

void EditorDetectSensitiveContent::changed() {
    if (callback_)
        callback_();
}

void EditorDetectSensitiveContent::refresh() {
    switch_->setValue(config_ && config_->isSensitiveHighlight());
    localRow_->update();
    diyRow_->update();
    rebuildChips();
}

void EditorDetectSensitiveContent::rebuildChips() {
    const QStringList words = config_ ? config_->diySensitiveList() : QStringList();
    // refresh() runs on any change signal of the configuration, so chips whose words are unchanged
    // are kept instead of being rebuilt.
    if (words == shownWords_ && chipWidgets_.size() == words.size())
        return;
    shownWords_ = words;
    // The badge that was clicked is inside one of these: they go once that click has returned.
    for (auto* w : chipWidgets_) {
        chipLayout_->removeWidget(w);
        // deleteLater() leaves the chip alive until the event loop runs again; hiding it keeps it
        // from showing beside its replacement.
        w->hide();
        w->deleteLater();
    }
    chipWidgets_.clear();
    badges_.clear();
    for (int i = 0; i < words.size(); ++i) {
        auto* chip = new Chip(words[i]);
        auto* badge = new DeleteBadge(chip);
        badge->move(0, 0);
        // The index, not the word, identifies the entry, so of two equal words the clicked one
        // goes. It stays correct because a changed list leads to new chips with new indices.
        badge->setOnTap([this, i](QWidget*, QPoint) { removeWord(i); });
        chipLayout_->addWidget(chip);
        chipWidgets_ << chip;
        badges_ << badge;
    }
    chipLayout_->invalidate();
}

void EditorDetectSensitiveContent::addWord() {
    const QString word = entry_->text();
    // A blank word would mark every space of the chapter: nothing to add.
    if (!config_ || word.trimmed().isEmpty())
        return;
    // The stored list is read afresh, extended and written back whole. The word goes in as typed,
    // including spaces around it.
    QStringList words = config_->diySensitiveList();
    words << word;
    config_->setDiySensitiveList(words);
    changed();
    entry_->clear();
}

void EditorDetectSensitiveContent::removeWord(int index) {
    if (!config_)
        return;
    QStringList words = config_->diySensitiveList();
    // The index was fixed when the chip was built; if the list has become shorter since, the click
    // does nothing.
    if (index < 0 || index >= words.size())
        return;
    words.removeAt(index);
    config_->setDiySensitiveList(words);
    changed();
}

void EditorDetectSensitiveContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DialogCard::paintCardBackground(
        p, QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin));
}

quint64 EditorDetectSensitiveDialog::show(OverlayHost& host) const {
    DialogOptions options;
    // fromRgba() keeps the alpha of the mask colour, which the plain QColor constructor would
    // drop.
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    return host.showDialog(new EditorDetectSensitiveContent(callback, config), options);
}
