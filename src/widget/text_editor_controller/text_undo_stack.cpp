/*
 * Undo steps are kept as differences: push turns the old top into a splice leading from the new
 * value back to it, and pop applies the last splice to the value it takes off. Entries of below_
 * can thus be read only from the top down, each needing the full value above it. next_ carries a
 * known comparison from one push to the next and is dropped whenever the top changes.
 */
#include "widget/text_editor_controller/text_undo_stack.h"

#include "widget/text_editor_controller/text_span.h"

#include <algorithm>

TextUndoStack::Splice TextUndoStack::splice(const TextEditingValue& from, const TextEditingValue& to,
                                            TextSpan::Change change) {
    const auto [prefix, suffix] = change;
    // From "cat" to "cart" the prefix is 2 and the suffix 1: nothing is removed and "r" goes in at
    // 2.
    return {int(prefix), int(from.text.size() - prefix - suffix),
            to.text.mid(prefix, to.text.size() - prefix - suffix), to.selection, to.composing};
}

TextUndoStack::Splice TextUndoStack::diff(const TextEditingValue& from, const TextEditingValue& to) {
    return splice(from, to, TextSpan::change(from.text, to.text));
}

TextEditingValue TextUndoStack::apply(const TextEditingValue& base, const Splice& splice) {
    TextEditingValue out;
    out.text.reserve(base.text.size() - splice.removedLength + splice.inserted.size());
    out.text += QStringView(base.text).left(splice.position);
    out.text += splice.inserted;
    out.text += QStringView(base.text).mid(splice.position + splice.removedLength);
    out.selection = splice.selection;
    out.composing = splice.composing;
    return out;
}

void TextUndoStack::push(const TextEditingValue& value) {
    if (top_) {
        // Where two texts differ is the same whichever is taken first.
        const bool followsTop = next_ && next_->text.constData() == value.text.constData() &&
                                next_->text.size() == value.text.size();
        // Comparing pointers is enough: next_ holds its text, so that buffer cannot be reused for
        // another one meanwhile.
        below_.push_back(followsTop ? splice(value, *top_, next_->change) : diff(value, *top_));
    }
    top_ = value;
    next_.reset();
    if (const TextSpan::Remembered* edit = TextSpan::Remembered::from(value.text))
        next_ = Next{edit->after(), edit->change()};
}

TextEditingValue TextUndoStack::pop() {
    TextEditingValue value = std::move(*top_);
    next_.reset();
    if (below_.empty()) {
        top_.reset();
    } else {
        top_ = apply(value, below_.back());
        below_.pop_back();
    }
    return value;
}

void TextUndoStack::clear() {
    top_.reset();
    next_.reset();
    below_.clear();
}

qsizetype TextUndoStack::splicedUnits() const {
    // A step that only added text counts nothing, since undoing it needs just a removed length.
    qsizetype units = 0;
    for (const auto& s : below_)
        units += s.inserted.size();
    return units;
}
