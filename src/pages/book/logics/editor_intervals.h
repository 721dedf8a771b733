#pragma once

// The editor's timer periods in milliseconds. Tests shorten them; nothing else writes them.
struct EditorIntervals {
    static inline int historyMs = 60000; // history snapshot step of a pane
    static inline int caretCheckMs = 50; // caret check after a content edit
    static inline int scrollAnimationMs = 250;
    static inline int soundConfigMs = 1000; // a ready pane hands the typing-sound switch over
    static void reset() {
        historyMs = 60000;
        caretCheckMs = 50;
        scrollAnimationMs = 250;
        soundConfigMs = 1000;
    }
};
