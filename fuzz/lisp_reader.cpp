// simhost's LISP reader: any text reads into forms or fails with a ReadError; what was
// read prints in both notations.
#include <string>
#include "fuzz_support.h"
#include "lisp/reader.h"
#include "lisp/value.h"

using namespace simhost::lisp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring source;
  // Bytes as UTF-16 units of the first plane, so that any wide character can appear.
  for (size_t i = 0; i + 1 < size; i += 2) source += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  std::vector<Form> forms;
  try {
    forms = readAll(source);
  } catch (const ReadError& e) {
    if (e.text.empty()) fuzzsupport::fail("a read error without a text");
    return 0;
  }
  for (const Form& f : forms) {
    show(f.value);
    show(f.value, true);
  }
  return 0;
}
