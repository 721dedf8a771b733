#pragma once

struct BookEntity;

// Until the editor screen's export dialog is built: the whole book in the marker text format,
// saved where the user chooses.
struct StandInExport {
    static void show(const BookEntity& book);
};
