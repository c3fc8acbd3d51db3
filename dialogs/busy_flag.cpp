/*
 * Holds one flag, not a count: a single SetBusy(false) clears it however often it was set.
 */
#include "dialogs/busy_flag.h"

namespace {
bool gBusy = false;
}

bool IsBusy() { return gBusy; }
void SetBusy(bool busy) { gBusy = busy; }
