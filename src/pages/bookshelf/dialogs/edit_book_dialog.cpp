/*
 * Builds the form that creates or edits a book. EditBookContent holds the fields and a live cover
 * preview, and hands everything to a shared EditBookLogic on confirmation. Each edit runs
 * refresh(), which updates the counters and passes the name and author to the preview. A picked
 * image goes through a crop step before both the logic and the preview receive it. Fields and
 * counters must exist before the first refresh().
 */
#include "pages/bookshelf/dialogs/edit_book_dialog.h"

#include "appearance/theme_util.h"
#include "base/image_util.h"
#include "pages/bookshelf/dialogs/book_cover.h"
#include "pages/bookshelf/logics/edit_book_logic.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/image_crop_scale_dialog.h"
#include "widget/line_edit_filter.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/plain_text_length_limit.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
// Bare declarations without a selector: callers wrap them in their widget's type, so that they do
// not spread to child widgets such as scroll bars.
QString fieldStyle() {
    return QStringLiteral("background:transparent;border:none;font-size:14px;color:%1;")
        .arg(ThemeUtil::titleColor().name(QColor::HexArgb));
}

// The live cover: the picked image, the book's own cover, or the default cover with the typed
// name and author.
class CoverBox : public MouseHover {
public:
    CoverBox(const std::optional<BookEntity>& book, QWidget* parent)
        : MouseHover(parent) {
        // Set before the source is made, because size() below tells it how large to decode the
        // cover.
        setFixedSize(EditBookLogic::coverBox);
        setCursor(Qt::PointingHandCursor);
        if (book && !book->cover.isEmpty()) {
            source_ = new BookCoverSource(book->cover, size(), this);
            connect(source_, &BookCoverSource::updated, this, qOverload<>(&QWidget::update));
        }
    }
    // Bytes that cannot be decoded give a null image, and painting falls back to the book's own
    // cover or the default one.
    void setPicked(const QByteArray& bytes) {
        picked_ = ImageUtil::decode(bytes);
        update();
    }
    // The texts are stored even while a picture is showing; paintEvent uses them only when there
    // is neither a picked image nor a source.
    void setTexts(const QString& name, const QString& author) {
        name_ = name;
        author_ = author;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath clip;
        clip.addRoundedRect(box, 9, 9);
        // The rounded clip is set before painting; the painter narrows it but does not replace it,
        // so the corners stay round.
        p.setClipPath(clip);
        BookCoverPainter painter;
        painter.titlePx = 15;
        painter.authorPx = 10;
        painter.columnHeight = 120;
        // A picked image wins over the book's own cover at once, before anything is saved.
        if (!picked_.isNull()) {
            painter.paint(p, box, picked_);
        } else if (source_) {
            // While the cover is loading this image is null and the default cover is drawn,
            // without name and author since paintText stays false.
            painter.paint(p, box, source_->image());
        } else {
            // Placeholders stand in for empty fields, so the preview of a new book has text from
            // the start.
            painter.paintText = true;
            painter.title = name_.isEmpty() ? QStringLiteral("书籍名称") : name_;
            painter.author = author_.isEmpty() ? QStringLiteral("作者名") : author_;
            painter.paint(p, box, QImage());
        }
    }

private:
    BookCoverSource* source_ = nullptr;
    QImage picked_;
    QString name_, author_;
};

class EditBookContent : public QWidget {
public:
    // Order matters here: the fields are filled first, then given counters, then connected, so
    // filling them does not call refresh() before the counters exist. One explicit refresh() at
    // the end shows the first figures.
    EditBookContent(const EditBookDialog& params)
        : logic_(std::make_shared<EditBookLogic>(params.book, params.groupId))
        , callback_(params.callback)
        , cropper_(params.cropper) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        auto* coverColumn = new QVBoxLayout;
        cover_ = new CoverBox(params.book, nullptr);
        cover_->setOnTap([this](QWidget*, QPoint) { pickImage(); });
        coverColumn->addWidget(cover_);
        auto* hint = new ThemedLabel(QStringLiteral("点击上传/替换封面"), 12,
                                     [] { return ThemeUtil::subtitleColor(); });
        hint->setAlignment(Qt::AlignCenter);
        coverColumn->addWidget(hint);
        coverColumn->addStretch();
        row->addLayout(coverColumn);

        auto* fields = new QVBoxLayout;
        fields->setSpacing(0);
        name_ = lineEdit(QStringLiteral("请输入书籍名称（必填）"), EditBookLogic::nameLimit);
        author_ = lineEdit(QStringLiteral("请输入作者名（可选）"), EditBookLogic::authorLimit);
        intro_ = new QPlainTextEdit;
        intro_->setPlaceholderText(QStringLiteral("请输入简介（可选）"));
        intro_->setFrameShape(QFrame::NoFrame);
        intro_->setStyleSheet(QStringLiteral("QPlainTextEdit{%1}").arg(fieldStyle()));
        if (params.book) {
            name_->setText(params.book->name);
            author_->setText(params.book->author);
            // The introduction is kept in the record's tag field.
            intro_->setPlainText(params.book->tag);
        }
        fields->addWidget(withCounter(name_, 50, EditBookLogic::nameLimit));
        fields->addWidget(withCounter(author_, 50, EditBookLogic::authorLimit));
        fields->addWidget(withCounter(intro_, 120, EditBookLogic::introLimit));
        fields->addStretch();
        row->addLayout(fields, 1);
        // Attached after the stored introduction has been set, so that filling the field is not
        // itself an edit under the limit.
        new PlainTextLengthLimit(intro_, EditBookLogic::introLimit);
        connect(intro_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
        connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(author_, &QLineEdit::textChanged, this, [this] { refresh(); });
        refresh();
    }

