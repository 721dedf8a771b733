#include "widget/line_edit_filter.h"

#include <QLineEdit>

LineEditFilter::LineEditFilter(QLineEdit* field, int maxLength, LengthLimit::Allowed allowed)
    : QObject(field)
    , field_(field)
    , maxLength_(maxLength)
    , allowed_(std::move(allowed))
    , last_(field->text()) {
    connect(field, &QLineEdit::textEdited, this, &LineEditFilter::onEdited);
    // The field's own text, not the signal's: an edit announces its unfiltered text after the
    // filtered one.
    connect(field, &QLineEdit::textChanged, this, [this] { last_ = field_->text(); });
}

void LineEditFilter::onEdited(const QString& edited) {
    const LengthLimit::Edit kept =
        LengthLimit::fit(last_, edited, field_->cursorPosition(), maxLength_, allowed_);
    if (kept.text == edited)
        return;
    field_->setText(kept.text);
    field_->setCursorPosition(int(kept.cursor));
}
