// ETRS89_BD72 (latitude longitude h): ETRS89 latitude and longitude in decimal degrees and the
// ellipsoidal height in metres to the list (x y H) of Lambert 72 and the orthometric height.
// GeoETRS89ToLambert72 is bound at load time from Corvel's import table.
#include "etrs89/etrs89_bd72.h"

#include <cmath>

#include "corvel/corvel.h"
#include "entity/entity.h"
#include "entry/barrier.h"

int ETRS89_BD72(struct resbuf* args) {
  if (!args) {
    acutPrintf(L"\nError: no arguments to ETRS89_BD72!");
    return RTERROR;
  }
  static const ACHAR* const kNotReal[3] = {
      L"\nError: ETRS89_BD72 argument 1 is not a real.",
      L"\nError: ETRS89_BD72 argument 2 is not a real.",
      L"\nError: ETRS89_BD72 argument 3 is not a real.",
  };
  double in[3];
  const struct resbuf* rb = args;
  for (int i = 0; i < 3; ++i) {
    // Only reals: an integer is refused like any other type. Later arguments are not looked at.
    if (!rb || rb->restype != RTREAL) {
      acutPrintf(L"%ls", kNotReal[i]);
      acedRetNil();
      return RTERROR;
    }
    in[i] = rb->resval.rreal;
    rb = rb->rbnext;
  }
  // An infinite or NaN value would come back as NaN, as if it had been
  // converted: refused once the three are known to be reals.
  static const ACHAR* const kNotFinite[3] = {
      L"\nError: ETRS89_BD72 argument 1 is not a finite number.",
      L"\nError: ETRS89_BD72 argument 2 is not a finite number.",
      L"\nError: ETRS89_BD72 argument 3 is not a finite number.",
  };
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(in[i])) {
      acutPrintf(L"%ls", kNotFinite[i]);
      acedRetNil();
      return RTERROR;
    }
  double x = 0.0, y = 0.0, H = 0.0;
  GeoETRS89ToLambert72(in[0], in[1], in[2], &x, &y, &H);
  const MAIN_OwnedResbuf result(MAIN_Allocated(acutBuildList(RTREAL, x, RTREAL, y, RTREAL, H, 0)));
  acedRetList(result.head);
  return RTNORM;
}
