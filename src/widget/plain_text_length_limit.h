#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

// Holds a multi-line field to `maxLength` UTF-16 units as every length-limited field does
// (LengthLimit): what an edit inserted beyond the limit is taken out again, in the same undo step,
// and the text that was there stays. Made before the owner connects to the field's textChanged,
// so the owner sees only kept text. Owned by the field.
class PlainTextLengthLimit : public QObject {
public:
    PlainTextLengthLimit(QPlainTextEdit* field, int maxLength);

private:
    void onTextChanged();

    QPlainTextEdit* field_;
    int maxLength_;
    QString kept_; // the field's text after the last edit
};
