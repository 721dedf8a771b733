/*
 * Shows the rows of a Source, marks the chosen one and creates a target from the text field. The
 * constructor draws the rows the source already has, starts its load, and draws them again when
 * that ends; a successful create redraws them too. A redraw makes new row widgets, while a tap
 * only moves the mark. The source is shared with the running coroutines, so they can finish after
 * the view has gone.
 */
#include "widget/move_target_list.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/rounded_list_box.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Paints its own text and mark instead of holding child widgets; the base class supplies the tap.
class TargetRow : public MouseHover {
public:
    TargetRow(const QString& text, bool selected)
        : text_(text)
        , selected_(selected) {
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
        // Named here because the row has no child label from which the base class could take a
        // name.
        setAccessibleName(text);
        QFont f = pixelFont(font(), 14, QFont::Medium);
        setFont(f);
    }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(ThemeUtil::titleColor());
        // The text starts at 15 and ends 40 before the right edge, hence the 55 taken off for
        // eliding: a row 300 wide leaves 245 for text, and its icon starts at 271.
        p.drawText(rect().adjusted(15, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   TextUtil::elided(text_, font(), width() - 55));
        if (selected_) {
            const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/checked_stroke.svg"), 14,
                                                       accentColor(), devicePixelRatioF());
            if (!icon.isNull())
                p.drawImage(QPointF(width() - 29, (height() - 14) / 2.0), icon);
        }
    }

private:
    QString text_;
    bool selected_;
};
} // namespace

MoveTargetList::MoveTargetList(Source source, const QString& placeholder, int nameLimit,
                               std::function<void()> onCreated, QWidget* parent)
    : QWidget(parent)
    , source_(std::make_shared<Source>(std::move(source)))
    , nameLimit_(nameLimit)
    , onCreated_(std::move(onCreated)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    box_ = new RoundedListBox(5, 0);
    box_->setFixedHeight(160);
    column->addWidget(box_);
    column->addSpacing(10);

    auto* createBox = new QWidget;
    createBox->setFixedHeight(44);
    auto* createRow = new QHBoxLayout(createBox);
    createRow->setContentsMargins(0, 0, 0, 1);
    field_ = new QLineEdit;
    field_->setPlaceholderText(placeholder);
    field_->setMaxLength(nameLimit);
    field_->setFrame(false);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;border:none;font-size:14px;color:%1;}")
            .arg(ThemeUtil::titleColor().name(QColor::HexArgb)));
    createRow->addWidget(field_, 1);
    counter_ = new ThemedLabel(QString(), 12, [] { return ThemeUtil::placeholderColor(); });
    counter_->setObjectName(QStringLiteral("counter"));
    createRow->addWidget(counter_);
    createRow->addSpacing(10);
    auto* createLabel = new ThemedLabel(QStringLiteral("创建"), 13, [] { return accentColor(); });
    createLabel->setWeight(QFont::Medium);
    createButton_ = new MouseHover(createLabel, nullptr);
    createButton_->setCursor(Qt::PointingHandCursor);
    createButton_->setFixedSize(32, 30);
    createButton_->setOnTap([this](QWidget*, QPoint) { create(); });
    createRow->addWidget(createButton_);
    column->addWidget(createBox);
    // Not part of the box's layout: resizeEvent places it by hand on the bottom pixel, which the
    // row's bottom margin of 1 keeps free.
    line_ = new QWidget(createBox);
    connect(field_, &QLineEdit::textChanged, this, [this] { updateCounter(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { create(); });
    // textChanged fires only on a change, so the first count is written here.
    updateCounter();
    rebuildRows();

    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the lambda when the constructor returns, possibly before the load
    // ends.
    auto load = [](QPointer<MoveTargetList> self, std::shared_ptr<Source> source) -> QCoro::Task<> {
        auto task = source->load();
        co_await std::move(task);
        if (self)
            self->rebuildRows();
    };
    auto task = load(QPointer<MoveTargetList>(this), source_);
    fireAndForget(std::move(task), QStringLiteral("MoveTargetList.load"));
}

void MoveTargetList::create() {
    auto run = [](QPointer<MoveTargetList> self, std::shared_ptr<Source> source,
                  std::function<void()> onCreated, QString name) -> QCoro::Task<> {
        auto task = source->create(std::move(name));
        // When nothing was stored, the typed text stays in the field and onCreated does not run.
        const bool created = co_await std::move(task);
        if (!created)
            co_return;
        if (self) {
            self->field_->clearFocus();
            self->field_->clear();
            self->rebuildRows();
        }
        if (onCreated)
            onCreated();
    };
    auto task = run(QPointer<MoveTargetList>(this), source_, onCreated_, field_->text());
    fireAndForget(std::move(task), QStringLiteral("MoveTargetList.create"));
}

void MoveTargetList::resizeEvent(QResizeEvent*) {
    line_->setGeometry(0, line_->parentWidget()->height() - 1, line_->parentWidget()->width(), 1);
    line_->setStyleSheet(
        QStringLiteral("background:%1;").arg(ThemeUtil::containerSeparatorColor().name(QColor::HexArgb)));
}

void MoveTargetList::updateCounter() {
    // QString::size counts UTF-16 units, so an emoji outside the basic plane adds 2: alone in a
    // field with a limit of 20 it reads 2/20.
    counter_->setText(QStringLiteral("%1/%2").arg(field_->text().size()).arg(nameLimit_));
}

void MoveTargetList::rebuildRows() {
    const QStringList texts = source_->rowTexts();
    const int selected = source_->selected();
    QList<QWidget*> rows;
    for (int i = 0; i < texts.size(); ++i) {
        // The row keeps its index by value, which holds until the next rebuild makes new rows.
        auto* row = new TargetRow(texts.at(i), i == selected);
        // The tapped row stays: only the marks change.
        row->setOnTap([this, i](QWidget*, QPoint) {
            // The mark follows what the source reports after the call, not the tapped index, so a
            // source that refuses the choice keeps its old mark.
            source_->select(i);
            const int now = source_->selected();
            const auto all = box_->rows();
            for (int r = 0; r < all.size(); ++r)
                if (auto* other = dynamic_cast<TargetRow*>(all.at(r)))
                    other->setSelected(r == now);
        });
        rows.append(row);
    }
    box_->setRows(rows);
    // Comes after setRows, since the index refers to the new rows.
    box_->ensureRowVisible(selected);
}

quint64 MoveTargetList::showDialog(OverlayHost& host, const QString& title, MoveTargetList* list,
                                   std::function<QString()> chosenId,
                                   std::function<void(const QString&)> chosen) {
    auto* card = new DialogCard(title, list);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    // The id is asked for at the click, not when the dialog opens, so the choice made last counts.
    card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm,
                    [chosenId = std::move(chosenId), chosen = std::move(chosen)] {
                        if (chosen)
                            chosen(chosenId());
                    });
    DialogOptions options;
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}
