#include "filter_runner.h"

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "run_guard.h"
#include "text/filters.h"
#include "text/text_tools.h"

namespace {

constexpr DWORD kStillActive = 259;
constexpr DWORD kWorkerFailed = static_cast<DWORD>(-1);
constexpr DWORD kReadChunkBytes = 65534;
constexpr std::size_t kReaderStartChars = 65535;
constexpr DWORD kPollMs = 100;
constexpr DWORD kCancelRetryMs = 50;

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// One worker's share of a run. The worker owns its pipe end and buffer while it runs; the
// window thread writes only the stop flag then.
struct FilterPipe {
  HANDLE pipe = nullptr;
  const std::u16string* input = nullptr; // the writer's text
  std::u16string buffer;                 // a reader's text
  std::atomic<bool> stop{false};
};

void ClosePipe(FilterPipe& record) {
  if (record.pipe) CloseHandle(record.pipe);
  record.pipe = nullptr;
}

DWORD WINAPI WriterThread(void* parameter) {
  FilterPipe& record = *static_cast<FilterPipe*>(parameter);
  if (!record.stop.load()) {
    std::string bytes;
    const std::u16string& input = *record.input;
    const int chars = static_cast<int>(input.size());
    if (chars > 0) {
      const int size = WideCharToMultiByte(CP_ACP, 0, Wide(input.c_str()), chars, nullptr, 0, nullptr, nullptr);
      try {
        bytes.resize(static_cast<std::size_t>(size > 0 ? size : 0));
      } catch (const std::bad_alloc&) {
        return kWorkerFailed;
      }
      if (size > 0) WideCharToMultiByte(CP_ACP, 0, Wide(input.c_str()), chars, bytes.data(), size, nullptr, nullptr);
    }
    // A pipe takes the whole text in one write unless the child stops reading, which ends the
    // write as a complete one would.
    std::size_t offset = 0;
    while (offset < bytes.size() && !record.stop.load()) {
      DWORD written = 0;
      if (!WriteFile(record.pipe, bytes.data() + offset, static_cast<DWORD>(bytes.size() - offset), &written,
                     nullptr) ||
          written == 0)
        break;
      offset += written;
    }
  }
  ClosePipe(record);
  return 0;
}

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

// Appends the n bytes converted from the system code page, by their exact count.
bool AppendConverted(std::u16string& buffer, const char* bytes, std::size_t n) {
  if (n == 0) return true;
  const int chars = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), nullptr, 0);
  if (chars <= 0) return true;
  const std::size_t held = buffer.size();
  try {
    if (buffer.capacity() <= held + static_cast<std::size_t>(chars)) {
      std::size_t capacity = buffer.capacity() ? buffer.capacity() : kReaderStartChars;
      while (capacity <= held + static_cast<std::size_t>(chars)) capacity *= 2;
      buffer.reserve(capacity);
    }
    buffer.resize(held + static_cast<std::size_t>(chars));
  } catch (const std::bad_alloc&) {
    return false;
  }
  MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), reinterpret_cast<wchar_t*>(&buffer[held]), chars);
  return true;
}

DWORD WINAPI ReaderThread(void* parameter) {
  FilterPipe& record = *static_cast<FilterPipe*>(parameter);
  std::vector<char> chunk;
  try {
    chunk.resize(kReadChunkBytes + 1);
  } catch (const std::bad_alloc&) {
    return kWorkerFailed;
  }
  // A lead byte whose trail byte has not come yet waits at the front of the next chunk.
  std::size_t carried = 0;
  while (!record.stop.load()) {
    DWORD read = 0;
    if (!ReadFile(record.pipe, chunk.data() + carried, kReadChunkBytes, &read, nullptr) || read == 0) break;
    const std::size_t n = carried + read;
    const std::size_t complete =
        CompleteDoubleByteLength(reinterpret_cast<const unsigned char*>(chunk.data()), n, IsLeadByte);
    if (!AppendConverted(record.buffer, chunk.data(), complete)) return kWorkerFailed;
    carried = n - complete;
    if (carried) chunk[0] = chunk[complete];
  }
  // At the end of the output a lone lead byte is converted on its own.
  if (carried && !AppendConverted(record.buffer, chunk.data(), carried)) return kWorkerFailed;
  ClosePipe(record);
  return 0;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

// Waits for the workers; one still blocked in a read or write (a process started by the child
// may hold the pipe) has that call cancelled. True when all of them ended.
bool WaitForWorkers(HANDLE* threads, int count) {
  if (count == 0) return true;
  if (WaitForMultipleObjects(static_cast<DWORD>(count), threads, TRUE, kFilterWorkerWaitMs) != WAIT_TIMEOUT)
    return true;
  for (DWORD waited = 0; waited < kFilterWorkerWaitMs; waited += kCancelRetryMs) {
    for (int i = 0; i < count; ++i)
      if (WaitForSingleObject(threads[i], 0) == WAIT_TIMEOUT) CancelSynchronousIo(threads[i]);
    if (WaitForMultipleObjects(static_cast<DWORD>(count), threads, TRUE, kCancelRetryMs) != WAIT_TIMEOUT) return true;
  }
  return false;
}

} // namespace

INT_PTR CALLBACK AbortFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: SetWindowLongPtrW(dialog, DWLP_USER, lParam); return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDCANCEL) {
      if (auto* cancel = reinterpret_cast<int*>(GetWindowLongPtrW(dialog, DWLP_USER))) *cancel = 1;
      return TRUE;
    }
    return FALSE;
  default: return FALSE;
  }
}

