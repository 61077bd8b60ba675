// The input-point monitor of one drawing: the field switches read once, and
// the tooltip text built from the xdata of the POINTs under the cursor.
#include <cwchar>
#include "entry/barrier.h"
#include "registry/registry.h"
#include "tooltip.h"

const ACHAR* const TOOLTIP_AppNames[TOOLTIP_FIELDS] = {
    L"SARVIK_NR",         L"SARVIK_STN",  L"SARVIK_BKB",        L"SARVIK_ELEV",
    L"SARVIK_FEAT",       L"SARVIK_CONS", L"SARVIK_ADMIN_FILE", L"SARVIK_ADMIN_DATE",
    L"SARVIK_ADMIN_HOUR", L"SARVIK_LINE", L"SARVIK_RL",         L"SARVIK_USER",
    L"SARVIK_TYPE",       L"SARVIK_CQ3D", L"SARVIK_CQPOS",      L"SARVIK_CQHEIGHT",
};

const ACHAR* const TOOLTIP_Captions[TOOLTIP_FIELDS] = {
    L"Nr: ",   L"Stn: ",  L"Bkb: ",       L"Elev: ",  L"Feat: ", L"Constr: ",     L"File: ",       L"Date: ",
    L"Hour: ", L"Line: ", L"Reflector: ", L"UData: ", L"Type: ", L"Quality 3D: ", L"Quality xy: ", L"Quality z: ",
};

namespace {

// The field of the File line.
const int kFileField = 6;

// Copies `source` into `text` (`size` characters, terminator included), cut to fit.
void copyText(ACHAR* text, size_t size, const ACHAR* source) {
  size_t n = 0;
  for (; source && source[n] && n + 1 < size; ++n) text[n] = source[n];
  text[n] = 0;
}

// Appends `source` to the text in `text`, cut to fit.
void appendText(ACHAR* text, size_t size, const ACHAR* source) {
  const size_t used = std::wcslen(text);
  if (used + 1 < size) copyText(text + used, size - used, source);
}

} // namespace

void TOOLTIP_XDataText(const resbuf* xdata, ACHAR* text, size_t size) {
  text[0] = 0;
  for (const resbuf* rb = xdata; rb; rb = rb->rbnext) {
    if (rb->restype == 1000) appendText(text, size, rb->resval.rstring);
    appendText(text, size, L"  ");
  }
}

void ShortenPath(const resbuf* xdata, ACHAR* text, size_t size) {
  const ACHAR* path = L"";
  for (const resbuf* rb = xdata; rb; rb = rb->rbnext)
    if (rb->restype == 1000 && rb->resval.rstring) path = rb->resval.rstring;
  const size_t length = std::wcslen(path);
  size_t backslashes = 0, first = 0, last = 0;
  for (size_t i = 0; i < length; ++i)
    if (path[i] == L'\\') {
      if (backslashes == 0) first = i;
      last = i;
      ++backslashes;
    }
  if (backslashes < 3) {
    copyText(text, size, path);
    return;
  }
  text[0] = 0;
  size_t n = 0;
  for (; n <= first && n + 1 < size; ++n) text[n] = path[n];
  text[n] = 0;
  appendText(text, size, L"...");
  appendText(text, size, path + last);
}

My_IPM::My_IPM(bool attach, AcApDocument* document) : m_pDoc(nullptr) {
  m_text[0] = 0;
  for (int i = 0; i < TOOLTIP_FIELDS; ++i) {
    ACHAR value[MAIN_REGISTRY_TEXT];
    m_fields[i].enabled =
        ReadRegistryString(HKEY_CURRENT_USER, TOOLTIP_SETTINGS_KEY, TOOLTIP_AppNames[i], value) == RTNORM &&
        std::wcscmp(value, L"1") == 0;
    copyText(m_fields[i].appName, TOOLTIP_NAME, TOOLTIP_AppNames[i]);
    copyText(m_fields[i].caption, TOOLTIP_NAME, TOOLTIP_Captions[i]);
  }
  if (attach && document) {
    // The record first: once registered, nothing is left that can fail.
    CDocData* record = TOOLTIP_DocData().docData(document);
    document->inputPointManager()->addPointMonitor(this);
    m_pDoc = document;
    if (record) record->m_pIPM = this;
  }
}

My_IPM::~My_IPM() {
  // Always off the drawing, also while the record that owns it is being
  // destroyed; the owner has let go of it before (see TOOLTIP_DeleteMonitor).
  if (m_pDoc) m_pDoc->inputPointManager()->removePointMonitor(this);
}

Acad::ErrorStatus My_IPM::monitorInputPoint(bool& appendToTooltipStr, ACHAR*& additionalTooltipString, AcApDocument*,
                                            bool pointComputed, const AcDbObjectId* apertureEntities,
                                            int apertureCount) {
  // A failure adds nothing to the tooltip.
  MAIN_Barrier(L"the tooltip", [&] {
    TooltipText(appendToTooltipStr, additionalTooltipString, pointComputed, apertureEntities, apertureCount);
  });
  return Acad::eOk;
}

void My_IPM::TooltipText(bool& appendToTooltipStr, ACHAR*& additionalTooltipString, bool pointComputed,
                         const AcDbObjectId* apertureEntities, int apertureCount) {
  if (!pointComputed || apertureCount <= 0 || !apertureEntities) return;
  m_text[0] = 0;
  const int examined = apertureCount < TOOLTIP_MAX_ENTITIES ? apertureCount : TOOLTIP_MAX_ENTITIES;
  for (int e = 0; e < examined; ++e) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, apertureEntities[e], AcDb::kForRead) != Acad::eOk || !entity) continue;
    // An entity left open or xdata held is given back when a call fails half-way.
    MAIN_UndoOnThrow(
        [&] {
          if (entity->isA() != AcDbPoint::desc()) return;
          for (int f = 0; f < TOOLTIP_FIELDS; ++f) {
            const TooltipField& field = m_fields[f];
            if (!field.enabled) continue;
            resbuf* xdata = entity->xData(field.appName);
            if (!xdata) continue;
            ACHAR value[TOOLTIP_TEXT];
            MAIN_UndoOnThrow(
                [&] {
                  if (f == kFileField) ShortenPath(xdata, value, TOOLTIP_TEXT);
                  else TOOLTIP_XDataText(xdata, value, TOOLTIP_TEXT);
                },
                [&] { acutRelRb(xdata); });
            acutRelRb(xdata);
            appendText(m_text, TOOLTIP_TEXT, field.caption);
            appendText(m_text, TOOLTIP_TEXT, value);
            appendText(m_text, TOOLTIP_TEXT, L"\n");
          }
          if (apertureCount > 1) appendText(m_text, TOOLTIP_TEXT, L"\n");
        },
        [&] { entity->close(); });
    entity->close();
  }
  appendToTooltipStr = true;
  additionalTooltipString = m_text;
}

bool My_IPM::excludeFromOsnapCalculation(const AcDbObjectId*, int, intptr_t) { return false; }

void TOOLTIP_DeleteMonitor(CDocData& record) noexcept {
  My_IPM* monitor = record.m_pIPM;
  record.m_pIPM = nullptr;
  delete monitor;
}

CDocData::~CDocData() { TOOLTIP_DeleteMonitor(*this); }
