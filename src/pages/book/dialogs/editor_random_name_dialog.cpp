/*
 * Runs a dialog that proposes random names by category and copies a clicked one to the clipboard.
 * The current tab decides which setting view is built; that view turns its choices and text fields
 * into a query and passes the pending task to deliver(). When names arrive, a callback hands them
 * to the dialog, which stores them and rebuilds the grid. Queries are asynchronous and may outlive
 * the view or dialog that began them, so both ends hold guarded pointers and drop late results. A
 * choice tap, the generate button and a tab change all lead to a new query.
 */
#include "pages/book/dialogs/editor_random_name_dialog.h"

#include "appearance/accent_color.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "widget/custom_tab_indicator.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/rounded_fill.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The setting view's side margins of 20 px each leave 290 of these for its rows.
constexpr int leftWidth = 330;
constexpr int bodyHeight = 420;
constexpr int tabBarWidth = 400;
constexpr int tabBarHeight = 40;

// Scales the alpha the colour already has instead of replacing it: 0.3 on an opaque colour gives
// 0.3, on a half-transparent one 0.15.
QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QLabel* rowLabel(const QString& text) {
    auto* label = new QLabel(text);
    // Keeps QLabel from guessing the format and reading text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(pixelFont(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeUtil::titleColor());
    label->setPalette(palette);
    return label;
}

// One option of a choice row.
class Chip : public MouseHover {
public:
    // The chip does not know whether it is chosen; it asks selected at each paint. Whoever changes
    // the choice has to call update() on the chips concerned.
    Chip(const QString& text, std::function<bool()> selected)
        : text_(text)
        , selected_(std::move(selected)) {
        setFixedSize(70, 28);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = selected_();
        const QColor colour = selected ? accentColor() : withOpacity(ThemeUtil::placeholderColor(), 0.3);
        p.setPen(QPen(colour, 1));
        // Half a pixel in on each side, so that the 1 px pen falls inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.setFont(pixelFont(13));
        p.setPen(selected ? accentColor() : QColor::fromRgba(0xFFB8BDCC));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    std::function<bool()> selected_;
};

// The six tab labels sharing the bar's width, with the short underline under the current one.
class RandomNameTabBar : public QWidget {
public:
    // The bar stores no tab of its own: current is asked while painting, and a tap is only
    // reported through onTap. The owner changes the tab and then calls update().
    RandomNameTabBar(std::function<int()> current, std::function<void(int)> onTap)
        : current_(std::move(current))
        , onTap_(std::move(onTap)) {
        setFixedSize(tabBarWidth, tabBarHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Used for labels, underline and hit test alike, so they cannot disagree. The division is done
    // in qreal: six tabs in 400 px are 66.67 px each, and the third starts at 133.33 instead of
    // losing the fractions.
    QRectF tabRect(int i) const {
        const qreal w = qreal(width()) / EditorRandomNameDialog::tabs.size();
        return {i * w, 0, w, qreal(height())};
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < EditorRandomNameDialog::tabs.size(); ++i) {
            const bool current = i == current_();
            p.setFont(pixelFont(14, current ? 600 : 500));
            p.setPen(current ? ThemeUtil::titleColor() : ThemeUtil::subtitleColor());
            p.drawText(tabRect(i), Qt::AlignCenter, EditorRandomNameDialog::tabs.at(i));
        }
        CustomUnderlineTabIndicator indicator;
        indicator.insets = QMarginsF(0, 0, 0, 10);
        indicator.paint(p, tabRect(current_()));
    }
    // A release outside the bar lies in none of the rects and does nothing. A tap on the current
    // tab is reported as well; setCurrentTab() ignores it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        for (int i = 0; i < EditorRandomNameDialog::tabs.size(); ++i)
            if (tabRect(i).contains(event->position()))
                onTap_(i);
    }

private:
    std::function<int()> current_;
    std::function<void(int)> onTap_;
};

// A proposal: the name centred, shrunk to fit the cell; a click copies it.
class ProposalCell : public MouseHover {
public:
    explicit ProposalCell(const QString& text)
        : text_(text) {
        setCursor(Qt::PointingHandCursor);
        // The name is captured by value, so the handler does not depend on the cell's own members.
        setOnTap([text](QWidget*, QPoint) {
            QGuiApplication::clipboard()->setText(text);
            HUDUtil::showToast(EditorRandomNameDialog::copiedToast);
        });
    }
    QString text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    // Keeps the cell's proportions as the column widens: 105 px give 37 after truncation, 140 px
    // give 50.
    int heightForWidth(int w) const override { return int(w / 2.8); }
    QSize sizeHint() const override { return {105, 38}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRoundedRect(p, QRectF(rect()), 5, withOpacity(ThemeUtil::placeholderColor(), 0.2));
        QFont font = pixelFont(13);
        const int room = width() - 8;
        const int textWidth = QFontMetrics(font).horizontalAdvance(text_);
        // Scales the font by room over text width. In a cell 105 px wide the room is 97; a name
        // 130 px wide gets 13 * 97 / 130 = 9 px, rounded down. The test on room skips cells too
        // narrow to hold text, and the lower bound of 1 is there because a pixel size must be
        // above zero.
        if (textWidth > room && room > 0)
            font.setPixelSize(std::max(1, 13 * room / textWidth));
        p.setFont(font);
        p.setPen(ThemeUtil::titleColor());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// "生成": a bar in the title colour with its text in the container colour.
class GenerateButton : public MouseHover {
public:
    GenerateButton() {
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRoundedRect(p, QRectF(rect()), 5, ThemeUtil::titleColor());
        p.setFont(pixelFont(12));
        p.setPen(ThemeUtil::containerColor());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("生成"));
    }
};

QWidget* wrapping(const QList<QWidget*>& chips) {
    // Chips wrap at the view's width: 70 + 10 each, so four fit in the 290 px of the view.
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    constexpr int perRow = 3;
    // Row and column follow from the index: chip 3 starts the second row, at row 1 and column 0.
    for (int i = 0; i < chips.size(); ++i)
        grid->addWidget(chips.at(i), i / perRow, i % perRow);
    // An empty column after the last chip column takes the spare width, so the chips stay together
    // at the left.
    grid->setColumnStretch(perRow, 1);
    return box;
}
} // namespace

// Holds the index of the chosen option and reports taps through onSelected. The initial choice is
// only shown, not reported. Tapping the option already chosen reports it again, which in a setting
// view asks for new names.
SettingSingleSelectionWidget::SettingSingleSelectionWidget(const QString& label, const QStringList& options,
                                                           int selected, std::function<void(int)> onSelected,
                                                           QWidget* parent)
    : QWidget(parent)
    , selected_(selected) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    row->addWidget(rowLabel(label), 0, Qt::AlignTop | Qt::AlignLeft);
    for (int i = 0; i < options.size(); ++i) {
        auto* chip = new Chip(options.at(i), [this, i] { return selected_ == i; });
        chip->setOnTap([this, onSelected, i](QWidget*, QPoint) {
            // The index changes before the repaint and the report, because the chips' selected
            // functions read it.
            selected_ = i;
            // The chip losing the choice has to be redrawn as well as the one gaining it, so the
            // whole row is updated.
            for (auto* c : std::as_const(chips_))
                c->update();
            onSelected(i);
        });
        chips_ << chip;
    }
    // Comes after the loop, since wrapping() lays out the list as it stands. Its grid gives the
    // chips their parent.
    row->addWidget(wrapping(chips_), 1);
}

