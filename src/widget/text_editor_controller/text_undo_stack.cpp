#include "widget/text_editor_controller/text_undo_stack.h"

#include "widget/text_editor_controller/text_span.h"

#include <algorithm>

TextUndoStack::Splice TextUndoStack::diff(const TextEditingValue& from, const TextEditingValue& to) {
    const QString& a = from.text;
    const QString& b = to.text;
    const auto [prefix, suffix] = TextSpan::change(a, b);
    return {int(prefix), int(a.size() - prefix - suffix), b.mid(prefix, b.size() - prefix - suffix),
            to.selection, to.composing};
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
    if (top_)
        below_.push_back(diff(value, *top_));
    top_ = value;
}

TextEditingValue TextUndoStack::pop() {
    TextEditingValue value = std::move(*top_);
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
    below_.clear();
}

qsizetype TextUndoStack::splicedUnits() const {
    qsizetype units = 0;
    for (const auto& s : below_)
        units += s.inserted.size();
    return units;
}
