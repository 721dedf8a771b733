/*
 * Builds the export dialog's card and runs the export that its confirm button starts. show()
 * copies the dialog's fields into one shared ExportState. A tap on an option changes that state
 * and then calls its repaint function, which redraws the options and the file extension.
 * Confirming passes the state and the typed name to runExport, which turns them into a BookExport
 * request and closes the card only when the outcome is `closed`.
 */
#include "pages/book/dialogs/export_book_dialog.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/ruled_row.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

// What lives while the dialog is open: the choices, and the entries to export.
struct ExportState {
    ExportMode mode = ExportMode::book;
    QString bookId;
    // Copies of the caller's entries.
    QList<ChapterPtr> chapters;
    ExportType type = ExportType::txt;
    int format = ExportBookDialog::markerFormat;
    // True while a runExport is under way; another tap on the confirm button then does nothing.
    bool running = false;
    // Turns null when the card is destroyed, so an export that ends later finds nothing to close.
    QPointer<QWidget> card;
    // Set late in show(), once the widgets it redraws exist. It may capture this state only
    // weakly: it is stored in the state, so a strong reference would keep the state alive for
    // good.
    std::function<void()> repaint;
};

void closeCard(const std::shared_ptr<ExportState>& s) {
    if (s->card)
        closeDialogThen(s->card, {});
}

// Both parameters are taken by value because the coroutine can outlive the tap handler that
// started it; its frame then keeps the state and the name until the end.
QCoro::Task<> runExport(std::shared_ptr<ExportState> s, QString name) {
    if (s->running)
        co_return;
    // Nothing suspends between the test above and this line, so two taps in a row cannot both get
    // past it.
    s->running = true;
    // Clears the flag however the coroutine ends, an exception included. The bare pointer is
    // enough, since the parameter `s` outlives this local.
    struct Done {
        ExportState* s;
        ~Done() { s->running = false; }
    } done{s.get()};
    // Filled before the first suspension, so an option tapped while the export runs does not
    // change that export.
    BookExport::Request request;
    request.mode = s->mode;
    request.bookId = s->bookId;
    request.chapters = s->chapters;
    request.type = s->type;
    request.format = s->format;
    request.name = std::move(name);
    auto exporting = BookExport::run(std::move(request));
    // With another outcome the card stays open and keeps its choices and name for a further
    // attempt.
    if (co_await std::move(exporting) == BookExport::Outcome::closed)
        closeCard(s);
}

