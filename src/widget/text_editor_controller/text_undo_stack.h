#pragma once

#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/text_editor_controller/text_span.h"

#include <optional>
#include <vector>

// A stack of field values that keeps only its top as a full value; every value below it is the
// splice that turns the value above it into that one. An afternoon of typing in a long chapter
// thus costs a few bytes per step instead of a copy of the chapter per keystroke.
class TextUndoStack {
public:
    // How to turn one value into another: replace `removedLength` units at `position` by
    // `inserted`, then take the selection and composing range.
    struct Splice {
        int position = 0;
        int removedLength = 0;
        QString inserted;
        TextSelection selection;
        TextRange composing;
    };

    // The splice that turns `from` into `to` (common prefix and suffix left out).
    static Splice diff(const TextEditingValue& from, const TextEditingValue& to);
    static TextEditingValue apply(const TextEditingValue& base, const Splice& splice);

    void push(const TextEditingValue& value);
    // The top value; the stack must not be empty.
    TextEditingValue pop();
    const std::optional<TextEditingValue>& top() const { return top_; }
    bool isEmpty() const { return !top_; }
    int size() const { return top_ ? int(below_.size()) + 1 : 0; }
    void clear();
    // Units held by the splices below the top (the top itself is one full value).
    qsizetype splicedUnits() const;

private:
    static Splice splice(const TextEditingValue& from, const TextEditingValue& to, TextSpan::Change change);

    std::optional<TextEditingValue> top_;
    std::vector<Splice> below_;
    // The text the top was edited into, and where the two differ, when the top was pushed while
    // that edit was handed out: the next push is then that text, and a long chapter is not
    // compared again to find the step.
    struct Next {
        QString text;
        TextSpan::Change change;
    };
    std::optional<Next> next_;
};
