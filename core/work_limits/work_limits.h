#pragma once
// The functions whose work grows with a spacing or an interval the user types
// count that work before they draw or allocate anything and refuse it beyond a
// limit that no survey reaches, each with one line in the same form.
#include "simhost/host.h"

// Prints "\nError: the <cause> gives more than <limit> <items>.", for instance
// "\nError: the increment gives more than 100000 sections."
void MAIN_PrintTooMuchWork(const ACHAR* cause, long limit, const ACHAR* items);
