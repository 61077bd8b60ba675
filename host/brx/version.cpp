// The BRX and ODA interface version of the host release this form is built for
// (MAIN_BRX_RELEASE, chosen at build time).
#include "simhost/export.h"

#ifndef MAIN_BRX_RELEASE
// A build that sets no release gets 20.
#define MAIN_BRX_RELEASE 20
#endif

#if MAIN_BRX_RELEASE == 15
// Each release from 15 to 20 has its own four numbers; any other release stops the build.
static const int MAIN_ApiVersion[4] = {4, 0, 0, 0};
#elif MAIN_BRX_RELEASE == 16
static const int MAIN_ApiVersion[4] = {4, 1, 0, 0};
#elif MAIN_BRX_RELEASE == 17
static const int MAIN_ApiVersion[4] = {4, 2, 0, 0};
#elif MAIN_BRX_RELEASE == 18
static const int MAIN_ApiVersion[4] = {4, 3, 1, 0};
#elif MAIN_BRX_RELEASE == 19
static const int MAIN_ApiVersion[4] = {19, 5, 0, 0};
#elif MAIN_BRX_RELEASE == 20
static const int MAIN_ApiVersion[4] = {20, 6, 0, 0};
#else
#error "MAIN_BRX_RELEASE must be one of 15 to 20"
#endif

// Writes each number whose pointer is non-null, skips null pointers and always answers 0.
static int MAIN_WriteApiVersion(int* a, int* b, int* c, int* d) {
  if (a) *a = MAIN_ApiVersion[0];
  if (b) *b = MAIN_ApiVersion[1];
  if (c) *c = MAIN_ApiVersion[2];
  if (d) *d = MAIN_ApiVersion[3];
  return 0;
}

// Both export names answer the same numbers.
PLUGIN_EXPORT int acrxGetApiVersion(int* a, int* b, int* c, int* d) { return MAIN_WriteApiVersion(a, b, c, d); }
PLUGIN_EXPORT int odrxGetAPIVersion(int* a, int* b, int* c, int* d) { return MAIN_WriteApiVersion(a, b, c, d); }
