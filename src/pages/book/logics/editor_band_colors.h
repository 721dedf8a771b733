#pragma once

#include <QColor>

#include <functional>

class EditorConfigLogic;

// The colours of the editor's bands (the top and bottom bars and the side panels) that their
// text is read against, shared by the bars and the setting panels.
namespace EditorBars {
// The band's fill: the container colour at the sidebar opacity.
QColor bandFill(EditorConfigLogic* config);
// A secondary text colour (a section title, a placeholder) for the bars and side panels: the
// theme's own colour over the plain page and in the dark theme; over a picture or a coloured page
// in the light theme, moved toward the title colour until it stands 4.5:1 against the band's
// ground, and the title colour itself over an own picture, whose colours are not known.
QColor readableOnBand(EditorConfigLogic* config, const QColor& preferred);
// The subtitle colour of the side panels (section titles, counts, captions), so made readable over
// `config`'s page, which is read at each call (at each paint).
QColor quietText(EditorConfigLogic* config);
// The same as a colour source for a label.
std::function<QColor()> quietTextOf(EditorConfigLogic* config);
} // namespace EditorBars