SettingTextFieldWidget::SettingTextFieldWidget(const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent)
    , field_(new QLineEdit) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    row->addWidget(rowLabel(label));
    field_->setMaxLength(10);
    field_->setFixedHeight(40);
    field_->setFont(pixelFont(13));
    field_->setPlaceholderText(hint);
    field_->setFrame(false);
    field_->setTextMargins(10, 0, 10, 6);
    const QColor fill = withOpacity(ThemeUtil::placeholderColor(), 0.2);
    // The colours are written with their alpha (#AARRGGBB); the shorter form would make the 0.2
    // fill opaque.
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 8px; color: %2; }")
            .arg(fill.name(QColor::HexArgb), ThemeUtil::titleColor().name(QColor::HexArgb)));
    // The style sheet sets no placeholder colour, so that one goes through the palette.
    QPalette palette = field_->palette();
    palette.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    field_->setPalette(palette);
    row->addWidget(field_, 1);
}

RandomNameSettingWidget::RandomNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent)
    : QWidget(parent)
    , source_(std::move(source))
    , onNames_(std::move(onNames))
    , column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(20, 15, 20, 15);
    column_->setSpacing(15);
    // Maximum keeps the view from growing past its size hint, so spare height goes below the
    // button and not between the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Waits for a query in the background and passes its names to onNames_. Three outcomes leave the
