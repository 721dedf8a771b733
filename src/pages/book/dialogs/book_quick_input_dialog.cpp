/*
 * Builds the phrase manager's card and connects its field, rows, menus and drags to
 * BookQuickInputLogic, which holds the phrases. Adding, editing, deleting and finishing a drag
 * share one path: the logic stores, reloadAfter waits for the result, and a successful store makes
 * getBookQuickInputList read the phrases again and refresh the rows. Rows are addressed by key,
 * since their positions shift. Callbacks and coroutines that can outlast the card hold it through
 * a QPointer.
 */
#include "pages/book/dialogs/book_quick_input_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "pages/book/dialogs/catalogue_mode_common.h"
#include "widget/custom_popover_menu.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/reorderable_list.h"
#include "widget/single_field_dialog.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int boxHeight = 400;
constexpr int rowHeight = 40;
constexpr int cardWidth = 400;
} // namespace

std::optional<QString> BookQuickInputDialog::refusal(const QString& phrase) {
    // Trimming serves only this test: an accepted phrase is passed on with its outer spaces.
    if (phrase.trimmed().isEmpty())
        return SingleFieldDialog::emptyInput;
    if (phrase.contains(QLatin1Char(';')))
        return separatorRefused;
    return std::nullopt;
}

quint64 BookQuickInputDialog::show(OverlayHost& host) const {
    auto* content = new BookQuickInputContent(bookId, onChanged, config);
    auto* card = new DialogCard(title, content);
    // Equal maximum and minimum fix the width. The shadow margin is added once for each side,
    // which leaves cardWidth for the card between them.
    card->setMaximumWidth(cardWidth + 2 * DialogCard::shadowMargin);
    card->setMinimumWidth(cardWidth + 2 * DialogCard::shadowMargin);
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    const auto id = host.showDialog(card, options);
    // Typing goes straight into the entry.
    content->entry()->setFocus();
    return id;
}

BookQuickInputContent::BookQuickInputContent(QString bookId, std::function<void()> onChanged,
                                             EditorConfigLogic* config, QWidget* parent)
    : QWidget(parent)
    , logic_(new BookQuickInputLogic(std::move(bookId), std::move(onChanged), this))
    , entry_(new QLineEdit)
    , list_(new ReorderableList) {
    // The card's content area already keeps 30 px at the sides; the box adds its inner 10.
    setFixedHeight(boxHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 1, 10, 1);
    column->setSpacing(0);

    entry_->setMaxLength(BookQuickInputDialog::entryLimit);
    entry_->setPlaceholderText(QStringLiteral("请输入快捷短语内容，按回车添加"));
    entry_->setFrame(false);
    entry_->setTextMargins(0, 0, 0, 0);
    entry_->setFont(pixelFont(14));
    entry_->setFixedHeight(40);
    QPalette palette = entry_->palette();
    palette.setColor(QPalette::Text, ThemeUtil::titleColor());
    palette.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    entry_->setPalette(palette);
    column->addWidget(entry_);
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, ThemeUtil::containerSeparatorColor());
    rule->setPalette(rulePalette);
    column->addWidget(rule);
    column->addSpacing(10);
    column->addWidget(list_, 1);

    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setGroundColor([] { return ThemeUtil::containerColor(); });
    // A cell as wide as the list gives a single column of rows.
    list_->setGridRule([](int width) {
        ReorderableList::Grid grid;
        grid.cell = QSizeF(width, rowHeight);
        return grid;
    });
    // Three callbacks follow: one builds the row for a key, one moves a dragged row past another,
    // and one decides whether a position in a row may start a drag.
    list_->setKeyedRows(
        [this, config](const QString& key) {
            auto* row = new CatalogueModeRow(
                [this, key] {
                    CatalogueRowLook look;
                    // The row holds its key and looks the phrase up whenever its look is asked
                    // for, so it follows edits and moves without being rebuilt. A key that is no
                    // longer in the list gives an empty title.
                    const qsizetype i = logic_->indexOf(key);
                    look.title = i >= 0 ? logic_->phrases()[i].text : QString();
                    look.titlePx = 12;
                    look.leftInset = 10;
                    look.handle = true;
                    look.handleIcon = QStringLiteral("assets/svgs/drag_handle.svg");
                    return look;
                },
                rowHeight, config);
            QColor rule = QColor::fromRgba(0xFF9DAAB7);
            rule.setAlphaF(0.1f);
            row->setBottomRule(rule);
            row->setCursor(Qt::PointingHandCursor);
            // The menu gets the key as well, so it acts on this phrase even after the order has
            // changed.
            row->setOnSecondaryTap([this, key](QWidget*, QPoint windowPos) { showRowMenu(key, windowPos); });
            return row;
        },
        [this](const QString& dragged, const QString& target) { return onReorder(dragged, target); },
        [this](const QString& key, QPoint pos) {
            // The cast gives null when there is no such row, and then no drag starts.
            auto* row = qobject_cast<CatalogueModeRow*>(list_->row(key));
            return row && row->isOnHandle(pos);
        });
    // While a drag runs, onReorder changes the order in memory only; it is stored once, when the
    // drag is done.
    connect(list_, &ReorderableList::reorderDone, this,
            [this] { fireAndForget(reloadAfter(logic_->storeOrder()), QStringLiteral("quick input drag")); });
    connect(entry_, &QLineEdit::returnPressed, this, [this] {
        // The text is taken before the field is cleared. A refused phrase returns before that and
        // stays in the field to be corrected.
        const QString text = entry_->text();
        if (const auto reason = BookQuickInputDialog::refusal(text)) {
            HUDUtil::showToast(*reason);
            return;
        }
        entry_->clear();
        fireAndForget(addQuickInputText(text), QStringLiteral("quick input add"));
    });
    // The card starts out empty and fills when this first read arrives.
    fireAndForget(getBookQuickInputList(), QStringLiteral("quick input load"));
}

void BookQuickInputContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ThemeUtil::containerSeparatorColor(), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel of inset centres the 1 px line on the outermost pixels, so none of it is cut
    // off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

QCoro::Task<> BookQuickInputContent::getBookQuickInputList() {
    // The card can be closed during the read, so no member may be touched afterwards before this
    // pointer is checked.
    QPointer<BookQuickInputContent> self(this);
    auto read = logic_->read();
    const QStringList phrases = co_await std::move(read);
    if (!self)
        co_return;
    // A drag in progress keeps its rows; the next change reads again.
    if (list_->isDragging())
        co_return;
    // The logic must take the phrases first: the keys for the list come from it, and the rows look
    // their texts up there.
    logic_->take(phrases);
    list_->setKeys(logic_->keys());
    // Only a load that reached the list counts and emits reloaded; one that was dropped for a drag
    // or a closed card does neither.
    ++loads_;
    Q_EMIT reloaded();
}

QCoro::Task<> BookQuickInputContent::reloadAfter(QCoro::Task<bool> store) {
    QPointer<BookQuickInputContent> self(this);
    const bool stored = co_await std::move(store);
    // A failed store leaves the rows as they are. The new read is started but not awaited, so
    // awaiting an add, edit or delete covers the store, not the refreshed list; wait for reloaded
    // to see that.
    if (stored && self)
        fireAndForget(self->getBookQuickInputList(), QStringLiteral("quick input load"));
}

QCoro::Task<> BookQuickInputContent::addQuickInputText(QString text) {
    auto store = reloadAfter(logic_->add(std::move(text)));
    co_await std::move(store);
}

QCoro::Task<> BookQuickInputContent::modifyQuickInputText(QString key, QString text) {
    auto store = reloadAfter(logic_->modify(std::move(key), std::move(text)));
    co_await std::move(store);
}

QCoro::Task<> BookQuickInputContent::deleteQuickInputText(QString key) {
    auto store = reloadAfter(logic_->remove(std::move(key)));
    co_await std::move(store);
}

void BookQuickInputContent::showModifyQuickInputTextDialog(const QString& key) {
    // The phrase may have gone since the menu opened, and then there is nothing to edit.
    const qsizetype i = logic_->indexOf(key);
    if (i < 0)
        return;
    QPointer<BookQuickInputContent> self(this);
    SingleFieldDialog dialog;
    dialog.title = QStringLiteral("修改快捷输入");
    dialog.initialText = logic_->phrases()[i].text;
    dialog.hint = QStringLiteral("请输入快捷短语内容");
    dialog.maxLength = BookQuickInputDialog::editLimit;
    // The same rule as for the entry field, so an edit cannot bring in a blank phrase or a
    // separator either.
    dialog.refuse = [](const QString& text) { return BookQuickInputDialog::refusal(text); };
    // The callback runs later, when the index i may be out of date, so it captures the key.
    dialog.callback = [self, key](const QString& text) {
        if (self)
            fireAndForget(self->modifyQuickInputText(key, text), QStringLiteral("quick input edit"));
    };
    showOnHostOf(this, dialog);
}

void BookQuickInputContent::showRowMenu(const QString& key, QPoint windowPos) {
    // Both menu actions check this pointer, because the card may be gone by the time an item is
    // clicked.
    QPointer<BookQuickInputContent> self(this);
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    menu.width = 85;
    menu.items << CustomPopoverMenuItem{QStringLiteral("修改短语"), std::nullopt, {}, [self, key] {
                                            if (self)
                                                self->showModifyQuickInputTextDialog(key);
                                        }};
    menu.items << CustomPopoverMenuItem{
        QStringLiteral("删除短语"), QColor::fromRgba(ThemeUtil::redAccentColor), {}, [self, key] {
            if (self)
                fireAndForget(self->deleteQuickInputText(key), QStringLiteral("quick input delete"));
        }};
    showOnHostOf(this, menu);
}

bool BookQuickInputContent::onReorder(const QString& dragged, const QString& target) {
    // A move the logic turns down leaves the shown order alone and is reported as false. After an
    // accepted one the list gets the new keys at once, still without storing.
    if (!logic_->move(dragged, target))
        return false;
    list_->setKeys(logic_->keys());
    return true;
}
