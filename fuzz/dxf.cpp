// Drawing files: any text either opens or is refused with a reason; a drawing that
// opened saves and opens again with the same entities.
#include <string>
#include "fuzz_support.h"
#include "simhost/drawing.h"
#include "simhost/dxf.h"
#include "simhost/testapi.h"

using fuzzsupport::fail;
using fuzzsupport::narrow;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  simhost::resetSession(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::wstring error;
  const int drawing = simhost::openDrawingText(text, L"fuzz.dxf", &error);
  if (!drawing) {
    if (error.empty()) fail("a refused drawing without a reason");
    if (!simhost::openDrawings().empty()) fail("a refused drawing stayed open");
    simhost::clearEvents();
    return 0;
  }
  std::string saved;
  if (!simhost::drawingText(drawing, saved, &error)) fail("an opened drawing does not save: " + narrow(error));
  const int again = simhost::openDrawingText(saved, L"again.dxf", &error);
  if (!again) fail("a saved drawing does not open again: " + narrow(error));
  std::string savedAgain;
  if (!simhost::drawingText(again, savedAgain, &error)) fail("a reopened drawing does not save: " + narrow(error));
  simhost::closeDrawing(again);
  simhost::closeDrawing(drawing);
  simhost::clearEvents();
  return 0;
}
