// volume_facetten, oppervlakte_facetten, clip_facetten, opp_vlak and opp_model.
#include "tin/tin_functions.h"

#include <cmath>
#include <vector>

#include "entity/entity.h"
#include "entry/barrier.h"
#include "entry/host_binding.h"
#include "geometry/left_out.h"
#include "geometry/refine.h"

namespace {

const ACHAR* const kNoArguments = L"\nGeen argumenten toegekend !";
const ACHAR* const kFirstNotInteger = L"\nFOUT : MAIN.ARX : eerste argument is geen integer !";
const ACHAR* const kThirdNotSelection = L"\nFOUT : MAIN.ARX : derde argument is geen selectieset !";
const ACHAR* const kThirdNotList = L"\nFOUT : MAIN.ARX : derde argument is geen lijst \n!";
const ACHAR* const kFourthNotList = L"\nFOUT : MAIN.ARX : Vierde argument is geen lijst !";

int Fail(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  return RTERROR;
}

// A breakline or polygon argument: nil (also when missing) or a list.
// Answers 0 when it is neither; *list gets the list-begin item or null.
int ReadListArgument(const resbuf* rb, const resbuf** list) {
  *list = nullptr;
  if (!rb || rb->restype == RTNIL) return 1;
  if (rb->restype != RTLB) return 0;
  *list = rb;
  return 1;
}

// The arguments of the three functions that run the refinement.
struct StageArguments {
  short language = 0;
  const ACHAR* layer = nullptr;
  ads_name ss{};
  const resbuf* breaklines = nullptr;
  const resbuf* polygon = nullptr;
};

// Tests (language, [layer,] faces, breaklines, polygon) in order. Answers null,
// or the message of the first wrong argument.
const ACHAR* CheckStageArguments(const resbuf* args, bool withLayer, const ACHAR* breaklineMessage,
                                 const ACHAR* polygonMessage, StageArguments* out) {
  if (!args) return kNoArguments;
  const resbuf* rb = args;
  if (rb->restype != RTSHORT) return kFirstNotInteger;
  out->language = rb->resval.rint;
  rb = rb->rbnext;
  if (withLayer) {
    if (!rb || rb->restype != RTSTR || !rb->resval.rstring)
      return L"\nFOUT : MAIN.ARX : tweede argument is geen string !";
    out->layer = rb->resval.rstring;
    rb = rb->rbnext;
  }
  if (!rb || rb->restype != RTPICKS) return kThirdNotSelection;
  out->ss[0] = rb->resval.rlname[0];
  out->ss[1] = rb->resval.rlname[1];
  rb = rb->rbnext;
  if (!ReadListArgument(rb, &out->breaklines)) return breaklineMessage;
  rb = MAIN_NextArgument(rb);
  if (!ReadListArgument(rb, &out->polygon)) return polygonMessage;
  return nullptr;
}

double PlanArea(const FACET_NODE* face) { return std::fabs(MAIN_FacetAreaPlan(face)); }
double SpaceArea(const FACET_NODE* face) { return std::fabs(MAIN_FacetArea3D(face)); }

// opp_vlak and opp_model: (language, faces) -> (total area).
int SumAreas(const resbuf* args, double (*area)(const FACET_NODE*)) {
  if (!args) return Fail(kNoArguments);
  if (args->restype != RTSHORT) return Fail(L"\nFOUT : MAIN.ARX : eerste argument :LANGUAGE: integer !");
  const resbuf* set = args->rbnext;
  if (!set || set->restype != RTPICKS) return Fail(L"\nFOUT : MAIN.ARX : tweede argument : selectieset !");

  switch (args->resval.rint) {
  case 0: acutPrintf(L"\nBerekenen...\n"); break;
  case 1: acutPrintf(L"\nBerechnen...\n"); break;
  case 2: acutPrintf(L"\nCalculating...\n"); break;
  case 3: acutPrintf(L"\nCalcul...\n"); break;
  default: break;
  }

  ads_name ss = {set->resval.rlname[0], set->resval.rlname[1]};
  double total = 0.0;
  {
    MAIN_OwnedFacets faces;
    MAIN_FACE_READ read;
    if (!MAIN_ReadFacetList(ss, faces, &read)) return RTERROR;
    MAIN_PrintLeftOut(MAIN_TextLanguage(args->resval.rint), MAIN_LEFT_OUT_NOT_A_FACE,
                      static_cast<long>(read.others.size()), read.entities);
    for (const FACET_NODE* f = faces.head; f; f = f->next) total += area(f);
  }
  const MAIN_OwnedResbuf result(MAIN_Allocated(acutBuildList(RTREAL, total, 0)));
  acedRetList(result.head);
  return RTNORM;
}

// The entity list of one new face of the named surface `layer`.
resbuf* NewFaceList(const FACET_NODE* face, const ACHAR* layer) {
  return acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, face->C, 11, face->B, 12, face->A, 13, face->A, -3, 1001,
                       L"TIMBRIX_DTM", 1000, layer, 0);
}

