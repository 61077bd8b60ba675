/*
 * Prints the one-line refusal for work counted beyond a limit.
 */
#include "work_limits/work_limits.h"

void MAIN_PrintTooMuchWork(const ACHAR* cause, long limit, const ACHAR* items) {
  acutPrintf(L"\nError: the %ls gives more than %ld %ls.", cause, limit, items);
}
