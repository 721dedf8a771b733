/*
 * Keeps the single shared set of dialog openers, built at first use.
 */
#include "pages/main/widgets/main_page_dialogs.h"

MainPageDialogs& MainPageDialogs::instance() {
    static MainPageDialogs dialogs;
    return dialogs;
}
