#pragma once

// The editor's hot-key actions; the hot-key service reports which one was pressed.
enum class HotKeyType {
    undo,
    redo,
    intent,
    format,
    currentChapterFindReplace,
    fullBookFindReplace,
    immersiveMode,
    boos,
    sync,
};
