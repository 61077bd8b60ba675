// Drawing files: any text either opens or is refused with a reason, the same
// from memory as from a file read in parts small enough that lines and pairs
// fall across them; a drawing that opened saves, opens again, and saves again
// as the same file.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "fuzz_support.h"
#include "simhost/drawing.h"
#include "simhost/dxf.h"
#include "simhost/testapi.h"

using fuzzsupport::fail;
using fuzzsupport::narrow;

namespace {

namespace fs = std::filesystem;
fs::path file;

// What opening gave: the saved text of the drawing, or the reason it was refused.
struct Outcome {
  bool opened = false;
  std::string saved;
  std::wstring error;
};

// `open` opens a drawing and answers it, or 0 with the reason in `error`.
template <class Open>
Outcome outcome(int& drawing, const Open& open) {
  const size_t before = simhost::openDrawings().size();
  Outcome o;
  drawing = open(o.error);
  o.opened = drawing != 0;
  if (!drawing) {
    if (o.error.empty()) fail("a refused drawing without a reason");
    if (simhost::openDrawings().size() != before) fail("a refused drawing stayed open");
    return o;
  }
  std::wstring why;
  if (!simhost::drawingText(drawing, o.saved, &why)) fail("an opened drawing does not save: " + narrow(why));
  return o;
}

// A saved drawing without the value of $TDCREATE: a file without one is given
// the time it was read.
std::string withoutCreation(std::string text) {
  const size_t var = text.find("\r\n$TDCREATE\r\n");
  if (var == std::string::npos) return text;
  const size_t code = text.find("\r\n", var + 2);                                       // end of the name
  const size_t value = code == std::string::npos ? code : text.find("\r\n", code + 2);  // end of its code
  const size_t end = value == std::string::npos ? value : text.find("\r\n", value + 2); // end of its value
  if (end != std::string::npos) text.erase(value + 2, end - value - 2);
  return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = fs::temp_directory_path() / ("dxf-fuzz-" + std::to_string(getpid()) + ".dxf");
  std::atexit([] {
    std::error_code ec;
    fs::remove(file, ec);
  });
  simhost::resetSession(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int drawing = 0, fromFileDrawing = 0;
  const Outcome fromText =
      outcome(drawing, [&](std::wstring& error) { return simhost::openDrawingText(text, L"fuzz.dxf", &error); });

  // The same bytes through a file, read a few bytes at a time.
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) fail("cannot write " + file.string());
  }
  simhost::setFileChunkSize(1 + size % 13);
  const Outcome fromFile =
      outcome(fromFileDrawing, [&](std::wstring& error) { return simhost::openDrawingFile(file.wstring(), &error); });
  simhost::setFileChunkSize(0);
  if (fromFile.opened != fromText.opened || fromFile.error != fromText.error)
    fail("the file and the text differ: \"" + narrow(fromFile.error) + "\" against \"" + narrow(fromText.error) + "\"");
  if (withoutCreation(fromFile.saved) != withoutCreation(fromText.saved))
    fail("the drawing read from the file saves otherwise");
  if (fromFileDrawing) simhost::closeDrawing(fromFileDrawing);

  if (drawing) {
    std::wstring error;
    const int again = simhost::openDrawingText(fromText.saved, L"again.dxf", &error);
    if (!again) fail("a saved drawing does not open again: " + narrow(error));
    std::string savedAgain;
    if (!simhost::drawingText(again, savedAgain, &error)) fail("a reopened drawing does not save: " + narrow(error));
    if (savedAgain != fromText.saved) fail("a reopened drawing saves otherwise than the first time");
    simhost::closeDrawing(again);
    simhost::closeDrawing(drawing);
  }
  simhost::clearEvents();
  return 0;
}
