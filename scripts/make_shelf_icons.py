#!/usr/bin/env python3
"""Writes the line icons of the main window, the bookshelf and the device list into assets/svgs/.

Each icon is drawn on a 24 x 24 grid in black; the program tints it when it paints.
Running it again gives the same files.

Usage: scripts/make_shelf_icons.py [output folder]
"""
import os
import sys

STROKE = 'stroke="#000000" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" fill="none"'
FILL = 'fill="#000000"'

ICONS = {
    # An open book standing on a shelf board.
    "bookshelf": f'<path d="M4 5h4v13H4zM10 5h4v13h-4zM16.5 5.5l3.2 1 -3.4 11.6 -3.2-1z" {STROKE}/>'
                 f'<path d="M2.5 20.5h19" {STROKE}/>',
    # Three bars over a base line.
    "statistic": f'<path d="M3 20.5h18M6 17V11M11 17V6M16 17v-8" {STROKE}/>',
    # Two speech blocks facing each other: a writing room.
    "spelling": f'<path d="M3.5 5h10v7h-6l-4 3z" {STROKE}/><path d="M10.5 14.5v2h6l4 3v-10h-4" {STROKE}/>',
    # A circle of petals, the news feed.
    "wechat_timeline": f'<circle cx="12" cy="12" r="8.5" {STROKE}/><path d="M12 3.5v6M20.5 12h-6M12 20.5v-6M3.5 12h6" {STROKE}/>',
    # A rounded figure with a scarf.
    "qq_fill": f'<path d="M12 2.5c3.6 0 5.6 2.7 5.6 6.4 0 1.3.9 2.2 1.6 3.6.8 1.6.4 3.2-.4 3.2-.5 0-1-.6-1.3-1.2-.4 1.5-1.2 2.6-2.2 3.4 1.3.4 2 .9 2 1.5 0 .9-1.9 1.3-3.4 1.3-1 0-1.6-.2-1.9-.5-.3.3-.9.5-1.9.5-1.5 0-3.4-.4-3.4-1.3 0-.6.7-1.1 2-1.5-1-.8-1.8-1.9-2.2-3.4-.3.6-.8 1.2-1.3 1.2-.8 0-1.2-1.6-.4-3.2.7-1.4 1.6-2.3 1.6-3.6C6.4 5.2 8.4 2.5 12 2.5z" {FILL}/>',
    # A handset.
    "phone": f'<path d="M6.5 3.5l3 .5 1.2 4-2 1.5c1 2.3 2.6 3.9 4.8 4.8l1.5-2 4 1.2.5 3c0 1.2-1 2-2.2 2C10.2 18.5 5.5 13.8 4.5 6.7c0-1.2.8-2.2 2-3.2z" {STROKE}/>',
    # A question mark in a circle.
    "question_mark": f'<circle cx="12" cy="12" r="9" {STROKE}/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.6v.6" {STROKE}/>'
                     f'<circle cx="12" cy="17" r="1.1" {FILL}/>',
    # A bell.
    "notice": f'<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z" {STROKE}/><path d="M10 20.5a2 2 0 0 0 4 0" {STROKE}/>',
    # A gear.
    "settings_stroke": f'<circle cx="12" cy="12" r="3" {STROKE}/>'
                       f'<path d="M12 2.8l1.6 2.4 2.8-.7.7 2.8 2.4 1.6-1.3 2.6 1.3 2.6-2.4 1.6-.7 2.8-2.8-.7L12 21.2l-1.6-2.4-2.8.7-.7-2.8-2.4-1.6 1.3-2.6-1.3-2.6 2.4-1.6.7-2.8 2.8.7z" {STROKE}/>',
    # Three dots in a rounded square.
    "more": f'<rect x="3" y="3" width="18" height="18" rx="4" {STROKE}/><circle cx="8" cy="12" r="1.2" {FILL}/>'
            f'<circle cx="12" cy="12" r="1.2" {FILL}/><circle cx="16" cy="12" r="1.2" {FILL}/>',
    "add_circle_stroke": f'<circle cx="12" cy="12" r="9" {STROKE}/><path d="M12 8v8M8 12h8" {STROKE}/>',
    # A folder with a plus.
    "group_add": f'<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z" {STROKE}/>'
                 f'<path d="M12 10v6M9 13h6" {STROKE}/>',
    # Lines of falling length with an arrow.
    "article_sort": f'<path d="M4 6h9M4 12h7M4 18h5M17.5 5v14M14.5 16l3 3 3-3" {STROKE}/>',
    # Stacked check boxes.
    "batch": f'<rect x="3.5" y="3.5" width="7" height="7" rx="1.5" {STROKE}/><rect x="13.5" y="3.5" width="7" height="7" rx="1.5" {STROKE}/>'
             f'<rect x="3.5" y="13.5" width="7" height="7" rx="1.5" {STROKE}/><path d="M14.5 17l2 2 3.5-4" {STROKE}/>',
    # A page with an arrow coming in.
    "article_import": f'<path d="M14 3.5H6.5a1.5 1.5 0 0 0-1.5 1.5v14a1.5 1.5 0 0 0 1.5 1.5h11a1.5 1.5 0 0 0 1.5-1.5V8.5z" {STROKE}/>'
                      f'<path d="M12 9.5v7M9 13.5l3 3 3-3" {STROKE}/>',
    # An exclamation mark in a circle.
    "warning": f'<circle cx="12" cy="12" r="9" {STROKE}/><path d="M12 7v6.5" {STROKE}/><circle cx="12" cy="16.8" r="1.1" {FILL}/>',
    # An arrow pointing left.
    "arrow_left": f'<path d="M19 12H5.5M11 5.5 4.5 12l6.5 6.5" {STROKE}/>',
    # A folder with a pencil.
    "group_edit": f'<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z" {STROKE}/>'
                  f'<path d="M9 16.5l.5-2 4.5-4.5 1.5 1.5-4.5 4.5z" {STROKE}/>',
    # A folder with a cross.
    "group_delete": f'<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z" {STROKE}/>'
                    f'<path d="M10 11l4 4M14 11l-4 4" {STROKE}/>',
    # A folder with an arrow going in.
    "group_move": f'<path d="M3 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z" {STROKE}/>'
                  f'<path d="M8 13h7M12.5 10.5 15 13l-2.5 2.5" {STROKE}/>',
    # A bin with a lid.
    "trash_stroke": f'<path d="M4 6.5h16M9.5 6.5V4.5h5v2M6 6.5l1 13.5h10l1-13.5M10 10.5v6M14 10.5v6" {STROKE}/>',
    # A bare check, filled in by the tint (the selection mark's).
    "check_mark": f'<path d="M4 12.5l5 5L20 6.5" stroke="#000000" stroke-width="3" stroke-linecap="round" stroke-linejoin="round" fill="none"/>',
    # A broom sweeping.
    "clear": f'<path d="M14.5 3.5l-3 7M7 11h9l1.5 2.5-1 7H6.5l-1-7z" {STROKE}/><path d="M9.5 15.5v5M13 15.5v5" {STROKE}/>',
    "checked_stroke": f'<path d="M4.5 12.5l5 5 10-11" {STROKE}/>',
    # The platforms of the device list, drawn in the row's badge: a robot head with two eye holes
    # and two feelers, a screen on a stand (with the four panes of a window cut out for Windows)
    # and an apple with its leaf.
    "device_android": '<path d="M2 16V14A10 10 0 0 1 22 14ZM6.6 11.5a1.4 1.4 0 1 0 2.8 0a1.4 1.4 0 1 0-2.8 0Z'
                      'M14.6 11.5a1.4 1.4 0 1 0 2.8 0a1.4 1.4 0 1 0-2.8 0Z" fill-rule="evenodd" fill="#000000"/>'
                      '<path d="M6 4L4 1M18 4l2-3" stroke="#000000" stroke-width="1.6" stroke-linecap="round" fill="none"/>',
    "device_desktop": f'<rect x="1" y="3" width="22" height="15" rx="2" {FILL}/><rect x="10.5" y="18" width="3" height="4" {FILL}/>'
                      f'<rect x="6" y="21.5" width="12" height="2" rx="1" {FILL}/>',
    "device_windows": '<path d="M3 3h18a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2Z'
                      'M8 6h3.6v3.6H8ZM12.4 6H16v3.6h-3.6ZM8 10.4h3.6V14H8ZM12.4 10.4H16V14h-3.6Z" fill-rule="evenodd" fill="#000000"/>'
                      f'<rect x="10.5" y="18" width="3" height="4" {FILL}/><rect x="6" y="21.5" width="12" height="2" rx="1" {FILL}/>',
    "device_apple": f'<ellipse cx="8.25" cy="13.5" rx="5.25" ry="7.5" {FILL}/><ellipse cx="15.75" cy="13.5" rx="5.25" ry="7.5" {FILL}/>'
                    f'<circle cx="15" cy="2.5" r="2.5" {FILL}/>',
    # Two arrows chasing each other round a circle.
    "sync": f'<path d="M19.5 12a7.5 7.5 0 0 1-13 5.1M4.5 12a7.5 7.5 0 0 1 13-5.1" {STROKE}/>'
            f'<path d="M17.8 3.5v3.7h-3.7M6.2 20.5v-3.7h3.7" {STROKE}/>',
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "svgs")
    os.makedirs(out, exist_ok=True)
    for name, body in sorted(ICONS.items()):
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n')
            f.write("  " + body + "\n</svg>\n")


if __name__ == "__main__":
    main()