// grid alone: an exception, which is logged, a result without a list, and a view destroyed in the
// meantime, as after a tab change. An empty list is still a result and is passed on.
void RandomNameSettingWidget::deliver(QCoro::Task<std::optional<QStringList>> task) {
    QPointer<RandomNameSettingWidget> self(this);
    Callback callback = onNames_;
    // The lambda captures nothing on purpose. A coroutine's parameters are copied into its frame
    // and survive suspension, while captures live in the lambda object, which is gone once
    // deliver() returns.
    auto run = [](QPointer<RandomNameSettingWidget> view, Callback done,
                  QCoro::Task<std::optional<QStringList>> pending) -> QCoro::Task<> {
        std::optional<QStringList> names;
        try {
            names = co_await std::move(pending);
        } catch (const std::exception& e) {
            // A failed query leaves the proposals as they are.
            LogUtil::w(QStringLiteral("随机取名失败: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        // The view is checked only after the wait, since it can be destroyed during it.
        if (view && names)
            done(*names);
    };
    fireAndForget(run(self, std::move(callback), std::move(task)), QStringLiteral("random names"));
}

// Adds a row bound to an int of the subclass: *selected gives the initial choice and receives each
// later one. The pointer is kept by the row's handler, so it must refer to something that lives as
// long as this view, such as a member.
SettingSingleSelectionWidget* RandomNameSettingWidget::addChoice(const QString& label,
                                                                 const QStringList& options, int* selected) {
    auto* row = new SettingSingleSelectionWidget(label, options, *selected, [this, selected](int index) {
        *selected = index;
        // Runs after the new index is stored and before the query, so an override sees the new
        // choice and can adjust the other rows first. Being virtual and called at tap time, it
        // reaches the subclass.
        onChoiceChanged();
        generateRandomNameList();
    });
    column_->addWidget(row);
    return row;
}

PersonNameSettingWidget::PersonNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent)
    : RandomNameSettingWidget(std::move(source), std::move(onNames), parent) {
    addChoice(QStringLiteral("性别"), {QStringLiteral("男"), QStringLiteral("女")}, &gender_);
    addChoice(QStringLiteral("国家"),
              {QStringLiteral("中国"), QStringLiteral("日本"), QStringLiteral("欧美")}, &country_);
    // This row is remembered because onChoiceChanged() shows or hides it with the country.
    surnameLengthRow_ =
        addChoice(QStringLiteral("姓数"), {QStringLiteral("单姓"), QStringLiteral("复姓")}, &surnameLength_);
    surname_ = new SettingTextFieldWidget(QStringLiteral("姓氏"), QStringLiteral("请输入指定姓氏（可选）"));
    givenName_ = new SettingTextFieldWidget(QStringLiteral("名字"), QStringLiteral("请输入指定名字（可选）"));
    column()->addWidget(surname_);
    column()->addWidget(givenName_);
}

// Called for a tap in any of the three choice rows, so it works from the stored country and not
// from what was tapped.
void PersonNameSettingWidget::onChoiceChanged() {
    // Only Chinese surnames come single or compound; the row keeps its choice while hidden.
    surnameLengthRow_->setVisible(country_ == 0);
}

void PersonNameSettingWidget::generateRandomNameList() {
    RandomNameGenerator::PersonOptions options;
    options.gender = gender_ == 0 ? RandomNameGenerator::Gender::male : RandomNameGenerator::Gender::female;
    // The chip's index is used directly as the enum value, so the order of the country labels in
    // the constructor must match the order of the enum.
    options.country = RandomNameGenerator::Country(country_);
    options.surnameLength = surnameLength_ == 0 ? RandomNameGenerator::SurnameLength::single
                                                : RandomNameGenerator::SurnameLength::compound;
    // The fields are read at the moment of the query; typing alone starts none.
    options.surname = surname_->text();
    options.givenName = givenName_->text();
    deliver(RandomNameGenerator::personNames(source_, options));
}

namespace {
// Adapts a query that returns a plain list to the optional that deliver() takes. The result holds
// a list even when that list is empty, and an exception passes through to the catch in deliver().
// The task is taken by value so that it lives in this coroutine's frame while it is awaited.
QCoro::Task<std::optional<QStringList>> optionalOf(QCoro::Task<QStringList> task) {
    co_return co_await std::move(task);
}
} // namespace

// options and typeCodes run in parallel: the chip at an index stands for the code at the same
// index, so both must be the same length and in the same order.
OneQueryNameSettingWidget::OneQueryNameSettingWidget(const QString& label, const QStringList& options,
                                                     const QStringList& typeCodes, RandomNameSource source,
                                                     Callback onNames, QWidget* parent)
    : RandomNameSettingWidget(std::move(source), std::move(onNames), parent)
    , typeCodes_(typeCodes) {
    addChoice(label, options, &kind_);
}

void OneQueryNameSettingWidget::generateRandomNameList() {
    // The second place option has index 1, so the code sent for it is "12".
    deliver(optionalOf(RandomNameGenerator::oneQueryNames(source_, typeCodes_.value(kind_))));
}

PlaceNameSettingWidget::PlaceNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent)
    : OneQueryNameSettingWidget(QStringLiteral("位置"), {QStringLiteral("东方"), QStringLiteral("西方")},
                                {QStringLiteral("11"), QStringLiteral("12")}, std::move(source),
                                std::move(onNames), parent) {}

TechniqueNameSettingWidget::TechniqueNameSettingWidget(RandomNameSource source, Callback onNames,
                                                       QWidget* parent)
    : OneQueryNameSettingWidget(QStringLiteral("类型"),
                                {QStringLiteral("武侠"), QStringLiteral("修仙"), QStringLiteral("玄幻")},
                                {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                                std::move(source), std::move(onNames), parent) {}

MiscellaneousNameSettingWidget::MiscellaneousNameSettingWidget(RandomNameSource source, Callback onNames,
                                                               QWidget* parent)
    : OneQueryNameSettingWidget(QStringLiteral("类型"),
                                {QStringLiteral("丹药"), QStringLiteral("动物"), QStringLiteral("植物")},
                                {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")},
                                std::move(source), std::move(onNames), parent) {}

// Without a choice row, new names come only from the generate button or from opening the tab.
PowerNameSettingWidget::PowerNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent)
    : RandomNameSettingWidget(std::move(source), std::move(onNames), parent)
    , suffix_(new SettingTextFieldWidget(QStringLiteral("后缀"), QStringLiteral("输入势力后缀（可选）"))) {
    column()->addWidget(suffix_);
}

void PowerNameSettingWidget::generateRandomNameList() {
    deliver(optionalOf(RandomNameGenerator::twoPartNames(source_, QStringLiteral("10"), suffix_->text())));
}

ApparelNameSettingWidget::ApparelNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent)
    : RandomNameSettingWidget(std::move(source), std::move(onNames), parent) {
    addChoice(QStringLiteral("类型"), {QStringLiteral("穿戴"), QStringLiteral("武器")}, &kind_);
    suffix_ = new SettingTextFieldWidget(QStringLiteral("后缀"), QString());
    column()->addWidget(suffix_);
    // addChoice() calls this only on a tap, so the first hint is set here. It must follow the
    // creation of suffix_, which it writes to.
    onChoiceChanged();
}

// The hint names the chosen kind: index 0 gives 输入穿戴后缀（可选）.
void ApparelNameSettingWidget::onChoiceChanged() {
    suffix_->setHint(QStringLiteral("输入") + (kind_ == 0 ? QStringLiteral("穿戴") : QStringLiteral("武器")) +
                     QStringLiteral("后缀（可选）"));
}

void ApparelNameSettingWidget::generateRandomNameList() {
    // The query code follows from the index: 0 gives "5" and 1 gives "6", so the order of the two
    // chips matters.
    deliver(
        optionalOf(RandomNameGenerator::twoPartNames(source_, QString::number(5 + kind_), suffix_->text())));
}

// An empty source is replaced by the database source here, so the setting views receive source_
// without choosing one themselves.
RandomNameDialogContent::RandomNameDialogContent(RandomNameSource source, QWidget* parent)
    : DialogCard(FrameOnly{}, parent)
    , source_(source ? std::move(source) : RandomNameGenerator::databaseSource()) {
    setFixedWidth(maxWidth + 2 * shadowMargin);
    QVBoxLayout* column = frame();

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(10, 0, 0, 0);
    tabBar_ = new RandomNameTabBar([this] { return currentTab_; }, [this](int i) { setCurrentTab(i); });
    tabRow->addWidget(tabBar_);
    tabRow->addStretch();
    column->addLayout(tabRow);

    auto* body = new QWidget;
    body->setFixedHeight(bodyHeight);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);

    auto* left = new QWidget;
    left->setFixedWidth(leftWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    // A layout of its own for the setting view: rebuildSettingView() can add the new view here,
    // above the button, without knowing the rest of the column.
    settingHost_ = new QVBoxLayout;
    settingHost_->setContentsMargins(0, 0, 0, 0);
    leftColumn->addLayout(settingHost_);
    leftColumn->addSpacing(25);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(40, 0, 40, 0);
    auto* button = new GenerateButton;
    button->setOnTap([this](QWidget*, QPoint) { generate(); });
    buttonRow->addWidget(button);
    leftColumn->addLayout(buttonRow);
    leftColumn->addStretch(1);
    bodyRow->addWidget(left);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    grid_ = new QWidget;
    grid_->setAutoFillBackground(false);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 15, 25, 10);
    gridLayout_->setSpacing(15);
    scroll->setWidget(grid_);
    scroll->viewport()->setAutoFillBackground(false);
    bodyRow->addWidget(scroll, 1);
    column->addWidget(body);

    // Needs settingHost_ and has to run before generate(), which does nothing without a view.
    rebuildSettingView();
    // The first proposals come once the dialog has been drawn.
    QTimer::singleShot(0, this, [this] { generate(); });
}

