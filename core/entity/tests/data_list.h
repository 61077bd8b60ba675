#pragma once
// Entity data lists as text for comparisons: "(0 . "LINE") (8 . "0") (10 1 2 3)".
#include <cwchar>
#include <string>

#include "simhost/host.h"

namespace entity_test {

inline std::wstring Number(double v) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%.15g", v);
  return text;
}

// One item: strings quoted, points as three numbers, names and markers bare.
inline std::wstring RenderItem(const resbuf* rb) {
  const short c = rb->restype;
  const std::wstring code = std::to_wstring(c);
  if (c == -3) return L"(-3)";
  if (c == -1 || c == -2 || c == RTENAME || c == RTPICKS) return L"(" + code + L" . <name>)";
  if ((c >= 0 && c <= 9) || c == 100 || c == 102 || (c >= 1000 && c <= 1009) || c == RTSTR)
    return L"(" + code + L" . \"" + (rb->resval.rstring ? rb->resval.rstring : L"(null)") + L"\")";
  if ((c >= 10 && c <= 18) || (c >= 1010 && c <= 1019) || c == RT3DPOINT || c == RTPOINT)
    return L"(" + code + L" " + Number(rb->resval.rpoint[0]) + L" " + Number(rb->resval.rpoint[1]) + L" " +
           Number(rb->resval.rpoint[2]) + L")";
  if ((c >= 38 && c <= 59) || (c >= 1040 && c <= 1042) || c == RTREAL)
    return L"(" + code + L" . " + Number(rb->resval.rreal) + L")";
  if ((c >= 60 && c <= 79) || (c >= 1060 && c <= 1070) || c == RTSHORT)
    return L"(" + code + L" . " + std::to_wstring(rb->resval.rint) + L")";
  if ((c >= 90 && c <= 99) || c == 1071 || c == RTLONG)
    return L"(" + code + L" . " + std::to_wstring(rb->resval.rlong) + L")";
  return L"(" + code + L")";
}

// A chain as text; the entity's own name (-1) and handle (5) are left out.
inline std::wstring Render(const resbuf* chain) {
  std::wstring out;
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    if (rb->restype == -1 || rb->restype == 5) continue;
    if (!out.empty()) out += L" ";
    out += RenderItem(rb);
  }
  return out;
}

inline std::wstring TypeOf(const resbuf* data) {
  for (const resbuf* rb = data; rb; rb = rb->rbnext)
    if (rb->restype == 0 && rb->resval.rstring) return rb->resval.rstring;
  return L"";
}

// The entity's data with every application's xdata, then, separated by " | ",
// the VERTEXes, ATTRIBs and SEQEND that follow a POLYLINE or INSERT.
inline std::wstring DataOf(const ads_name entity) {
  resbuf* all = acutBuildList(RTSTR, L"*", 0);
  resbuf* data = acdbEntGetX(entity, all);
  std::wstring out = Render(data);
  const std::wstring type = TypeOf(data);
  acutRelRb(data);
  if (type == L"POLYLINE" || type == L"INSERT") {
    ads_name sub = {entity[0], entity[1]};
    while (acdbEntNext(sub, sub) == RTNORM) {
      resbuf* part = acdbEntGetX(sub, all);
      const std::wstring partType = TypeOf(part);
      if (partType == L"VERTEX" || partType == L"ATTRIB" || partType == L"SEQEND") out += L" | " + Render(part);
      acutRelRb(part);
      if (partType != L"VERTEX" && partType != L"ATTRIB") break;
    }
  }
  acutRelRb(all);
  return out;
}

} // namespace entity_test
