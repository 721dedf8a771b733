#pragma once

#include <QString>

// What room members and the server send is drawn in boxes of a fixed size, so a text is cut to what
// such a box can ever show before anything measures or lays it out: measuring costs time in its
// whole length, however little of it is drawn. These are the lengths StringUtil::cut keeps.
namespace SpellingText {

// Chat lines and notices, per bubble.
inline constexpr qsizetype maxMessageLength = 500;
// Nicknames, in member cells and above chat bubbles.
inline constexpr qsizetype maxNickLength = 32;
// Texts of a single line in a fixed box (room names, remarks, record texts).
inline constexpr qsizetype maxLineLength = 200;

} // namespace SpellingText