// One of a pair of radio choices: a check box and its text, in the accent colour when chosen.
class ExportOption : public MouseHover {
public:
    // Stores no chosen flag of its own: `selected` is asked at each paint, so the two options of a
    // row cannot disagree with the state.
    ExportOption(const QString& text, std::function<bool()> selected)
        : text_(text)
        , selected_(std::move(selected)) {
        setObjectName(QStringLiteral("exportOption:") + text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setFont(pixelSized(font(), 14));
        // Icon 14, gap 6, the text, and 4 to spare: a text 28 px wide gives 52. The font has to be
        // set before this line, as the text is measured with it.
        setFixedWidth(14 + 6 + fontMetrics().horizontalAdvance(text_) + 4);
    }

    QString text() const { return text_; }
    bool isSelected() const { return selected_(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool on = selected_();
        const QColor accent = accentColor();
        const QImage icon = SvgAssetWidget::render(on ? QStringLiteral("assets/svgs/checkbox_fill.svg")
                                                      : QStringLiteral("assets/svgs/checkbox_stroke.svg"),
                                                   14, on ? accent : QColor(Qt::gray), devicePixelRatioF());
        if (!icon.isNull()) {
            // The image is in device pixels, the painter in logical ones. At a ratio of 2 a 28-px
            // image counts as 14 and is drawn at y = (44 - 14) / 2 = 15.
            const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
            p.drawImage(QPointF(0, (height() - size.height()) / 2), icon);
        }
        p.setPen(on ? accent : ThemeUtil::titleColor());
        // 20 is the icon's 14 plus the gap of 6 counted in the fixed width.
        p.drawText(rect().adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QString text_;
    std::function<bool()> selected_;
};

ThemedLabel* rowLabel(const QString& text) {
    auto* label = new ThemedLabel(text, 14, [] { return ThemeUtil::titleColor(); });
    // The extra 15 px is the gap before what follows, as the rows have no spacing of their own.
    label->setFixedWidth(label->sizeHint().width() + 15);
    return label;
}

// A 44-px row: the label, then the two options.
QWidget* choiceRow(const QString& label, ExportOption* first, ExportOption* second) {
    auto* row = new QWidget;
    row->setFixedHeight(44);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(rowLabel(label));
    line->addWidget(first);
    line->addSpacing(20);
    line->addWidget(second);
    line->addStretch(1);
    return row;
}

// Typing may make the name at most 20 characters long; a longer preset is cut only when it is
// edited.
void limitEdits(QLineEdit* field) {
    // textEdited fires for the user's edits but not for setText, so a preset is left whole and the
    // setText below does not call this handler again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        if (text.size() <= ExportBookDialog::maxNameLength)
            return;
        qsizetype keep = ExportBookDialog::maxNameLength;
        // Lengths count UTF-16 units. If the 20th unit is the first half of a surrogate pair, the
        // cut would split the character, so only 19 units are kept.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        // Read before setText, which moves the cursor to the end. Typing at position 4 of a full
        // field gives 21 units and cursor 5: the last unit goes and the cursor returns to 5.
        const int cursor = field->cursorPosition();
        field->setText(text.left(keep));
        field->setCursorPosition(std::min<int>(cursor, int(keep)));
    });
}

} // namespace

QString ExportBookDialog::title() const {
    if (exportMode == ExportMode::book)
        return QStringLiteral("导出书籍");
    return QStringLiteral("导出 ") + QString::number(exportChapters.size()) + QStringLiteral(" 章");
}

QString ExportBookDialog::presetFileName() const {
    switch (exportMode) {
    case ExportMode::book:
        return exportBook.name;
    case ExportMode::singleChapter:
        return exportChapters.isEmpty() ? QString() : exportChapters.first()->title.value();
    case ExportMode::multiChapter:
        return {};
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

// No handler built here captures this struct, so it may be destroyed as soon as the call returns.
quint64 ExportBookDialog::show(OverlayHost& host) const {
    auto s = std::make_shared<ExportState>();
    s->mode = exportMode;
    s->bookId = exportBook.id;
    // Each entry is copied into a new object, and null entries are skipped, so later changes to
    // the caller's objects do not reach the export.
    for (const ChapterPtr& entry : exportChapters)
        if (entry)
            s->chapters << std::make_shared<ChapterEntity>(*entry);
    // Chapter exports are always in the plain format.
    if (exportMode != ExportMode::book)
        s->format = plainFormat;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::weak_ptr<ExportState> weak = s;
    // Turns a change of the state into a tap handler: lock the state, apply the change, then
    // repaint. If the state is already gone, the tap does nothing.
    const auto choose = [weak](auto apply) {
        return [weak, apply](QWidget*, QPoint) {
            if (auto state = weak.lock()) {
                apply(*state);
                if (state->repaint)
                    state->repaint();
            }
        };
    };

    QList<ExportOption*> options;
    // Only a whole book offers this choice; the chapter modes start at the file type row.
    if (exportMode == ExportMode::book) {
        auto* marker = new ExportOption(QStringLiteral("专用格式"), [weak] {
            auto state = weak.lock();
            return state && state->format == markerFormat;
        });
        auto* plain = new ExportOption(QStringLiteral("通用格式"), [weak] {
            auto state = weak.lock();
            return state && state->format == plainFormat;
        });
        marker->setOnTap(choose([](ExportState& st) { st.format = markerFormat; }));
        plain->setOnTap(choose([](ExportState& st) { st.format = plainFormat; }));
        column->addWidget(choiceRow(QStringLiteral("导出内容"), marker, plain));
        options << marker << plain;
    }
    auto* txt = new ExportOption(QStringLiteral("txt"), [weak] {
        auto state = weak.lock();
        return state && state->type == ExportType::txt;
    });
    auto* docx = new ExportOption(QStringLiteral("docx"), [weak] {
        auto state = weak.lock();
        return state && state->type == ExportType::docx;
    });
    txt->setOnTap(choose([](ExportState& st) { st.type = ExportType::txt; }));
    docx->setOnTap(choose([](ExportState& st) { st.type = ExportType::docx; }));
    column->addWidget(choiceRow(QStringLiteral("导出格式"), txt, docx));
    options << txt << docx;

    auto* nameRow = new RuledRow(44);
    auto* nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 0, 0, 1);
    nameLine->setSpacing(0);
    nameLine->addWidget(rowLabel(QStringLiteral("文件名称")));
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("exportFileName"));
    field->setAccessibleName(QStringLiteral("文件名称"));
    field->setFrame(false);
    field->setPlaceholderText(QStringLiteral("输入文件名称"));
    field->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;border:none;font-size:14px;color:%1;}")
            .arg(ThemeUtil::titleColor().name(QColor::HexArgb)));
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    field->setPalette(palette);
    field->setText(presetFileName());
    // Shows a long preset from its start; setText leaves the cursor at the end.
    field->setCursorPosition(0);
    limitEdits(field);
    nameLine->addWidget(field, 1);
    auto* suffix =
        new ThemedLabel(BookExport::extension(s->type), 14, [] { return ThemeUtil::titleColor(); });
    suffix->setObjectName(QStringLiteral("exportExtension"));
    nameLine->addWidget(suffix);
    column->addWidget(nameRow);

    auto* note =
        new ThemedLabel(exportMode == ExportMode::book
                            ? QStringLiteral("*使用专用格式导出书籍内容，在导入备份书籍时识别会更精准")
                            : QString(),
                        10, [] { return QColor(Qt::gray); });
    note->setAlignment(Qt::AlignCenter);
    note->setFixedHeight(35);
    column->addWidget(note);

    // Holds bare pointers to the options and the suffix. Only taps on those options call it, so
    // the widgets exist whenever it runs, even though a running export can keep the state longer
    // than the card.
    s->repaint = [options, suffix, weak] {
        for (ExportOption* option : options)
            option->update();
        if (auto state = weak.lock())
            suffix->setText(BookExport::extension(state->type));
    };

    auto* card = new DialogCard(title(), body);
    s->card = card;
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* confirm = card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, {});
    // The card's widgets hold the state; the running export holds it too until it ends.
    confirm->setOnTap([s, field](QWidget*, QPoint) {
        // The name is read at the tap, so typing during the export does not alter it. The handler
        // leaves closing the card to runExport.
        fireAndForget(runExport(s, field->text()), QStringLiteral("export"));
    });

    DialogOptions dialogOptions;
    dialogOptions.clickMaskDismiss = false;
    return host.showDialog(card, dialogOptions);
}
