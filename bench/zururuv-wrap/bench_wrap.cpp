// What word wrap costs under Wine, the numbers behind the editor's word-wrap bound:
//  1. the system's edit control given texts of lines of one length (set as its text, drawing
//     included), wrapping and not wrapping, side by side with what the editor's rule says of the
//     text (its work as a share of the bound, and whether word wrap takes it);
//  2. the real zururuv.exe (beside this program): Ctrl+V of one long line with word wrap on and off.
// Run by hand from the windows preset, e.g.
//   bash scripts/wine-x11-run.sh build/windows/bin/bench_zururuv_wrap.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "text/word_wrap.h"

namespace {

// A line of the length: words of 1 to 8 letters each followed by a blank, or letters alone.
std::wstring Line(std::size_t length, bool words) {
  std::wstring line;
  line.reserve(length);
  std::size_t word = 1;
  while (line.size() < length) {
    if (!words) {
      line += L'x';
      continue;
    }
    for (std::size_t i = 0; i < word && line.size() < length; ++i) line += static_cast<wchar_t>(L'a' + i);
    if (line.size() < length) line += L' ';
    word = word % 8 + 1;
  }
  return line;
}

std::wstring Text(std::size_t length, std::size_t lines, bool words) {
  const std::wstring line = Line(length, words);
  std::wstring text;
  text.reserve((length + 2) * lines);
  for (std::size_t i = 0; i < lines; ++i) {
    if (i) text += L"\r\n";
    text += line;
  }
  return text;
}

double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// --- 1. the edit control ------------------------------------------------------------------------

HWND g_main = nullptr;

// An edit control with the editor's styles, font (the system's fixed font) and margin.
HWND MakeEdit(bool wrap, int width) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
  if (!wrap) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"edit", nullptr, style, 0, 0, width, 400, g_main, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), FALSE);
  SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(10, 0));
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  return edit;
}

// Seconds to put the text into a new control of the width, drawing included.
double TimeControl(const std::wstring& text, bool wrap, int width) {
  HWND edit = MakeEdit(wrap, width);
  Pump();
  const double start = Now();
  SetWindowTextW(edit, text.c_str());
  UpdateWindow(edit);
  const double seconds = Now() - start;
  DestroyWindow(edit);
  Pump();
  return seconds;
}

struct Case {
  std::size_t length, lines;
};

void ControlTable(const std::vector<Case>& cases, bool words, int width, int rounds) {
  std::printf("\nedit control %d pixels wide, %s; best of %d\n", width,
              words ? "words of 1 to 8 letters and a blank" : "letters without blanks", rounds);
  std::printf("%8s %7s %9s %10s %12s %12s %11s\n", "length", "lines", "M chars", "wrap s", "no wrap s", "work/bound",
              "rule");
  for (const Case& c : cases) {
    const std::wstring text = Text(c.length, c.lines, words);
    double wrap = 1e9, plain = 1e9;
    for (int r = 0; r < rounds; ++r) {
      wrap = std::min(wrap, TimeControl(text, true, width));
      plain = std::min(plain, TimeControl(text, false, width));
    }
    const zururuv::WrapLoad load =
        zururuv::MeasureWrapLoad(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
    std::printf("%8zu %7zu %9.2f %10.3f %12.3f %12.3f %11s\n", c.length, c.lines, text.size() / 1e6, wrap, plain,
                static_cast<double>(load.work) / static_cast<double>(zururuv::kMaxWrapWork),
                zururuv::TooSlowToWrap(load) ? "refused" : "wraps");
    std::fflush(stdout);
  }
}

// --- 2. the real editor -------------------------------------------------------------------------

struct Found {
  DWORD pid;
  const wchar_t* cls;
  const wchar_t* caption; // nullptr: any
  HWND window;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* f = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t cls[64] = {}, caption[128] = {};
  GetClassNameW(window, cls, 64);
  GetWindowTextW(window, caption, 128);
  if (pid != f->pid || wcscmp(cls, f->cls) || (f->caption && wcscmp(caption, f->caption))) return TRUE;
  f->window = window;
  return FALSE;
}

HWND FindWindowOf(DWORD pid, const wchar_t* cls, const wchar_t* caption) {
  Found f = {pid, cls, caption, nullptr};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&f));
  return f.window;
}

// Polls until the condition holds; false once the seconds are over.
template <typename Condition>
bool WaitUntil(Condition condition, double seconds) {
  const double until = Now() + seconds;
  while (!condition()) {
    if (Now() > until) return false;
    Sleep(20);
  }
  return true;
}

bool Answers(HWND window) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &ignored) != 0;
}

