#pragma once

#include <QString>

#include <functional>

// What an edit of a field with a length limit leaves in it. The limit counts UTF-16 units. Only
// what the edit inserted is cut, from its end and never inside a surrogate pair, so the text that
// was already there stays: a full field refuses a key wherever the caret stands, and a paste
// keeps as much of itself as fits. Callers drop the characters a field never takes (spaces,
// letters in a number field) before they ask, so those cost no room.
class LengthLimit {
public:
    struct Edit {
        QString text;
        qsizetype cursor = 0; // where the caret goes: after what was kept of the insertion
        bool operator==(const Edit&) const = default;
    };

    // `before`: the field's text before the edit; `after`: its text after it, with the caret at
    // `cursor` (the end of what was inserted). A negative limit keeps everything. A field that held
    // more than the limit (a longer text given to it whole) accepts deletions but no insertion.
    static Edit fit(const QString& before, const QString& after, qsizetype cursor, qsizetype maxLength);
    // The same after `allowed` has dropped from `after` what the field never takes (spaces,
    // letters in a number field): those characters cost no room.
    using Allowed = std::function<QString(QString)>;
    static Edit fit(const QString& before, const QString& after, qsizetype cursor, qsizetype maxLength,
                    const Allowed& allowed);
};
