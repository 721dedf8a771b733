#pragma once

// The editor's timer periods in milliseconds. Tests shorten them; nothing else writes them.
struct EditorIntervals {
    static inline int historyMs = 60000; // history snapshot step of a pane
    static inline int caretCheckMs = 50; // caret check after a content edit
    static inline int scrollAnimationMs = 250;
    // A failed save is tried again after this, doubling up to the longest wait.
    static inline int saveRetryMs = 1000;
    static inline int saveRetryMaxMs = 30000;
    static void reset() {
        saveRetryMs = 1000;
        saveRetryMaxMs = 30000;
        historyMs = 60000;
        caretCheckMs = 50;
        scrollAnimationMs = 250;
    }
};
