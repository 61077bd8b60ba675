// A console filter for the runner's tests, in one of these modes:
//   copy           standard input to standard output
//   fail CODE      reads its input, writes "bad input" to standard error and "partial" to
//                  standard output, exits with CODE
//   big BYTES      reads its input, then writes BYTES bytes of numbered lines
//   noread BYTES   writes BYTES bytes without reading its input first, then reads it
//   sleep MS       waits, then copies
//   hold MS        waits, then exits without reading or writing
//   grandchild MS  starts "hold MS" with its own three handles, writes "parent\r\n", exits
//   split          writes "ab", a double-byte lead byte, waits, its trail byte and "cd"
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ReadAll() {
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

bool Write(DWORD which, const std::string& bytes) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(GetStdHandle(which), bytes.data() + offset, static_cast<DWORD>(bytes.size() - offset), &written,
                   nullptr))
      return false;
    offset += written;
  }
  return true;
}

std::string Lines(long bytes) {
  std::string text;
  for (long line = 0; static_cast<long>(text.size()) < bytes; ++line) text += "line " + std::to_string(line) + "\r\n";
  text.resize(static_cast<std::size_t>(bytes));
  return text;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string mode = argv[1];
  const long value = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (mode == "copy") return Write(STD_OUTPUT_HANDLE, ReadAll()) ? 0 : 101;
  if (mode == "fail") {
    ReadAll();
    Write(STD_ERROR_HANDLE, "bad input");
    Write(STD_OUTPUT_HANDLE, "partial");
    return static_cast<int>(value);
  }
  if (mode == "big") {
    ReadAll();
    return Write(STD_OUTPUT_HANDLE, Lines(value)) ? 0 : 101;
  }
  if (mode == "noread") {
    if (!Write(STD_OUTPUT_HANDLE, Lines(value))) return 101;
    ReadAll();
    return 0;
  }
  if (mode == "sleep") {
    Sleep(static_cast<DWORD>(value));
    return Write(STD_OUTPUT_HANDLE, ReadAll()) ? 0 : 101;
  }
  if (mode == "hold") {
    Sleep(static_cast<DWORD>(value));
    return 0;
  }
  if (mode == "grandchild") {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command = "\"" + std::string(path) + "\" hold " + std::to_string(value);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process))
      return 102;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Write(STD_OUTPUT_HANDLE, "parent\r\n");
    return 0;
  }
  if (mode == "split") {
    ReadAll();
    // 0x88 0x9F is one character in code page 932.
    if (!Write(STD_OUTPUT_HANDLE, std::string("ab\x88"))) return 101;
    Sleep(300);
    return Write(STD_OUTPUT_HANDLE, std::string("\x9f"
                                                "cd"))
               ? 0
               : 101;
  }
  return 100;
}