FilterRunResult RunFilter(const std::u16string& command, const std::u16string& input) {
  FilterRunResult run;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr;
  auto closeAll = [&] {
    for (HANDLE* h : {&inRead, &inWrite, &outRead, &outWrite, &errRead, &errWrite}) CloseIfOpen(*h);
  };
  HANDLE parentWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0) ||
      !DuplicateHandle(GetCurrentProcess(), inWrite, GetCurrentProcess(), &parentWrite, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    closeAll();
    run.message = Wide(kCouldNotLaunch);
    return run;
  }
  CloseHandle(inWrite);
  inWrite = parentWrite;
  // The parent's reading ends stay out of the child too.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  std::wstring commandLine(Wide(command.c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                      DETACHED_PROCESS | NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup,
                      &process)) {
    const DWORD error = GetLastError();
    closeAll();
    run.message = Wide(FilterStartFailure(command, error == ERROR_FILE_NOT_FOUND));
    return run;
  }
  CloseHandle(process.hThread);
  CloseIfOpen(inRead);
  CloseIfOpen(outWrite);
  CloseIfOpen(errWrite);

  FilterPipe* records = new (std::nothrow) FilterPipe[3];
  bool buffers = records != nullptr;
  if (buffers) {
    try {
      records[1].buffer.reserve(kReaderStartChars);
      records[2].buffer.reserve(kReaderStartChars);
    } catch (const std::bad_alloc&) {
      buffers = false;
    }
  }
  if (!buffers) {
    closeAll();
    CloseHandle(process.hProcess);
    delete[] records;
    run.message = Wide(kOutOfMemory);
    return run;
  }
  FilterPipe& writer = records[0];
  FilterPipe& output = records[1];
  FilterPipe& error = records[2];
  writer.pipe = inWrite;
  writer.input = &input;
  output.pipe = outRead;
  error.pipe = errRead;
  inWrite = outRead = errRead = nullptr; // the records hold them now

  HANDLE threads[3] = {};
  LPTHREAD_START_ROUTINE procedures[3] = {WriterThread, ReaderThread, ReaderThread};
  int started = 0;
  for (; started < 3; ++started) {
    threads[started] = CreateThread(nullptr, 0, procedures[started], &records[started], CREATE_SUSPENDED, nullptr);
    if (!threads[started]) break;
  }
  if (started < 3) {
    for (int i = 0; i < 3; ++i) records[i].stop.store(true);
    for (int i = 0; i < started; ++i) ResumeThread(threads[i]);
    const bool ended = WaitForWorkers(threads, started);
    for (int i = 0; i < started; ++i) CloseHandle(threads[i]);
    CloseHandle(process.hProcess);
    if (ended) {
      for (int i = 0; i < 3; ++i) ClosePipe(records[i]);
      delete[] records;
    }
    run.message = Wide(kCouldNotLaunch);
    return run;
  }

  for (HANDLE thread : threads) ResumeThread(thread);
  HWND mainWindow = g_shell.mainWindow;
  // The main window and the modeless dialogs stay out of the run: the output replaces the text
  // that was read.
  RunWindowGuard guard;
  int cancel = 0;
  HWND abortBox = CreateDialogParamW(g_shell.instance, L"ABORTFILTERDLG", mainWindow, AbortFilterDlgProc,
                                     reinterpret_cast<LPARAM>(&cancel));
  if (abortBox) SetDlgItemTextW(abortBox, IDC_ABORT_COMMAND, Wide(command.c_str()));

  // Exit codes of the child, the writer and the two readers.
  DWORD codes[4] = {kStillActive, kStillActive, kStillActive, kStillActive};
  bool quit = false;
  WPARAM quitCode = 0;
  while (!cancel) {
    if (codes[0] != kStillActive && codes[2] != kStillActive && codes[3] != kStillActive) break;
    GetExitCodeProcess(process.hProcess, &codes[0]);
    for (int i = 0; i < 3; ++i) GetExitCodeThread(threads[i], &codes[i + 1]);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // A quit request waits until the run is over.
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = message.wParam;
        continue;
      }
      if (guard.Holds(message)) continue;
      if (abortBox && IsDialogMessageW(abortBox, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (codes[1] == kWorkerFailed || codes[2] == kWorkerFailed || codes[3] == kWorkerFailed) break;
    Sleep(kPollMs);
  }

  guard.Release();
  if (mainWindow) SetFocus(mainWindow);
  if (abortBox) DestroyWindow(abortBox);
  for (int i = 0; i < 3; ++i) records[i].stop.store(true);
  if (cancel) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kFilterWorkerWaitMs);
  }
  GetExitCodeProcess(process.hProcess, &codes[0]);
  const bool ended = WaitForWorkers(threads, 3);
  for (int i = 0; i < 3; ++i) {
    GetExitCodeThread(threads[i], &codes[i + 1]);
    CloseHandle(threads[i]);
  }
  CloseHandle(process.hProcess);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));

  if (!ended) {
    // A worker that never came back keeps its record: nothing it may still use is freed.
    run.message = L"The filter's pipes could not be closed!";
    return run;
  }
  for (int i = 0; i < 3; ++i) ClosePipe(records[i]);
  if (codes[1] == kWorkerFailed || codes[2] == kWorkerFailed || codes[3] == kWorkerFailed) {
    delete[] records;
    run.message = Wide(kOutOfMemory);
    return run;
  }
  if (codes[0] == 0) {
    run.output.swap(output.buffer);
    delete[] records;
    return run;
  }
  if (!cancel) {
    const std::u16string report = FilterErrorReport(static_cast<std::int32_t>(codes[0]), error.buffer, output.buffer);
    ShowAppMessage(Wide(report.c_str()));
  }
  delete[] records;
  run.message = ResultReported;
  return run;
}
