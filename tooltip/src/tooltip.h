#pragma once
// The tooltip plug-in: a monitor per drawing that adds the survey data of the
// POINTs under the cursor to the host's rollover tooltip, switched per drawing
// with TTON and TTOFF and per field in the registry under the current user.
#include "simhost/classes/arxapp.h"
#include "simhost/classes/documents.h"

// The registry key of the field switches (under HKEY_CURRENT_USER).
#define TOOLTIP_SETTINGS_KEY L"Software\\Sarvik bvba\\Sarvik\\settings\\FENRIK_TOOLTIP\\TOOLTIP"
// Fields of the tooltip and their names' room, terminator included.
#define TOOLTIP_FIELDS 16
#define TOOLTIP_NAME 32
// The tooltip text's room, terminator included.
#define TOOLTIP_TEXT 1024
// The aperture entities examined per input point.
#define TOOLTIP_MAX_ENTITIES 5

struct TooltipField {
  bool enabled;
  ACHAR appName[TOOLTIP_NAME];
  ACHAR caption[TOOLTIP_NAME];
};

// The application names and captions of the sixteen fields, in tooltip order.
extern const ACHAR* const TOOLTIP_AppNames[TOOLTIP_FIELDS];
extern const ACHAR* const TOOLTIP_Captions[TOOLTIP_FIELDS];

class My_IPM : public AcEdInputPointMonitor {
public:
  // Reads the field switches. With `attach` it watches `document`: registers
  // with its input-point manager and stores itself in the document's record.
  My_IPM(bool attach, AcApDocument* document);
  // Removes itself from its document; never fails.
  ~My_IPM() override;
  My_IPM(const My_IPM&) = delete;
  My_IPM& operator=(const My_IPM&) = delete;

  Acad::ErrorStatus monitorInputPoint(bool& appendToTooltipStr, ACHAR*& additionalTooltipString, AcApDocument* document,
                                      bool pointComputed, const AcDbObjectId* apertureEntities,
                                      int apertureCount) override;
  bool excludeFromOsnapCalculation(const AcDbObjectId* nestedEntity, int nestedCount, intptr_t gsMarker) override;

  AcApDocument* document() const { return m_pDoc; }
  const TooltipField& field(int i) const { return m_fields[i]; }

private:
  // The work of monitorInputPoint, which runs it behind the barrier.
  void TooltipText(bool& appendToTooltipStr, ACHAR*& additionalTooltipString, bool pointComputed,
                   const AcDbObjectId* apertureEntities, int apertureCount);

  AcApDocument* m_pDoc;
  TooltipField m_fields[TOOLTIP_FIELDS];
  ACHAR m_text[TOOLTIP_TEXT];
};

// The per-drawing record: the only owner of the drawing's monitor, which it
// deletes when it goes. It cannot be copied.
class CDocData {
public:
  CDocData() = default;
  ~CDocData();
  CDocData(const CDocData&) = delete;
  CDocData& operator=(const CDocData&) = delete;
  My_IPM* m_pIPM = nullptr;
};

// The records of the open drawings.
AcApDataManager<CDocData>& TOOLTIP_DocData();
// Deletes the record's monitor (if any) and clears the record; never fails.
void TOOLTIP_DeleteMonitor(CDocData& record) noexcept;

// The File line's value: the last string item (1000) of an xdata chain, with
// the folders between its first and last backslash replaced by "..." when it
// holds three or more backslashes; empty when the chain has no string item.
void ShortenPath(const resbuf* xdata, ACHAR* text, size_t size);
// Every item of an xdata chain in order, the text of string items (1000) and
// nothing for the others, each followed by two blanks.
void TOOLTIP_XDataText(const resbuf* xdata, ACHAR* text, size_t size);

// The commands.
void TTON();
void TTOFF();
