/*
 * Builds the dialog that creates an outline entry: a kind selector above a title field with a
 * counter, inside a card with cancel and confirm buttons. The selector works with a zero-based
 * index into kindNames, while the stored type is that index plus one; show converts in one
 * direction and the confirm handler in the other. On confirm the title is trimmed and checked,
 * CatalogueStore stores the entry, and then the dialog closes and the created callback runs. The
 * content's busy flag blocks a second confirm while the store is running.
 */
#include "pages/book/dialogs/create_outline_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/scope_guard.h"
#include "pages/book/logics/catalogue_store.h"
#include "pages/book/logics/editor_config_logic.h"
#include "services/book_io/book_marker_format.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/dropdown_dialog.h"
#include "widget/line_edit_filter.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/ruled_row.h"
#include "widget/single_field_dialog.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Paints the name of the chosen kind with a drop-down arrow. It holds just the index; the list and
// the reaction to a choice belong to CreateOutlineContent.
class KindSelector : public MouseHover {
public:
    explicit KindSelector(int index)
        : index_(index) {
        setObjectName(QStringLiteral("kindSelector"));
        setFixedHeight(50);
        setCursor(Qt::PointingHandCursor);
        setFont(pixelSized(font(), 14));
    }
    int index() const { return index_; }
    void setIndex(int index) {
        index_ = index;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
        p.setPen(ThemeUtil::titleColor());
        // The text stops 24 pixels before the right edge, leaving 18 for the arrow and 6 as a gap.
        // value() yields an empty string for an index outside the list, where operator[] would
        // assert or read out of bounds.
        p.drawText(rect().adjusted(0, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   CreateOutlineDialog::kindNames().value(index_));
        // Rendered for the device pixel ratio so that the arrow stays sharp on scaled screens.
        const QImage arrow = SvgAssetWidget::render(QStringLiteral("assets/svgs/arrow_drop_down.svg"), 18,
                                                    ThemeUtil::titleColor(), devicePixelRatioF());
        if (!arrow.isNull())
            p.drawImage(QPointF(width() - 18, (height() - 18) / 2.0), arrow);
    }

private:
    int index_;
};

class CreateOutlineContent : public QWidget {
public:
    explicit CreateOutlineContent(int index) {
        setObjectName(QStringLiteral("createOutline"));
        setFixedWidth(DialogCard::maxWidth - 60);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        selector_ = new KindSelector(index);
        selector_->setOnTap([this](QWidget*, QPoint) { openKinds(); });
        column->addWidget(selector_);

        auto* titleRow = new RuledRow(50);
        auto* row = new QHBoxLayout(titleRow);
        row->setContentsMargins(0, 0, 0, 1);
        field_ = new QLineEdit;
        field_->setFrame(false);
        field_->setStyleSheet(
            QStringLiteral("QLineEdit{background:transparent;border:none;font-size:14px;color:%1;}")
                .arg(ThemeUtil::titleColor().name(QColor::HexArgb)));
        row->addWidget(field_, 1);
        counter_ = new ThemedLabel(QString(), 12, [] { return ThemeUtil::placeholderColor(); });
        counter_->setObjectName(QStringLiteral("counter"));
        row->addWidget(counter_);
        column->addWidget(titleRow);
        // Spaces never get in, and at most 40 units do.
        new LineEditFilter(field_, CreateOutlineDialog::titleLimit,
                           [](QString text) { return text.remove(QLatin1Char(' ')); });
        connect(field_, &QLineEdit::textChanged, this, [this] { updateTexts(); });
        // Sets the first placeholder and counter. It reads selector_ and field_ and writes to
        // counter_, so it can't run before the three exist.
        updateTexts();
        // After the first frame, so the user can type at once.
        QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
    }

    // Zero-based; the stored type is one higher.
    int kindIndex() const { return selector_->index(); }
    QString text() const { return field_->text(); }
    // True while an entry is being stored. The confirm handler sets it through busyScope and
    // ignores taps as long as it holds, so a double click doesn't create two entries.
    bool busy = false;

private:
    void openKinds() {
        QPointer<CreateOutlineContent> self(this);
        DropdownDialog list;
        list.target = selector_;
        list.selectedIndex = selector_->index();
        list.rowHeight = 40;
        list.width = 300;
        list.visibleRows = 6;
        list.items = CreateOutlineDialog::kindNames();
        // The list may report a choice after this content is gone, so the callback goes through
        // the guarded pointer.
        list.callback = [self](int index) {
            if (!self)
                return;
            self->selector_->setIndex(index);
            self->updateTexts();
        };
        showOnHostOf(this, list);
    }

