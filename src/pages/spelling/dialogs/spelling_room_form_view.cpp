/*
 * Shows a room form and keeps form_ in step with what is typed, so the check and the request body
 * read that one object and not the widgets. Typing passes through textEdited, which filters it,
 * and then textChanged, which stores it; a tap on a chip goes through setMode. The send button
 * calls submit(), which checks the form, builds the body, awaits the server's room in a coroutine,
 * then closes the dialog and hands the room on. busy_ spans that wait and turns away a second tap.
 * Widgets are created without a parent and come under the view through its layout.
 */
#include "pages/spelling/dialogs/spelling_room_form_view.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/spelling/logics/spelling_room_request.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
constexpr QRgb blue = ThemeUtil::primaryColor;
constexpr int fieldHeight = 36;

// The rounded ground the fields sit on: the placeholder colour at 20 %.
class FieldGround : public QWidget {
public:
    FieldGround() { setFixedHeight(fieldHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is read on each paint, so a repaint after a theme change shows the new one.
        QColor ground = ThemeUtil::placeholderColor();
        ground.setAlphaF(0.2f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, ground);
    }
};

// Holds no selected flag of its own but asks the callback on each paint, so the chips cannot
// disagree with the form. Whoever changes the mode has to call update() on them, as setMode does.
class ModeChip : public MouseHover {
public:
    ModeChip(const QString& text, std::function<bool()> selected)
        : text_(text)
        , selected_(std::move(selected)) {
        setFixedSize(90, 30);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        setFont(pixelSized(font(), 13));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = selected_();
        QPainterPath path;
        // A 1 pixel pen is centred on its path. Half a pixel of inset makes the line run from 0 to
        // 90 across the chip instead of losing its outer half at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
        p.setPen(QPen(on ? QColor::fromRgba(blue) : ThemeUtil::containerSeparatorColor(), 1));
        p.drawPath(path);
        p.setPen(on ? QColor::fromRgba(blue) : ThemeUtil::subtitleColor());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    std::function<bool()> selected_;
};

// The form's dark send button.
class SendButton : public MouseHover {
public:
    explicit SendButton(const QString& text)
        : text_(text) {
        setFixedSize(100, 44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        setFont(pixelSized(font(), 14));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The radius of 22 is half the height of 44, which makes both ends half circles; a new
        // height needs a new radius.
        path.addRoundedRect(QRectF(rect()), 22, 22);
        p.fillPath(path, QColor::fromRgba(0xFF22252B));
        p.setPen(ThemeUtil::isDarkMode() ? QColor::fromRgba(0xFFCCCCCC) : QColor(Qt::white));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

ThemedLabel* rowLabel(const QString& text) {
    auto* label = new ThemedLabel(text, 14, [] { return ThemeUtil::titleColor(); });
    label->setWeight(QFont::Medium);
    return label;
}
} // namespace

SpellingRoomFormView::SpellingRoomFormView(const SpellingRoomForm& initial, const QString& buttonText,
                                           const API& api, BodyBuilder body, Done done, QWidget* parent)
    : QWidget(parent)
    , form_(initial)
    , api_(api)
    , body_(std::move(body))
    , done_(std::move(done)) {
    using Field = SpellingRoomForm::Field;
    // 350 less 50 leaves 300, which matches the 25 pixel margin showSpellingRoomForm sets on the
    // left and right of the card. The two places have to change together.
    setFixedWidth(cardWidth - 50);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowGap);

    if (form_.asksMaxUserCount) {
        auto* chips = new QWidget;
        chips->setFixedHeight(30);
        auto* row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        const QStringList names{QStringLiteral("字数模式"), QStringLiteral("时长模式")};
        // Modes count from 1 and lists from 0, so mode 1 takes names[0] and lands in chips_[0];
        // modeChip() undoes the same shift.
        for (int mode = 1; mode <= 2; ++mode) {
            auto* chip = new ModeChip(names[mode - 1], [this, mode] { return form_.mode == mode; });
            chip->setOnTap([this, mode](QWidget*, QPoint) { setMode(mode); });
            chips_ << chip;
            row->addWidget(chip);
        }
        row->addStretch(1);
        addRow(column, QStringLiteral("拼字模式"), chips);
    }
    addField(column, Field::target, QStringLiteral("拼字目标"), form_.target);
    if (form_.asksMaxUserCount) {
        addField(column, Field::maxUserCount, QStringLiteral("最大人数"), form_.maxUserCount)
            ->setPlaceholderText(QStringLiteral("2-%1人").arg(SpellingRoomForm::maxUserCountLimit));
    }
    addField(column, Field::name, QStringLiteral("房间名称"), form_.name)
        ->setPlaceholderText(QStringLiteral("默认显示用户名+房间"));
    addField(column, Field::remark, QStringLiteral("拼字备注"), form_.remark)
        ->setPlaceholderText(QStringLiteral("随机备注(可选)"));
    addField(column, Field::password, QStringLiteral("房间密码"), form_.password)
        ->setPlaceholderText(QStringLiteral("6位数字(可选)"));
    addField(column, Field::autoStart, QStringLiteral("自动开始"), form_.autoStart)
        ->setPlaceholderText(form_.autoStartHint());
    // Runs after the fields are built, because setMode looks up the target field to give it the
    // placeholder for the opening mode.
    setMode(form_.mode);

    // The layout adds its own gap of 15 to this spacer of 20, so the button stands 35 below the
    // last row.
    column->addSpacing(35 - rowGap);
    auto* send = new SendButton(buttonText);
    submit_ = send;
    send->setOnTap([this](QWidget*, QPoint) { submit(); });
    column->addWidget(send, 0, Qt::AlignHCenter);
}

// Gives null for a mode without a chip, and for any mode on a form that does not ask for the
// maximum user count, since chips_ is empty there.
MouseHover* SpellingRoomFormView::modeChip(int mode) const {
    return chips_.value(mode - 1);
}

// Neither the row nor the input has a parent yet. Adding the row to the view's column puts the
// widgets under the view, which deletes them with itself.
void SpellingRoomFormView::addRow(QVBoxLayout* column, const QString& label, QWidget* input) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(rowLabel(label));
    row->addWidget(input, 1);
    column->addLayout(row);
}

// Builds one labelled edit, files it in fields_ under its field and ties it to form_. The edit is
// returned only so the caller can add a placeholder; the view owns it.
QLineEdit* SpellingRoomFormView::addField(QVBoxLayout* column, SpellingRoomForm::Field field,
                                          const QString& label, const QString& initial) {
    auto* ground = new FieldGround;
    auto* box = new QHBoxLayout(ground);
    box->setContentsMargins(10, 0, 10, 0);
    auto* edit = new QLineEdit(initial);
    edit->setFrame(false);
    edit->setAccessibleName(label);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    palette.setColor(QPalette::Text, ThemeUtil::titleColor());
    // The edit paints no background, so the tint of the FieldGround behind it shows through.
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
    edit->setFont(pixelSized(edit->font(), 14));
    // The hint only suggests a keyboard and rejects nothing; the filter below is what holds the
    // field to its contents.
    if (SpellingRoomForm::digitsOnly(field))
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    box->addWidget(edit);
    fields_.insert(int(field), edit);
    // Each edit keeps only what the field may hold; the form follows the field.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString& edited) {
        // form_ still has the text from before this edit, because textChanged comes after
        // textEdited. That gives the filter both the old and the new text.
        const LengthLimit::Edit kept =
            SpellingRoomForm::filter(field, form_.text(field), edited, edit->cursorPosition());
        if (kept.text != edited) {
            // setText does not emit textEdited, so this handler is not entered again. It does move
            // the cursor to the end, so the cursor is put back afterwards.
            edit->setText(kept.text);
            edit->setCursorPosition(int(kept.cursor));
        }
    });
    // The field's own text, not the signal's: a filtered edit announces the unfiltered text after
    // the filtered one.
    connect(edit, &QLineEdit::textChanged, this, [this, edit, field] { form_.text(field) = edit->text(); });
    addRow(column, label, ground);
    return edit;
}

