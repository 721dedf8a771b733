#pragma once

#include "base/length_limit.h"

#include <QObject>
#include <QString>

class QLineEdit;

// Runs every edit of a one-line field through the characters it takes and its length limit
// (LengthLimit): what it never takes costs no room, and a full field refuses a key or a paste
// instead of pushing text out. A text the program sets is shown whole, even past the limit.
// Owned by the field; made before the owner reads the field's edits.
class LineEditFilter : public QObject {
public:
    LineEditFilter(QLineEdit* field, int maxLength, LengthLimit::Allowed allowed = {});

private:
    void onEdited(const QString& edited);

    QLineEdit* field_;
    int maxLength_;
    LengthLimit::Allowed allowed_;
    QString last_; // the field's text before the edit being filtered
};