    // The placeholder names the chosen kind, so this has to run after a change of kind as well as
    // after an edit of the text.
    void updateTexts() {
        field_->setPlaceholderText(QStringLiteral("请输入") +
                                   CreateOutlineDialog::kindNames().value(kindIndex()) +
                                   QStringLiteral("标题"));
        // size() counts UTF-16 units, the same measure as the limit: five Chinese characters show
        // as 5/40, while an emoji outside the basic plane counts as two.
        counter_->setText(
            QStringLiteral("%1/%2").arg(field_->text().size()).arg(CreateOutlineDialog::titleLimit));
    }

    KindSelector* selector_;
    QLineEdit* field_;
    ThemedLabel* counter_;
};
} // namespace

const QStringList& CreateOutlineDialog::kindNames() {
    // The position is the meaning: the entry at index 0 is type 1 and the one at index 5 is type
    // 6. Reordering the names would relabel types that are already stored.
    static const QStringList names{QStringLiteral("作品大纲"), QStringLiteral("分卷大纲"),
                                   QStringLiteral("章节大纲"), QStringLiteral("灵感记录"),
                                   QStringLiteral("角色设定"), QStringLiteral("其他大纲")};
    return names;
}

quint64 CreateOutlineDialog::show(OverlayHost& host) const {
    // Out-of-range types are pulled to the nearest valid one before the shift to an index: 0
    // becomes type 1 and index 0, 9 becomes type 6 and index 5.
    auto* content = new CreateOutlineContent(std::clamp(outlineType, 1, 6) - 1);
    auto* card = new DialogCard(QStringLiteral("新建大纲"), content);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* confirm = card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, {});
    // The tap comes long after show has returned, when this struct may no longer exist, so the
    // handler captures copies of its members.
    const QString book = bookId;
    const auto created = createdCallback;
    QPointer<CreateOutlineContent> guard(content);
    confirm->setOnTap([guard, book, created, config = QPointer<EditorConfigLogic>(config)](QWidget*, QPoint) {
        if (!guard || guard->busy)
            return;
        const QString title = BookMarkerFormat::trimmed(guard->text());
        // Tested after trimming, so a title of nothing but whitespace counts as empty. The dialog
        // stays open for another try.
        if (title.isEmpty()) {
            HUDUtil::showToast(SingleFieldDialog::emptyInput);
            return;
        }
        // Read at the tap, so a setting changed while the dialog was open counts. Without a
        // config, or once it has been destroyed, the entry is indented.
        const bool indent = config ? config->isFormatIntent() : true;
        // This coroutine lambda captures nothing and takes what it needs as parameters. Parameters
        // are copied into the coroutine frame, whereas captures would stay in the closure, which
        // is destroyed when the tap handler returns, possibly before the store finishes.
        auto run = [](QPointer<CreateOutlineContent> guard, QString book, QString title, int type,
                      bool indent, std::function<void(const ChapterPtr&)> created) -> QCoro::Task<> {
            ChapterPtr entry;
            {
                // The inner block limits the busy state to the store itself, so after a failure
                // the user can confirm again in the same dialog.
                const auto busy = busyScope(guard.data(), &CreateOutlineContent::busy);
                auto task = CatalogueStore::createOutline(book, title, type, indent);
                entry = co_await std::move(task);
            }
            // A failed store leaves the dialog open; the reason is in the log.
            if (!entry)
                co_return;
            if (!guard) {
                // Closed meanwhile: the entry is stored all the same.
                if (created)
                    created(entry);
                co_return;
            }
            closeDialogThen(guard, created, entry);
        };
        // Turns the selector's index back into a type from 1 to 6.
        auto task = run(guard, book, title, guard->kindIndex() + 1, indent, created);
        fireAndForget(std::move(task), QStringLiteral("CreateOutlineDialog.confirm"));
    });
    DialogOptions options;
    options.useSystem = true;
    return host.showDialog(card, options);
}
