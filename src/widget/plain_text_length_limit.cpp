/*
 * Compares the field's text after each change with the text last kept, lets LengthLimit::fit work
 * out what may stay, and deletes the surplus from the document.
 */
#include "widget/plain_text_length_limit.h"

#include "base/length_limit.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

PlainTextLengthLimit::PlainTextLengthLimit(QPlainTextEdit* field, int maxLength)
    : QObject(field)
    , field_(field)
    , maxLength_(maxLength)
    , kept_(field->toPlainText()) {
    connect(field, &QPlainTextEdit::textChanged, this, &PlainTextLengthLimit::onTextChanged);
}

void PlainTextLengthLimit::onTextChanged() {
    const QString text = field_->toPlainText();
    const LengthLimit::Edit fitted =
        LengthLimit::fit(kept_, text, field_->textCursor().position(), maxLength_);
    // Stored before the cut: the field's signals are blocked during it, so no second call would
    // record the shortened text.
    kept_ = fitted.text;
    if (fitted.text == text)
        return;
    // Only the end of the insertion goes, so the positions of the plain text are the document's.
    const QSignalBlocker block(field_);
    QTextCursor cut = field_->textCursor();
    cut.setPosition(int(fitted.cursor));
    // With 12 units fitted to 10 and the fitted cursor at 4, this selects units 4 to 6.
    cut.setPosition(int(fitted.cursor + text.size() - fitted.text.size()), QTextCursor::KeepAnchor);
    cut.joinPreviousEditBlock();
    cut.removeSelectedText();
    cut.endEditBlock();
    field_->setTextCursor(cut);
}
