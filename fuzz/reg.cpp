// .reg text: any bytes seed the registry or are refused with a line-numbered reason.
#include <string>
#include "fuzz_support.h"
#include "simhost/registry.h"
#include "simhost/testapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::wstring error;
  if (!simhost::seedRegistry(text, &error) && error.empty()) fuzzsupport::fail("a refused .reg text without a reason");
  simhost::clearEvents();
  return 0;
}
