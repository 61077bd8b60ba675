#pragma once
// Test fixture: a fresh simhost session with the plug-in `Vendra` loaded from
// a folder of its own, beside the side files the test writes there, and
// fixture shapefiles written through shapelib.
#include <gtest/gtest.h>
#include <shapefil.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "simhost/classes/scripting.h"
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/testapi.h"

namespace fs = std::filesystem;

inline std::string narrow(const std::wstring& w) { return fs::path(w).string(); }

// One dBASE field of a fixture table.
struct FieldSpec {
  const char* name;
  char type;  // C, N, F, D, L
  int width;
  int decimals;
};

// One record: a shape and the field texts ("" writes a NULL value).
struct RecordSpec {
  std::vector<std::vector<std::pair<double, double>>> parts;  // empty: a null shape
  std::vector<std::string> values;
};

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
  // The usual side files: AALST (41002 with divisions 41002 and 41003), GENT.
  void writeSideFiles() {
    writeSideFile("NISCODE.TXT", "41002;AALST\r\n44021;GENT\r\n");
    writeSideFile("AFD.txt", "41002;41002;AALST 1 AFD\r\n41002;41003;AALST 2 AFD/Erembodegem\r\n44021;44001;GENT 1 AFD\r\n");
    writeSideFile("sectie.txt", "41002;A\r\n41002;B\r\n41003;A\r\n44001;A\r\n");
  }

  // Writes folder/name.shp, .shx and .dbf.
  static void writeShapefile(const fs::path& folder, const std::string& name, int shapeType,
                             const std::vector<FieldSpec>& fields, const std::vector<RecordSpec>& records) {
    fs::create_directories(folder);
    const std::string base = (folder / name).string();
    SHPHandle shp = SHPCreate(base.c_str(), shapeType);
    DBFHandle dbf = DBFCreate(base.c_str());
    ASSERT_TRUE(shp && dbf);
    for (const FieldSpec& f : fields) {
      const DBFFieldType t = f.type == 'C' ? FTString : f.type == 'L' ? FTLogical : f.type == 'D' ? FTDate
                             : f.decimals > 0 ? FTDouble : FTInteger;
      const int k = DBFAddNativeFieldType(dbf, f.name, f.type, f.width, f.decimals);
      ASSERT_GE(k, 0) << f.name;
      (void)t;
    }
    int index = 0;
    for (const RecordSpec& r : records) {
      std::vector<double> x, y, z;
      std::vector<int> starts;
      for (const auto& part : r.parts) {
        starts.push_back(static_cast<int>(x.size()));
        for (const auto& [px, py] : part) {
          x.push_back(px);
          y.push_back(py);
          z.push_back(0);
        }
      }
      SHPObject* o = r.parts.empty()
                         ? SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr)
                         : SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                           static_cast<int>(x.size()), x.data(), y.data(), z.data(), nullptr);
      SHPWriteObject(shp, -1, o);
      SHPDestroyObject(o);
      for (size_t f = 0; f < fields.size(); ++f) {
        const std::string& v = f < r.values.size() ? r.values[f] : std::string();
        if (v.empty()) DBFWriteNULLAttribute(dbf, index, static_cast<int>(f));
        else DBFWriteAttributeDirectly(dbf, index, static_cast<int>(f), const_cast<char*>(v.c_str()));
      }
      ++index;
    }
    SHPClose(shp);
    DBFClose(dbf);
  }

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
