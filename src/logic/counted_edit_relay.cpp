/*
 * Builds the shared relay on the first call and hands out that same object afterwards.
 */
#include "logic/counted_edit_relay.h"

CountedEditRelay& CountedEditRelay::instance() {
    static CountedEditRelay relay;
    return relay;
}
