#pragma once

#include <qcoro/qcorotask.h>

// A login makes the user's file the writing file before `Account::mergeData` has copied the
// offline rows into it: from the start of the merge (the login flows start it in the same turn as
// the switch) until it ends, a row written offline may be missing there. Whoever writes such a row
// (the editor's saves) waits for the merge first.
class OfflineMerge {
public:
    static bool isRunning();
    // Resumes once no merge runs (at once when none does). Waiters resume in the order they came,
    // each up to its next suspension before the next one, so what they post reaches the database
    // worker in that order.
    static QCoro::Task<> awaitEnd();
};