    // Passes the texts to the logic and closes the dialog only when the saved record comes back.
    // The callback is copied into the handler, which can then run without this widget.
    void confirm(QWidget* button) {
        QPointer<QWidget> inside(button);
        logic_->submit(name_->text(), author_->text(), intro_->toPlainText(),
                       [inside, callback = callback_](const BookEntity& saved) {
                           // If the button is gone by then, neither the closing nor the callback
                           // takes place.
                           if (inside)
                               closeDialogThen(inside, callback, saved);
                       });
    }

    EditBookLogic& logic() { return *logic_; }
    void focusName() { name_->setFocus(); }

private:
    QLineEdit* lineEdit(const QString& hint, int limit) {
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(hint);
        // Not QLineEdit's own limit, which would cut a longer stored name as it is shown (and
        // then save it cut): only edits are held to the limit.
        new LineEditFilter(edit, limit);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit{%1}").arg(fieldStyle()));
        return edit;
    }

    // Puts a field and its counter into a row of fixed height and registers both the counter and
    // the separator, which refresh() and resizeEvent() go through later.
    QWidget* withCounter(QWidget* field, int height, int limit) {
        auto* row = new QWidget;
        row->setFixedHeight(height);
        auto* layout = new QHBoxLayout(row);
        // The bottom pixel is left free for the separator: in a row 50 high the line sits at y 49.
        layout->setContentsMargins(0, 0, 0, 1);
        layout->addWidget(field, 1);
        auto* counter = new ThemedLabel(QString(), 12, [] { return ThemeUtil::subtitleColor(); });
        counter->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        counter->setMinimumWidth(44);
        layout->addWidget(counter);
        counters_.append({counter, field, limit});
        // A child of the row but not in its layout, so it has no useful place until resizeEvent
        // sets one.
        auto* line = new QWidget(row);
        line->setObjectName(QStringLiteral("separator"));
        separators_.append(line);
        return row;
    }

    void refresh() {
        for (const auto& c : counters_) {
            // Every counted field other than the introduction is cast to QLineEdit, so a field of
            // another type needs its own branch. Lengths are in UTF-16 units: an emoji outside the
            // basic plane counts as two.
            const int length = c.field == intro_ ? int(intro_->toPlainText().size())
                                                 : int(static_cast<QLineEdit*>(c.field)->text().size());
            c.label->setText(QStringLiteral("%1/%2").arg(length).arg(c.limit));
        }
        cover_->setTexts(name_->text(), author_->text());
    }

    // Stretches each separator across the bottom of its row and takes its colour from the theme
    // again, so a new theme colour reaches the lines at the next resize.
    void resizeEvent(QResizeEvent*) override {
        for (auto* line : separators_) {
            const QWidget* row = line->parentWidget();
            line->setGeometry(0, row->height() - 1, row->width(), 1);
            line->setStyleSheet(QStringLiteral("background:%1;")
                                    .arg(ThemeUtil::containerSeparatorColor().name(QColor::HexArgb)));
        }
    }

    // Runs in steps: pick a file, crop it, store the result. The dialog may close during any of
    // them, so each step holds a guarded pointer to it.
    void pickImage() {
        QPointer<EditBookContent> self(this);
        EditBookLogic::pickImage(this, [self, cropper = cropper_](QByteArray bytes) {
            const auto done = [self](QByteArray cropped) {
                // A closed dialog or an empty crop leaves the earlier cover in place.
                if (!self || cropped.isEmpty())
                    return;
                // The logic and the preview get the same bytes, so what is shown is what will be
                // submitted.
                self->logic_->setPickedCover(cropped);
                self->cover_->setPicked(cropped);
            };
            // A given cropper runs even if the dialog has closed, and done then drops its result.
            // The built-in crop dialog needs the open dialog to find the host.
            if (cropper)
                cropper(std::move(bytes), EditBookDialog::coverRatio, done);
            else if (self)
                showOnHostOf(self, ImageCropScaleDialog{std::move(bytes), EditBookDialog::coverRatio, done});
        });
    }

    struct Counter {
        ThemedLabel* label;
        QWidget* field;
        int limit;
    };
    // Shared because the logic is used from asynchronous work such as saving.
    std::shared_ptr<EditBookLogic> logic_;
    std::function<void(const BookEntity&)> callback_;
    EditBookDialog::Cropper cropper_;
    CoverBox* cover_;
    QLineEdit* name_;
    QLineEdit* author_;
    QPlainTextEdit* intro_;
    QList<Counter> counters_;
    QList<QWidget*> separators_;
};
} // namespace

quint64 EditBookDialog::show(OverlayHost& host) const {
    auto* content = new EditBookContent(*this);
    auto* card = new DialogCard(QStringLiteral("新建作品"), content);
    card->setMaximumWidth(maxWidth + 2 * DialogCard::shadowMargin);
    card->setFixedWidth(maxWidth + 2 * DialogCard::shadowMargin);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* confirm = card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, {});
    // The plain pointer holds as long as the button and the content live in the same card. The
    // button passes itself so that confirm() can close the dialog it sits in.
    confirm->setOnTap([content](QWidget* self, QPoint) { content->confirm(self); });
    DialogOptions options;
    options.clickMaskDismiss = false;
    const auto id = host.showDialog(card, options);
    // Focus is asked for only once the card has been placed on the host, so typing can start with
    // the name.
    content->focusName();
    return id;
}
