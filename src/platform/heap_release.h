#pragma once

#include <functional>

// Hands memory that the allocator keeps after large temporaries were freed back to the system.
// Start-up, a long chapter's load and its layout each leave megabytes of free heap behind that
// would otherwise stay resident for the rest of the session.
class HeapRelease {
public:
    // Allocator settings for a desktop process: few arenas for the worker and pool threads, and
    // blocks of a megabyte or more (a long chapter's text and its copies) mapped on their own,
    // so that freeing one returns it at once. Call before the first worker thread starts.
    static void configureAllocator();

    // Releases the free pages of every arena now.
    static void releaseNow();
    // Releases them once the event loop has been quiet for `delayMs`; requests made meanwhile
    // share that one release.
    static void releaseSoon(int delayMs = defaultDelayMs);
    static constexpr int defaultDelayMs = 1000;

    // Seam: what a release does (else the allocator's trim); an empty function restores it.
    static void setReleaser(std::function<void()> releaser);
};