// The mode is stored before the hint is asked for and the chips repaint, so both go by the new
// value.
void SpellingRoomFormView::setMode(int mode) {
    form_.mode = mode;
    if (auto* target = field(SpellingRoomForm::Field::target))
        target->setPlaceholderText(form_.targetHint());
    for (auto* chip : std::as_const(chips_))
        chip->update();
}

void SpellingRoomFormView::submit() {
    if (busy_)
        return;
    // A refusal leaves before busy_ is set: nothing is sent, the dialog stays open and the user
    // can correct the field and tap again.
    if (const auto refusal = form_.check()) {
        HUDUtil::showToast(*refusal);
        return;
    }
    busy_ = true;
    // The lambda captures nothing and takes its data as parameters by value. Parameters are kept
    // in the coroutine's frame, while captures would die with the lambda object when submit()
    // returns, before the server answers.
    auto run = [](QPointer<SpellingRoomFormView> self, API api, nlohmann::ordered_json body,
                  Done done) -> QCoro::Task<> {
        // Clears busy_ on each way out, early returns included, unless the view is gone by then.
        auto finish = qScopeGuard([self] {
            if (self)
                self->busy_ = false;
        });
        auto request = spellingRoomRequest(api, std::move(body));
        const std::optional<RoomEntity> room = co_await std::move(request);
        // Without a room the dialog stays open with its text, and the guard makes the button work
        // again.
        if (!room)
            co_return;
        if (!self || !OverlayHost::holding(self)) {
            // Closed while the server was answering: the room exists all the same, and its
            // owner sits in it, so the caller still gets it.
            if (done)
                done(*room);
            co_return;
        }
        closeDialogThen(self, done, *room);
    };
    // The body is built here, before the wait, so typing during the request does not change what
    // is sent. The API and done_ are copied because the view may be gone when the answer comes.
    auto task = run(QPointer<SpellingRoomFormView>(this), api_, body_(form_), done_);
    fireAndForget(std::move(task), QStringLiteral("room form"));
}

quint64 showSpellingRoomForm(OverlayHost& host, const QString& title, SpellingRoomFormView* view) {
    auto* card = new DialogCard(title, view);
    card->setContentMargins(25, 25, 25, 0);
    DialogOptions options;
    // A click beside the card does not close it, so a half-filled form is not lost by a stray
    // click.
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}
