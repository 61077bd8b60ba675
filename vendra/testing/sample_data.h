#pragma once
// Shapefiles and side files for the import's tests, benchmark and example,
// written through shapelib.
#include <shapefil.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vendra_sample {

namespace fs = std::filesystem;

// One dBASE field.
struct FieldSpec {
  const char* name;
  char type; // C, N, F, D, L
  int width;
  int decimals;
};

// One record: the parts of its shape (none: a null shape) and its field texts
// written as they stand ("" writes the field's NULL value).
struct RecordSpec {
  std::vector<std::vector<std::pair<double, double>>> parts;
  std::vector<std::string> values;
};

// Writes folder/name.shp, .shx and .dbf; false when shapelib refuses.
inline bool writeShapefile(const fs::path& folder, const std::string& name, int shapeType,
                           const std::vector<FieldSpec>& fields, const std::vector<RecordSpec>& records) {
  fs::create_directories(folder);
  const std::string base = (folder / name).string();
  SHPHandle shp = SHPCreate(base.c_str(), shapeType);
  DBFHandle dbf = DBFCreate(base.c_str());
  bool ok = shp && dbf;
  for (const FieldSpec& f : fields)
    if (ok) ok = DBFAddNativeFieldType(dbf, f.name, f.type, f.width, f.decimals) >= 0;
  int index = 0;
  std::vector<double> x, y, z;
  std::vector<int> starts;
  for (const RecordSpec& r : records) {
    if (!ok) break;
    x.clear();
    y.clear();
    z.clear();
    starts.clear();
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
    ok = o && SHPWriteObject(shp, -1, o) >= 0;
    if (o) SHPDestroyObject(o);
    for (size_t f = 0; ok && f < fields.size(); ++f) {
      const std::string& v = f < r.values.size() ? r.values[f] : std::string();
      ok = v.empty() ? DBFWriteNULLAttribute(dbf, index, static_cast<int>(f))
                     : DBFWriteAttributeDirectly(dbf, index, static_cast<int>(f), const_cast<char*>(v.c_str()));
    }
    ++index;
  }
  if (shp) SHPClose(shp);
  if (dbf) DBFClose(dbf);
  return ok;
}

inline void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// NISCODE.TXT, AFD.txt and sectie.txt: AALST (41002) with divisions 41002
// and 41003, GENT (44021) with 44001.
inline void writeSideFiles(const fs::path& folder) {
  writeText(folder / "NISCODE.TXT", "41002;AALST\r\n44021;GENT\r\n");
  writeText(folder / "AFD.txt",
            "41002;41002;AALST 1 AFD\r\n41002;41003;AALST 2 AFD/Erembodegem\r\n44021;44001;GENT 1 AFD\r\n");
  writeText(folder / "sectie.txt", "41002;A\r\n41002;B\r\n41003;A\r\n44001;A\r\n");
}

inline std::vector<std::pair<double, double>> square(double x, double y, double size) {
  return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// A municipality folder: parcels (a polygon with a hole, a NULL value, a
// record of the other division, a null shape), parcel numbers, a skipped
// file and a file outside the layer map.
inline bool writeAalst(const fs::path& folder) {
  const std::vector<FieldSpec> parcelFields = {
      {"SHEET", 'C', 10, 0}, {"CAPAKEY", 'C', 17, 0}, {"OPPERVL", 'N', 12, 2}, {"NUM", 'N', 9, 0}};
  const std::vector<RecordSpec> parcels = {
      {{square(0, 0, 10), {{2, 2}, {2, 4}, {4, 4}, {2, 2}}}, {"41002A0001", "41002A0001/00A000", "96.00", "70000"}},
      {{square(20, 0, 10)}, {"41002B0002", "41002B0002/00B000", "", "-5"}},
      {{square(40, 0, 10)}, {"41003A0003", "41003A0003/00C000", "100.00", "3"}},
      {{}, {"41002A0004", "41002A0004/00D000", "1.00", "4"}},
  };
  const std::vector<FieldSpec> numberFields = {{"SHEET", 'C', 10, 0}, {"TEXT", 'C', 10, 0}};
  const std::vector<RecordSpec> numbers = {
      {{{{5, 5}}}, {"41002A0001", "1A"}},
      {{{{45, 5}}}, {"41003A0003", "3"}},
      {{{{65, 5}}}, {"41099C0009", "9"}},
  };
  const std::vector<FieldSpec> roadFields = {{"SHEET", 'C', 10, 0}, {"NAAM", 'C', 20, 0}};
  const std::vector<RecordSpec> roads = {{{{{0, 20}, {30, 20}, {60, 25}}}, {"41002A0001", "Kerkstraat"}}};
  return writeShapefile(folder, "Aalst41002CaPa", SHPT_POLYGON, parcelFields, parcels) &&
         writeShapefile(folder, "Aalst41002CaNu", SHPT_POINT, numberFields, numbers) &&
         writeShapefile(folder, "Aalst41002InPt", SHPT_POINT, numberFields, numbers) &&
         writeShapefile(folder, "Wegen", SHPT_ARC, roadFields, roads);
}

} // namespace vendra_sample
