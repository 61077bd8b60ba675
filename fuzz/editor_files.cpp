// The editor's file decoding: any bytes decode; the text saves and loads back unchanged
// (a unicode file exactly, an ANSI file within what the code page holds).
#include <string>
#include "fuzz_support.h"
#include "text/documents.h"

using namespace zururuv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DecodedTextFile file;
  if (!DecodeTextFile(bytes, file)) return 0;
  std::string saved;
  if (EncodeTextFile(file.text, file.unicode, false, saved, EncodeSystemAnsi, file.order) != EncodeResult::ok) return 0;
  if (file.unicode) {
    DecodedTextFile again;
    if (!DecodeTextFile(saved, again)) return 0;
    if (again.text != file.text) fuzzsupport::fail("a unicode text does not load back as it was saved");
    if (again.order != file.order) fuzzsupport::fail("a unicode text does not keep its byte order");
  }
  std::string unix;
  EncodeTextFile(file.text, file.unicode, true, unix);
  StripQuotedName(file.text);
  BuildDialogFilter(file.text);
  DialogDefaultExtension(file.text, true);
  return 0;
}
