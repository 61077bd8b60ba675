// vendra_sample_data FOLDER: writes a small municipality for the import into
// FOLDER/Aalst41002 and a copy of the plug-in with its side files into
// FOLDER/plugin, so that the simhost program can run an import from a script.
#include <cstdio>
#include "sample_data.h"
#include "simhost/testapi.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vendra_sample_data FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root(argv[1]);
  std::error_code ec;
  fs::remove_all(root, ec);
  const fs::path plugin(simhost::pluginBesideExecutable(L"Vendra"));
  fs::create_directories(root / "plugin");
  fs::copy_file(plugin, root / "plugin" / plugin.filename(), ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy the plug-in: %s\n", ec.message().c_str());
    return 1;
  }
  vendra_sample::writeSideFiles(root / "plugin");
  if (!vendra_sample::writeAalst(root / "Aalst41002")) {
    std::fprintf(stderr, "cannot write the shapefiles\n");
    return 1;
  }
  return 0;
}
