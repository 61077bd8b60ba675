// The ObjectARX form's version export, which that form's SDK supplies as glue
// compiled into every plug-in. The numbers are simhost's own.
#include "simhost/export.h"

PLUGIN_EXPORT int acrxGetApiVersion(int* a, int* b, int* c, int* d) {
  if (a) *a = 1;
  if (b) *b = 0;
  if (c) *c = 0;
  if (d) *d = 0;
  return 0;
}
