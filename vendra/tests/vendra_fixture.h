#pragma once
// Test fixture: a fresh simhost session with the plug-in `Vendra` loaded from
// a folder of its own, beside the side files the test writes there, and
// fixture shapefiles written through shapelib.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "simhost/classes/scripting.h"
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/testapi.h"
#include "sample_data.h"

namespace fs = std::filesystem;

inline std::string narrow(const std::wstring& w) { return fs::path(w).string(); }

class VendraTest : public ::testing::Test {
protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("vendra-" + std::string(info->test_suite_name()) + "-" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "plugin");
    plugin = root / "plugin" / fs::path(simhost::pluginBesideExecutable(L"Vendra")).filename();
    fs::copy_file(fs::path(simhost::pluginBesideExecutable(L"Vendra")), plugin);
    simhost::resetSession(true);
    std::wstring error;
    app = simhost::loadApplication(plugin.wstring(), simhost::Form::Arx, &error);
    ASSERT_NE(app, 0) << narrow(error);
  }
  void TearDown() override {
    simhost::resetSession(true);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void writeSideFile(const char* name, const std::string& text) {
    std::ofstream(root / "plugin" / name, std::ios::binary) << text;
  }
  void writeSideFiles() { vendra_sample::writeSideFiles(root / "plugin"); }

  // Runs ImpDVD2011 on `folder` with the dialog script already queued.
  void import(const fs::path& folder) {
    simhost::scriptBrowse(folder.wstring());
    simhost::runCommand(L"ImpDVD2011");
  }

  // The entities of the current drawing, in creation order.
  static std::vector<simhost::EntityInfo> drawn() { return simhost::entities(simhost::activeDatabase()); }

  // The xdata SARVIK_VADIZE of an entity as text: "1000 NAME|1071 5|...".
  static std::wstring xdataText(int64_t entity) {
    ads_name n;
    simhost::makeEntityName(entity, n);
    resbuf* rb = simhost::entityXData(n, L"SARVIK_VADIZE");
    std::wstring out;
    for (const resbuf* p = rb; p; p = p->rbnext) {
      if (!out.empty()) out += L"|";
      out += std::to_wstring(p->restype) + L" ";
      if (p->restype == 1071) out += std::to_wstring(p->resval.rlong);
      else if (p->restype == 1040) {
        wchar_t buf[64];
        std::swprintf(buf, 64, L"%.17g", p->resval.rreal);
        out += buf;
      } else out += p->resval.rstring ? p->resval.rstring : L"";
    }
    acutRelRb(rb);
    return out;
  }

  std::vector<std::wstring> messageTexts() const {
    std::vector<std::wstring> out;
    for (const auto& m : simhost::messageBoxes()) out.push_back(m.text);
    return out;
  }

  fs::path root, plugin;
  int app = 0;
};