// Returning early for the current tab keeps what was chosen and typed there, since a rebuild would
// start again from defaults. The range check matters because rebuildSettingView() sends unlisted
// indices to its default case.
void RandomNameDialogContent::setCurrentTab(int index) {
    if (index == currentTab_ || index < 0 || index >= EditorRandomNameDialog::tabs.size())
        return;
    currentTab_ = index;
    tabBar_->update();
    // A fresh view with its defaults; the grid keeps the old proposals until the new ones come.
    rebuildSettingView();
    // With this as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { generate(); });
}

void RandomNameDialogContent::rebuildSettingView() {
    // The old view is destroyed when control returns to the event loop. Results of its queries
    // arriving after that are dropped in deliver().
    if (settingView_)
        settingView_->deleteLater();
    // Guards the dialog itself, as deliver() guards the view: the callback is copied into a
    // running query and can outlast both.
    auto onNames = [self = QPointer<RandomNameDialogContent>(this)](const QStringList& names) {
        if (self)
            self->onGenerateRandomNames(names);
    };
    RandomNameSettingWidget* view = nullptr;
    // The cases must follow the order of EditorRandomNameDialog::tabs, as only the index links a
    // label to its view. The default serves the sixth tab, index 5.
    switch (currentTab_) {
    case 0:
        view = new PersonNameSettingWidget(source_, onNames);
        break;
    case 1:
        view = new PlaceNameSettingWidget(source_, onNames);
        break;
    case 2:
        view = new PowerNameSettingWidget(source_, onNames);
        break;
    case 3:
        view = new TechniqueNameSettingWidget(source_, onNames);
        break;
    case 4:
        view = new ApparelNameSettingWidget(source_, onNames);
        break;
    default:
        view = new MiscellaneousNameSettingWidget(source_, onNames);
        break;
    }
    settingView_ = view;
    settingHost_->addWidget(view);
}