void PutOnClipboard(const std::wstring& text) {
  HWND owner = CreateWindowExW(0, L"static", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  OpenClipboard(owner);
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// Starts the program (beside this one) with an empty document, sets word wrap as asked and
// presses Ctrl+V (as the edit control receives it); a message box is answered at once. Times
// until the message box shows, from its OK until the text is in and the editor answers, and in all.
bool TimeEditorPaste(const std::wstring& program, std::size_t length, bool wrap, double limit) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = self;
  line = L"\"" + line.substr(0, line.find_last_of(L"\\/") + 1) + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("cannot start %ls\n", program.c_str());
    return false;
  }
  HWND main = nullptr, edit = nullptr;
  WaitUntil(
      [&] {
        main = FindWindowOf(process.dwProcessId, L"Nib", nullptr);
        edit = main ? GetDlgItem(main, 1001) : nullptr;
        return edit && IsWindowVisible(main) && Answers(main);
      },
      30);
  auto wraps = [&] {
    edit = GetDlgItem(main, 1001);
    return edit && !(GetWindowLongPtrW(edit, GWL_STYLE) & ES_AUTOHSCROLL);
  };
  bool ready = edit != nullptr;
  if (ready && wraps() != wrap) PostMessageW(main, WM_COMMAND, 45003, 0);
  if (ready) ready = WaitUntil([&] { return wraps() == wrap && Answers(main); }, 30);
  if (!ready) {
    std::printf("%ls did not start or switch word wrap\n", program.c_str());
  } else {
    const double start = Now();
    PostMessageW(edit, WM_CHAR, 0x16, 1);
    double shown = 0, ok = 0;
    const bool in = WaitUntil(
        [&] {
          if (!ok) {
            if (HWND box = FindWindowOf(process.dwProcessId, L"#32770", L"NIB Zururuv")) {
              ok = Now();
              shown = ok - start;
              PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
          }
          return Answers(main) &&
                 static_cast<std::size_t>(SendMessageW(GetDlgItem(main, 1001), WM_GETTEXTLENGTH, 0, 0)) >= length;
        },
        limit);
    const double end = Now();
    std::printf("%-20ls %10zu %-9s %11s %16s %10.3f%s\n", program.c_str(), length, wrap ? "on" : "off",
                ok ? std::to_string(shown).substr(0, 5).c_str() : "-",
                ok ? std::to_string(end - ok).substr(0, 5).c_str() : "-", end - start,
                in ? "" : " (no answer yet: stopped)");
  }
  std::fflush(stdout);
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ready;
}

} // namespace

// bench_zururuv_wrap [--width PX] [--rounds N] [--letters|--words] [LENGTHxLINES ...]
// bench_zururuv_wrap --editor LENGTH [--editor LENGTH ...] [--program NAME.exe] [--limit S]
int wmain(int argc, wchar_t** argv) {
  int width = 640, rounds = 3, forms = 3; // forms: 1 letters, 2 words, 3 both
  std::vector<Case> cases;
  std::vector<std::size_t> pastes;
  std::wstring program = L"zururuv.exe";
  double limit = 600;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (!wcscmp(argv[i], L"--editor") && value) pastes.push_back(static_cast<std::size_t>(_wtoi(argv[++i])));
    else if (!wcscmp(argv[i], L"--program") && value) program = argv[++i];
    else if (!wcscmp(argv[i], L"--limit") && value) limit = _wtof(argv[++i]);
    else if (!wcscmp(argv[i], L"--width") && value) width = _wtoi(argv[++i]);
    else if (!wcscmp(argv[i], L"--rounds") && value) rounds = _wtoi(argv[++i]);
    else if (!wcscmp(argv[i], L"--letters")) forms = 1;
    else if (!wcscmp(argv[i], L"--words")) forms = 2;
    else {
      Case c = {0, 1};
      if (swscanf(argv[i], L"%zux%zu", &c.length, &c.lines) < 1) {
        std::printf("unknown argument %ls\n", argv[i]);
        return 2;
      }
      cases.push_back(c);
    }
  }
  if (!pastes.empty()) {
    std::printf(
        "Ctrl+V of one line (words of 1 to 8 letters) into an empty document; the message box answered at "
        "once\n");
    std::printf("%-20s %10s %-9s %11s %16s %10s\n", "program", "length", "word wrap", "message s", "after its OK s",
                "total s");
    for (std::size_t length : pastes) {
      PutOnClipboard(Line(length, true));
      for (bool wrap : {true, false})
        if (!TimeEditorPaste(program, length, wrap, limit)) return 1;
    }
    return 0;
  }
  if (cases.empty())
    cases = {{101, 40000}, {300, 13000}, {500, 8000}, {1000, 1000}, {1000, 1200}, {2000, 250},
             {5000, 36},   {10000, 9},   {20000, 2},  {30000, 1},   {40000, 1},   {60000, 1}};
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"WrapBench";
  RegisterClassW(&wc);
  g_main = CreateWindowExW(0, L"WrapBench", L"wrap bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width + 40, 500,
                           nullptr, nullptr, wc.hInstance, nullptr);
  Pump();
  std::printf("work/bound: the rule's estimate of the work (zururuv/text/word_wrap.h) over its bound\n");
  if (forms & 1) ControlTable(cases, false, width, rounds);
  if (forms & 2) ControlTable(cases, true, width, rounds);
  return 0;
}
