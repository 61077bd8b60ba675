// The import plug-in `Vendra` end to end: any shapefile, index and table bytes and any side
// files (NISCODE.TXT, AFD.txt, sectie.txt) go through the import command in simhost. The
// import either draws or stops with its message; it leaves no host resource open.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "fuzz_support.h"
#include "simhost/classes/mfc.h"
#include "simhost/classes/scripting.h"
#include "simhost/testapi.h"

namespace fs = std::filesystem;
using fuzzsupport::fail;
using fuzzsupport::narrow;

namespace {

// Per-process working directory that holds the plug-in copy, its side files and the import folder;
// it is removed at process exit.
fs::path root;
int app = 0;

// Replaces the file's whole contents with the exact bytes; binary mode keeps line endings from
// being translated.
void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The process id in the name keeps parallel fuzzing processes apart, and remove_all clears
  // whatever an earlier run with the same id left.
  root = fs::temp_directory_path() / ("vendra-fuzz-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "plugin");
  const fs::path built(simhost::pluginBesideExecutable(L"Vendra"));
  const fs::path plugin = root / "plugin" / built.filename();
  // The side files of every input are written into this same folder, next to the copy.
  fs::copy_file(built, plugin);
  simhost::resetSession(true);
  std::wstring error;
  app = simhost::loadApplication(plugin.wstring(), simhost::Form::Arx, &error);
  if (!app) fail("cannot load Vendra: " + narrow(error));
  // The error_code overload keeps a failed removal at exit from throwing.
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const titles[] = {"Aalst41002CaNu", "Aalst41002CaPa", "Wegen"};
  FuzzedDataProvider in(data, size);
  // Picks one of the three base names; the .shp, .shx and .dbf files all share it.
  const std::string title = titles[in.ConsumeIntegralInRange<size_t>(0, std::size(titles) - 1)];
  write(root / "plugin" / "NISCODE.TXT", in.ConsumeRandomLengthString(200));
  write(root / "plugin" / "AFD.txt", in.ConsumeRandomLengthString(400));
  write(root / "plugin" / "sectie.txt", in.ConsumeRandomLengthString(200));
  const fs::path folder = root / "Aalst41002";
  // Recreated for each input so that files under another title from earlier inputs do not stay
  // behind.
  fs::remove_all(folder);
  fs::create_directories(folder);
  write(folder / (title + ".shp"), in.ConsumeRandomLengthString(4096));
  write(folder / (title + ".shx"), in.ConsumeRandomLengthString(1024));
  // The table takes every byte the earlier reads left.
  write(folder / (title + ".dbf"), in.ConsumeRemainingBytesAsString());

  const int drawing = simhost::newDrawing();
  // Both dialog answers are queued before the command runs.
  simhost::scriptClick(IDOK);
  simhost::scriptBrowse(folder.wstring());
  simhost::runCommand(L"ImpDVD2011");
  // Any counter that differs from an empty Counters means the import left something open.
  if (simhost::lastCommandDelta() != simhost::Counters{})
    fail("the import left host resources behind: " +
         narrow(simhost::describeDelta(simhost::Counters{}, simhost::lastCommandDelta())));
  if (simhost::escapedExceptions() != 0) fail("an exception escaped from the import");
  // Drops answers the import did not use so that they cannot reach the next input.
  simhost::clearDialogScript();
  simhost::closeDrawing(drawing);
  simhost::clearEvents();
  return 0;
}