void RandomNameDialogContent::generate() {
    if (settingView_)
        settingView_->generateRandomNameList();
}

// The new names replace the old ones entirely, so an empty list clears the grid.
void RandomNameDialogContent::onGenerateRandomNames(const QStringList& names) {
    proposals_ = names;
    rebuildGrid();
}

void RandomNameDialogContent::rebuildGrid() {
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        // takeAt() hands the item over to the caller, and deleting an item does not delete its
        // widget, so the two go separately, the widget first while the item can still name it.
        delete item->widget();
        delete item;
    }
    // Three cells to a row: the name at index 4 goes to row 1, column 1. Aligned to the top, a
    // cell is not stretched to the height of its row.
    for (int i = 0; i < proposals_.size(); ++i)
        gridLayout_->addWidget(new ProposalCell(proposals_.at(i)), i / 3, i % 3, Qt::AlignTop);
    gridLayout_->setRowStretch(int((proposals_.size() + 2) / 3), 1);
}

// Reads the cells back from the layout, where they were added in the order of proposals_. Items
// without a widget are skipped.
QList<QWidget*> RandomNameDialogContent::proposalCells() const {
    QList<QWidget*> out;
    for (int i = 0; i < gridLayout_->count(); ++i)
        if (QWidget* w = gridLayout_->itemAt(i)->widget())
            out << w;
    return out;
}

quint64 EditorRandomNameDialog::show(OverlayHost& host) const {
    DialogOptions options;
    // The mask colour carries its own alpha, which fromRgba() preserves.
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    return host.showDialog(new RandomNameDialogContent(source), options);
}