// The host's command list "_ERASE" <face> ... "" naming the set's entities
// that `read` took as faces, in the set's order.
resbuf* ReadFacesErase(const ads_name ss, const MAIN_FACE_READ& read) {
  MAIN_OwnedResbuf list(MAIN_Allocated(acutBuildList(RTSTR, L"_ERASE", 0)));
  resbuf* tail = list.head;
  size_t other = 0;
  for (int32_t i = 0; i < read.entities; ++i) {
    if (other < read.others.size() && read.others[other] == i) {
      ++other;
      continue;
    }
    ads_name face;
    if (acedSSName(ss, i, face) != RTNORM) continue;
    tail->rbnext = MAIN_Allocated(acutNewRb(RTENAME));
    tail = tail->rbnext;
    tail->resval.rlname[0] = face[0];
    tail->resval.rlname[1] = face[1];
  }
  tail->rbnext = MAIN_Allocated(acutBuildList(RTSTR, L"", 0));
  return list.Release();
}

} // namespace

int volume_facetten(resbuf* args) {
  StageArguments a;
  if (const ACHAR* wrong = CheckStageArguments(args, false, kThirdNotList, kFourthNotList, &a)) return Fail(wrong);
  MAIN_OwnedFacets faces;
  if (!MAIN_RefineAndClip(a.language, a.ss, a.breaklines, a.polygon, &faces.head)) return RTERROR;

  // Six reals per face; each face's block goes in front of the faces before it.
  MAIN_OwnedResbuf result;
  for (const FACET_NODE* f = faces.head; f; f = f->next) {
    const double mean = (f->A[2] + f->B[2] + f->C[2]) / 3;
    const double area = PlanArea(f);
    const double values[6] = {f->A[2], f->B[2], f->C[2], mean, area, area * mean};
    for (int i = 5; i >= 0; --i) {
      resbuf* item = MAIN_Allocated(acutNewRb(RTREAL));
      item->resval.rreal = values[i];
      item->rbnext = result.head;
      result.head = item;
    }
  }
  if (result.head) acedRetList(result.head);
  else acedRetNil();
  return RTNORM;
}

int oppervlakte_facetten(resbuf* args) {
  StageArguments a;
  if (const ACHAR* wrong = CheckStageArguments(args, false, kThirdNotList, kFourthNotList, &a)) return Fail(wrong);
  MAIN_OwnedFacets faces;
  if (!MAIN_RefineAndClip(a.language, a.ss, a.breaklines, a.polygon, &faces.head)) return RTERROR;
  double total = 0.0;
  for (const FACET_NODE* f = faces.head; f; f = f->next) total += SpaceArea(f);
  acedRetReal(total);
  acedSSFree(a.ss);
  return RTNORM;
}

int clip_facetten(resbuf* args) {
  StageArguments a;
  if (const ACHAR* wrong = CheckStageArguments(args, true, L"\nFOUT : MAIN.ARX : vierde argument is geen lijst \n!",
                                               L"\nFOUT : MAIN.ARX : vijfde argument is geen lijst !", &a))
    return Fail(wrong);
  MAIN_OwnedFacets faces;
  MAIN_FACE_READ read;
  if (!MAIN_RefineAndClip(a.language, a.ss, a.breaklines, a.polygon, &faces.head, &read)) return RTERROR;

  // Write the new faces; if the host refuses one, or the call ends by an
  // exception before the old faces are erased (a list the host cannot allocate
  // is a lack of memory, not a refusal), take back those made so far and keep
  // the original surface.
  size_t count = 0;
  for (const FACET_NODE* f = faces.head; f; f = f->next) ++count;
  MAIN_MadeEntities made(count);
  return made.Run([&] {
    for (const FACET_NODE* f = faces.head; f; f = f->next) {
      const MAIN_OwnedResbuf entity(MAIN_Allocated(NewFaceList(f, a.layer)));
      if (acdbEntMake(entity.head) != RTNORM || !made.RecordLast()) {
        made.TakeBack();
        return Fail(L"\nFOUT : MAIN.ARX : facet niet aangemaakt, oppervlak niet geknipt !");
      }
    }

    // Erase the faces that were read, and only those: the set's other entities
    // stay. Should the command fail, the faces it erased before failing are kept
    // too, so that the take-back brings them back before it erases the new ones.
    if (read.others.empty() || read.faces > 0) {
      const MAIN_OwnedResbuf erase(read.others.empty()
                                       ? MAIN_Allocated(acutBuildList(RTSTR, L"_ERASE", RTPICKS, a.ss, RTSTR, L"", 0))
                                       : ReadFacesErase(a.ss, read));
      try {
        HOST_Command(erase.head);
      } catch (...) {
        MAIN_KeepErased(erase.head, made);
        throw;
      }
    }
    acedSSFree(a.ss);
    return RTNORM;
  });
}

int opp_vlak(resbuf* args) { return SumAreas(args, PlanArea); }

int opp_model(resbuf* args) { return SumAreas(args, SpaceArea); }
