// ASCII drawing files. Reading is tolerant (AC1009 and later; HEADER, TABLES,
// BLOCKS and ENTITIES are read, other sections skipped); writing gives AC1015
// with handles, CRLF line ends and non-ASCII characters as \U+XXXX.
#include "simhost/dxf.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include "db/db.h"
#include "db/dxfread.h"
#include "db/numbers.h"
#include "db/plan.h"
#include "db/utf.h"
#include "documents.h"
#include "variables.h"

namespace simhost::db {
namespace {

// ======================================================================================
// Writing
// ======================================================================================

enum FileHandle {
  // Indexes into Drawing::fileHandles, whose twelve slots match these twelve names one for one.
  // The saver walks 0 through hDict to hand out handles, so hDict must stay last and no name may
  // be added past the array's size.
  hVport,
  hLtype,
  hLayer,
  hStyle,
  hView,
  hUcs,
  hAppid,
  hDimstyle,
  hBlockRecord,
  hActive,
  hDimStd,
  hDict
};

// Builds the whole file text in memory. Each group is two CRLF-ended lines, the code and then its
// value, so every writer below begins with code().
struct Writer {
  std::string s;
  void line(const std::string& v) {
    s += v;
    s += "\r\n";
  }
  void code(int c) { line(std::to_string(c)); }
  // Printable ASCII passes through as is, control characters become a space, and every other
  // character becomes a \U+XXXX escape that decode() turns back. For example, U+1F600 is over
  // 0xFFFF: 0xF600 >> 10 is 0x3D and 0xF600 & 0x3FF is 0x200, so it is written as \U+D83D\U+DE00.
  void str(int c, const std::wstring& v) {
    code(c);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      uint32_t ch = static_cast<uint32_t>(v[i]);
      if (ch >= 32 && ch < 127) {
        out += static_cast<char>(ch);
        continue;
      }
      // A line feed or carriage return here would split the value over two lines and shift every
      // later code/value pair.
      if (ch < 32) { // control characters have no place in a value line
        out += ' ';
        continue;
      }
      auto esc = [&](uint32_t u) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(u));
        out += buf;
      };
      // Only reached where wchar_t holds full code points. Where it holds UTF-16 units, each
      // surrogate unit is escaped on its own, which gives the same two escapes.
      if (ch > 0xFFFF) { // outside the BMP: as its UTF-16 pair
        ch -= 0x10000;
        esc(0xD800 + (ch >> 10));
        esc(0xDC00 + (ch & 0x3FF));
      } else {
        esc(ch);
      }
    }
    line(out);
  }
  void real(int c, double v) {
    code(c);
    const std::wstring t = shortestReal(v);
    // Each character of shortestReal's text is copied into one byte of the line.
    line(std::string(t.begin(), t.end()));
  }
  void num(int c, long long v) {
    code(c);
    line(std::to_string(v));
  }
  // The y and z groups are the x code plus 10 and plus 20. For example, point(10, p) writes groups
  // 10, 20 and 30. Passing z = false leaves out the z group for two-dimensional points.
  void point(int c, const double* p, bool z = true) {
    real(c, p[0]);
    real(c + 10, p[1]);
    if (z) real(c + 20, p[2]);
  }
  void handle(int c, uint64_t h) { str(c, hexHandle(h)); }
};

// Hands out the handle for one fixed file object on first use and returns the same handle after
// that. Loading may already have filled the slot from the file.
uint64_t fileHandle(Drawing& d, FileHandle which) {
  uint64_t& h = d.fileHandles[which];
  if (!h) h = d.nextHandle();
  return h;
}

// Writes an item according to what its code holds. Kinds without a case, such as entity names, are
// left out because they only have meaning in the running session.
void writeItem(Writer& w, const Item& it, bool lwVertex) {
  switch (detail::valueKind(it.code)) {
  case ValueKind::String: w.str(it.code, it.s); break;
  // For an LWPOLYLINE vertex only x and y are written.
  case ValueKind::Point: w.point(it.code, it.p, !lwVertex); break;
  case ValueKind::Real: w.real(it.code, it.real()); break;
  case ValueKind::Short:
  case ValueKind::Long: w.num(it.code, it.i); break;
  default: break; // names are session values
  }
}

// Writes the common head from the entity's fields, then its type data, its xdata grouped by
// application, and then its sub-entities, which give this entity's handle as their owner. The
// layer is always written. Linetype and color are written only when they differ from BYLAYER and
// 256, the defaults keepRaw and the reader start from.
void writeEntity(Writer& w, const Entity& e, uint64_t owner) {
  w.str(0, e.type);
  w.handle(5, e.handle);
  w.handle(330, owner);
  w.str(100, L"AcDbEntity");
  if (e.paper) w.num(67, 1);
  w.str(8, e.layer);
  if (!sameName(e.linetype, L"BYLAYER")) w.str(6, e.linetype);
  if (e.color != 256) w.num(62, e.color);
  // keepRaw stores every group of a raw record as text, so each one is written back as a string
  // with its own code.
  if (e.raw) {
    for (const Item& it : e.data) w.str(it.code, it.s); // kept as read, text escaped as any
  } else {
    // Negative codes such as the -3 xdata marker are kept only in memory. Xdata is written from
    // e.xdata instead.
    const bool lw = e.type == L"LWPOLYLINE";
    for (const Item& it : e.data)
      if (it.code >= 0) writeItem(w, it, lw && it.code == 10);
  }
  for (const XApp& x : e.xdata) {
    w.str(1001, x.app);
    for (const Item& it : x.items) writeItem(w, it, false);
  }
  for (const auto& s : e.subs) writeEntity(w, *s, e.handle);
}

// Table heads have no owner (330 is 0), and group 70 gives the record count.
void tableHead(Writer& w, const wchar_t* name, uint64_t h, size_t count) {
  w.str(0, L"TABLE");
  w.str(2, name);
  w.handle(5, h);
  w.handle(330, 0);
  w.str(100, L"AcDbSymbolTable");
  w.num(70, static_cast<long long>(count));
}

void recordHead(Writer& w, const wchar_t* type, const wchar_t* subclass, uint64_t h, uint64_t table) {
  w.str(0, type);
  w.handle(5, h);
  w.handle(330, table);
  w.str(100, L"AcDbSymbolTableRecord");
  w.str(100, subclass);
}

bool readVar(const wchar_t* name, detail::VarValue& v) { return detail::loadVariable(name, v); }

} // namespace

// Every handle is given before any text is written, so d.handseed is final by the time it is
// spliced into the header. Nothing later in this function calls nextHandle.
std::string writeDrawing(Drawing& d, int doc) {
  // Give every file object its handle first, so that $HANDSEED comes out right.
  for (int k = 0; k <= hDict; ++k) fileHandle(d, static_cast<FileHandle>(k));
  // Blocks made in this session have no handles yet. Blocks read from a file keep theirs.
  for (auto& b : d.blocks) {
    if (!b->recordHandle) b->recordHandle = d.nextHandle();
    if (!b->handle) b->handle = d.nextHandle();
    if (!b->endHandle) b->endHandle = d.nextHandle();
  }
  // The ENTITIES section reads these blocks' record handles as owners. A drawing with live
  // entities in a space needs that space's block, which fill() always adds after a load.
  Block* model = findBlock(d, L"*Model_Space");
  Block* paper = findBlock(d, L"*Paper_Space");

  short useri1 = 0;
  // These defaults are used when a variable cannot be read. The aspect is 800/600, about 1.333,
  // unless SCREENSIZE has a positive height.
  double viewCtr[3] = {0, 0, 0}, viewSize = 100.0, created = 0, aspect = 800.0 / 600.0;
  // The variables are read through detail::withCurrentDocument for `doc`. Each one that
  // loadVariable does not answer keeps its default.
  detail::withCurrentDocument(doc, [&] {
    detail::VarValue v;
    if (readVar(L"USERI1", v)) useri1 = v.i;
    if (readVar(L"VIEWCTR", v)) std::copy(v.pt, v.pt + 3, viewCtr);
    if (readVar(L"VIEWSIZE", v)) viewSize = v.r;
    if (readVar(L"TDUCREATE", v)) created = v.r;
    if (readVar(L"SCREENSIZE", v) && v.pt[1] > 0) aspect = v.pt[0] / v.pt[1];
  });

  // With no model-space entity that has points, the extents come out inverted: $EXTMIN is 1e20 and
  // $EXTMAX is -1e20.
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  // Each item of packed data is unpacked as it is reached: its point is read there and then.
  auto extend = [&](const Entity& x) {
    // A raw record's items hold only text, so their p[] values carry no coordinates.
    if (x.raw) return;
    // Codes 10 to 13 are point groups. Each one counts with all three coordinates, and a missing z
    // reads as 0.
    for (const Item& it : x.data)
      if (it.code >= 10 && it.code <= 13)
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], it.p[k]);
          hi[k] = std::max(hi[k], it.p[k]);
        }
  };
  for (const auto& e : d.entities) {
    // The extents cover live model-space entities only. Paper space and erased entities do not
    // widen them.
    if (e->paper || e->erased) continue;
    extend(*e);
    for (const auto& s : e->subs) extend(*s);
  }

  Writer w;
  // HEADER ($HANDSEED is written last, once every handle is known).
  w.str(0, L"SECTION");
  w.str(2, L"HEADER");
  w.str(9, L"$ACADVER");
  w.str(1, L"AC1015");
  w.str(9, L"$DWGCODEPAGE");
  w.str(3, L"ANSI_1252");
  w.str(9, L"$INSBASE");
  const double zero[3] = {0, 0, 0};
  w.point(10, zero);
  w.str(9, L"$EXTMIN");
  w.point(10, lo);
  w.str(9, L"$EXTMAX");
  w.point(10, hi);
  w.str(9, L"$CLAYER");
  w.str(8, d.clayer);
  w.str(9, L"$USERI1");
  w.num(70, useri1);
  w.str(9, L"$TDCREATE");
  w.real(40, created);
  w.str(9, L"$HANDSEED");
  // The text ends just after $HANDSEED's name here. The 5 group holding the seed is inserted at
  // this offset once the whole text is built.
  const size_t seedAt = w.s.size();
  w.str(0, L"ENDSEC");

  // TABLES
  w.str(0, L"SECTION");
  w.str(2, L"TABLES");
  // The VPORT table holds a single *ACTIVE record. Its view center (12) comes from VIEWCTR, its
  // height (40) from VIEWSIZE and its aspect (41) from the screen. The other values are fixed.
  tableHead(w, L"VPORT", d.fileHandles[hVport], 1);
  recordHead(w, L"VPORT", L"AcDbViewportTableRecord", d.fileHandles[hActive], d.fileHandles[hVport]);
  w.str(2, L"*ACTIVE");
  w.num(70, 0);
  const double one[2] = {1, 1};
  // These viewport points are two-dimensional, so no z group is written.
  w.point(10, zero, false);
  w.point(11, one, false);
  w.point(12, viewCtr, false);
  w.point(13, zero, false);
  w.point(14, one, false);
  w.point(15, one, false);
  const double dir[3] = {0, 0, 1};
  w.point(16, dir);
  w.point(17, zero);
  w.real(40, viewSize);
  w.real(41, aspect);
  w.real(42, 50.0);
  w.real(43, 0.0);
  w.real(44, 0.0);
  w.real(50, 0.0);
  w.real(51, 0.0);
  w.num(71, 0);
  w.num(72, 100);
  w.num(73, 1);
  w.num(74, 3);
  w.num(75, 0);
  w.num(76, 0);
  w.num(77, 0);
  w.num(78, 0);
  w.str(0, L"ENDTAB");

  // Each linetype is written with its name, flags and description. The remaining pattern values
  // are the same fixed ones for every record.
  tableHead(w, L"LTYPE", d.fileHandles[hLtype], d.linetypes.size());
  for (const Linetype& l : d.linetypes) {
    recordHead(w, L"LTYPE", L"AcDbLinetypeTableRecord", l.handle, d.fileHandles[hLtype]);
    w.str(2, l.name);
    w.num(70, l.flags);
    w.str(3, l.description);
    w.num(72, 65);
    w.num(73, 0);
    w.real(40, 0.0);
  }
  w.str(0, L"ENDTAB");

  tableHead(w, L"LAYER", d.fileHandles[hLayer], d.layers.size());
  for (const Layer& l : d.layers) {
    recordHead(w, L"LAYER", L"AcDbLayerTableRecord", l.handle, d.fileHandles[hLayer]);
    w.str(2, l.name);
    w.num(70, l.flags);
    // A layer that is off is written with its color negated, for example 5 becomes -5. loadTables
    // reads the sign back into `off`.
    w.num(62, l.off ? -l.color : l.color);
    w.str(6, l.linetype);
  }
  w.str(0, L"ENDTAB");

  tableHead(w, L"STYLE", d.fileHandles[hStyle], d.styles.size());
  for (const Style& s : d.styles) {
    recordHead(w, L"STYLE", L"AcDbTextStyleTableRecord", s.handle, d.fileHandles[hStyle]);
    w.str(2, s.name);
    w.num(70, s.flags);
    w.real(40, s.height);
    w.real(41, s.width);
    w.real(50, s.oblique);
    w.num(71, s.generation);
    w.real(42, s.lastHeight);
    w.str(3, s.font);
    w.str(4, s.bigfont);
  }
  w.str(0, L"ENDTAB");

  // Every view gets the fixed direction (0,0,1) and a zero target. Only its name, flags, center,
  // height and width come from the record.
  tableHead(w, L"VIEW", d.fileHandles[hView], d.views.size());
  for (const NamedView& v : d.views) {
    recordHead(w, L"VIEW", L"AcDbViewTableRecord", v.handle, d.fileHandles[hView]);
    w.str(2, v.name);
    w.num(70, v.flags);
    w.real(40, v.height);
    w.point(10, v.center, false);
    w.real(41, v.width);
    w.point(11, dir);
    w.point(12, zero);
    w.real(42, 50.0);
    w.real(43, 0.0);
    w.real(44, 0.0);
    w.real(50, 0.0);
    w.num(71, 0);
  }
  w.str(0, L"ENDTAB");

  // The UCS table is always written empty.
  tableHead(w, L"UCS", d.fileHandles[hUcs], 0);
  w.str(0, L"ENDTAB");

  tableHead(w, L"APPID", d.fileHandles[hAppid], d.appids.size());
  for (const AppId& a : d.appids) {
    recordHead(w, L"APPID", L"AcDbRegAppTableRecord", a.handle, d.fileHandles[hAppid]);
    w.str(2, a.name);
    w.num(70, a.flags);
  }
  w.str(0, L"ENDTAB");

  // A single Standard dimension style is written. Its handle goes under 105, not 5, and loadTables
  // reads DIMSTYLE handles from 105 for that reason.
  tableHead(w, L"DIMSTYLE", d.fileHandles[hDimstyle], 1);
  w.str(100, L"AcDbDimStyleTable");
  w.str(0, L"DIMSTYLE");
  w.handle(105, d.fileHandles[hDimStd]);
  w.handle(330, d.fileHandles[hDimstyle]);
  w.str(100, L"AcDbSymbolTableRecord");
  w.str(100, L"AcDbDimStyleTableRecord");
  w.str(2, L"Standard");
  w.num(70, 0);
  w.str(0, L"ENDTAB");

  // Every block, the two space blocks included, gets a record holding only its name. These record
  // handles are the owners of the block brackets and of their entities.
  tableHead(w, L"BLOCK_RECORD", d.fileHandles[hBlockRecord], d.blocks.size());
  for (const auto& b : d.blocks) {
    recordHead(w, L"BLOCK_RECORD", L"AcDbBlockTableRecord", b->recordHandle, d.fileHandles[hBlockRecord]);
    w.str(2, b->name);
  }
  w.str(0, L"ENDTAB");
  w.str(0, L"ENDSEC");

  // BLOCKS
  w.str(0, L"SECTION");
  w.str(2, L"BLOCKS");
  // Each block is bracketed by a BLOCK and an ENDBLK, and both name the block's record as owner.
  // Only the paper-space block is flagged with 67 = 1. The name goes in both 2 and 3.
  for (const auto& b : d.blocks) {
    w.str(0, L"BLOCK");
    w.handle(5, b->handle);
    w.handle(330, b->recordHandle);
    w.str(100, L"AcDbEntity");
    if (b.get() == paper) w.num(67, 1);
    w.str(8, L"0");
    w.str(100, L"AcDbBlockBegin");
    w.str(2, b->name);
    w.num(70, b->flags);
    w.point(10, b->base);
    w.str(3, b->name);
    w.str(1, L"");
    for (const auto& e : b->entities) writeEntity(w, *e, b->recordHandle);
    w.str(0, L"ENDBLK");
    w.handle(5, b->endHandle);
    w.handle(330, b->recordHandle);
    w.str(100, L"AcDbEntity");
    if (b.get() == paper) w.num(67, 1);
    w.str(8, L"0");
    w.str(100, L"AcDbBlockEnd");
  }
  w.str(0, L"ENDSEC");

  // ENTITIES (erased entities are not saved)
  w.str(0, L"SECTION");
  w.str(2, L"ENTITIES");
  // Erased entities are left out. Each entity names its space's block record as owner, chosen by
  // its paper flag.
  for (const auto& e : d.entities)
    if (!e->erased) writeEntity(w, *e, e->paper ? paper->recordHandle : model->recordHandle);
  w.str(0, L"ENDSEC");

  // OBJECTS: the root dictionary.
  w.str(0, L"SECTION");
  w.str(2, L"OBJECTS");
  // OBJECTS holds only the root dictionary, with no entries and no owner.
  w.str(0, L"DICTIONARY");
  w.handle(5, d.fileHandles[hDict]);
  w.handle(330, 0);
  w.str(100, L"AcDbDictionary");
  w.num(281, 1);
  w.str(0, L"ENDSEC");
  w.str(0, L"EOF");

  // A separate Writer renders "5" and the seed in hex as two CRLF lines, which are then inserted
  // at the position noted in the header.
  Writer seed;
  seed.handle(5, d.handseed);
  w.s.insert(seedAt, seed.s);
  return w.s;
}

// ======================================================================================
// Reading
// ======================================================================================
namespace {

// The characters for bytes 0x80 to 0x9F when the file is not UTF-8, indexed by the byte minus
// 0x80. Bytes from 0xA0 up stand for the code point of the same value.
const wchar_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                             0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                             0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Decodes in two passes: bytes to characters, then \U+XXXX escapes to characters. Text that is all
// ASCII and has no backslash cannot hold either, so it is widened directly.
std::wstring decode(const std::string& s, bool utf8) {
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; }))
    return std::wstring(s.begin(), s.end()); // nothing to convert
  std::wstring raw;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      raw += static_cast<wchar_t>(c);
    } else if (!utf8) {
      raw += c < 0xA0 ? kCp1252[c - 0x80] : static_cast<wchar_t>(c);
    } else {
      uint32_t cp = 0;
      // A byte sequence decodeUtf8At rejects becomes U+FFFD rather than failing the read.
      if (decodeUtf8At(s, i, cp)) appendCodePoint(raw, cp);
      else raw += static_cast<wchar_t>(0xFFFD);
    }
  }
  // \U+XXXX escapes.
  std::wstring out;
  for (size_t i = 0; i < raw.size(); ++i) {
    // An escape is 7 characters long, so i + 6 must still be inside the text. For example,
    // "\U+00E9" alone has size 7 and i = 0, and 6 < 7 holds.
    if (raw[i] == L'\\' && i + 6 < raw.size() && raw[i + 1] == L'U' && raw[i + 2] == L'+') {
      uint32_t cp = 0;
      size_t k = i + 3, digits = 0;
      // Reads at most four hex digits and stops at the first character that is not hex. With fewer
      // than four, the backslash is kept as text and scanning goes on at the next character.
      for (; k < raw.size() && digits < 4; ++k, ++digits) {
        const wchar_t h = raw[k];
        int v = h >= L'0' && h <= L'9'   ? h - L'0'
                : h >= L'A' && h <= L'F' ? h - L'A' + 10
                : h >= L'a' && h <= L'f' ? h - L'a' + 10
                                         : -1;
        if (v < 0) break;
        cp = cp * 16 + static_cast<uint32_t>(v);
      }
      if (digits == 4) {
        // A UTF-16 pair written as two escapes.
        if (cp >= 0xD800 && cp < 0xDC00 && k + 6 < raw.size() && raw.compare(k, 3, L"\\U+") == 0) {
          uint32_t lo = 0;
          size_t d = 0;
          for (size_t m = k + 3; m < raw.size() && d < 4; ++m, ++d) {
            const wchar_t h = raw[m];
            int v = h >= L'0' && h <= L'9'   ? h - L'0'
                    : h >= L'A' && h <= L'F' ? h - L'A' + 10
                    : h >= L'a' && h <= L'f' ? h - L'a' + 10
                                             : -1;
            if (v < 0) break;
            lo = lo * 16 + static_cast<uint32_t>(v);
          }
          if (d == 4 && lo >= 0xDC00 && lo < 0xE000) {
            // For example, D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Setting i
            // to k + 6 leaves i on the last digit of the second escape, and the loop's ++ steps
            // past it.
            appendCodePoint(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
            i = k + 6;
            continue;
          }
        }
        // A single escape, including a lone surrogate, becomes its code point. Setting i to k - 1
        // leaves i on its last digit.
        appendCodePoint(out, cp);
        i = k - 1;
        continue;
      }
    }
    out += raw[i];
  }
  return out;
}

// Turns the value lines of groups into text, numbers and items. `utf8` is set by fill() from
// $ACADVER before any table or entity is read.
struct Decoder {
  bool utf8 = false;

  std::wstring text(const Raw& r) const { return decode(r.value, utf8); }
  // The text as a shared text. Most texts come again record after record
  // (markers, layers, applications): the ones met lately are remembered by
  // their bytes, so that they are neither decoded nor looked up again.
  Text shared(const Raw& r) const {
    // A 32-bit FNV-1a hash of the bytes picks one of kSeen cache entries. A different text with
    // the same hash replaces that entry.
    uint32_t h = 2166136261u;
    for (char c : r.value) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    Seen& seen = seen_[h % kSeen];
    // The flag is part of the match because the same bytes decode differently as UTF-8 and as the
    // single-byte code page.
    if (seen.filled && seen.utf8 == utf8 && seen.bytes == r.value) return seen.text;
    Text t = text(r);
    seen.bytes = r.value;
    seen.text = t;
    seen.utf8 = utf8;
    seen.filled = true;
    return t;
  }
  // Ordinary numbers go through parseReal. The four words for non-finite values are accepted as
  // well, and anything else goes to fail() with the group's code.
  double real(const Raw& r) const {
    double v;
    const std::string_view t = r.value;
    if (parseReal(t, v)) return v;
    // A drawing may hold reals that are not finite (a bulge or a point made so);
    // they are written as "nan", "-nan", "inf" or "-inf", and read back as such.
    if (t == "nan" || t == "-nan") return t[0] == '-' ? -std::nan("") : std::nan("");
    if (t == "inf" || t == "-inf") return t[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    fail(r.line + 1, L"number expected for group " + std::to_wstring(r.code));
  }
  int32_t integer(const Raw& r) const {
    long long v;
    double d;
    const std::string_view t = r.value;
    // Values outside the int32 range are refused. A real is accepted only when it is whole and its
    // magnitude is below 2^31: "1.0" reads as 1, while "2.5" and "2147483648" fail.
    if (parseInteger(t, v) && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    // Some writers put "1.0" in integer groups.
    if (parseReal(t, d) && d == std::floor(d) && std::fabs(d) < 2147483648.0) return static_cast<int32_t>(d);
    fail(r.line + 1, L"integer expected for group " + std::to_wstring(r.code));
  }

  // Groups of one record as items, but for its handle (read apart): points joined
  // from their x, y and z groups.
  Items items(const Record& rec, bool keepUnknown) const {
    Items out;
    out.reserve(rec.size() + 1); // at most one item a group, and the -3 before the xdata
    for (size_t k = 0; k < rec.size(); ++k) {
      const Raw& r = rec[k];
      const int c = r.code;
      // The y and z groups are joined only when they directly follow in order. For example, 10,
      // 20, 30 make one point, while 10 followed by 30 gives y = z = 0 and the lone 30 is then
      // dropped.
      const bool pointStart = (c >= 10 && c <= 18) || c == 210 || (c >= 1010 && c <= 1013);
      if (pointStart) {
        Item it;
        it.code = static_cast<short>(c);
        it.p[0] = real(r);
        if (k + 1 < rec.size() && rec[k + 1].code == c + 10) {
          it.p[1] = real(rec[++k]);
          if (k + 1 < rec.size() && rec[k + 1].code == c + 20) it.p[2] = real(rec[++k]);
        }
        out.push_back(it);
        continue;
      }
      // A y or z group that did not follow its x is dropped.
      if (c >= 20 && c <= 37) continue; // a y or z without its x
      if (c == 5) continue;             // a handle: read apart, its text not kept
      // The marker goes in once, before the first application name. Later 1001 groups find the
      // earlier -3 and add nothing.
      if (c == 1001 && (out.empty() || out.back().code != -3)) {
        bool opened = false;
        for (const Item& x : out) opened = opened || x.code == -3;
        if (!opened) {
          Item m;
          m.code = -3;
          out.push_back(m);
        }
      }
      Item it;
      it.code = static_cast<short>(c);
      switch (detail::valueKind(c)) {
      case ValueKind::String: it.s = shared(r); break;
      case ValueKind::Real: it.p[0] = real(r); break;
      // Short groups are cut to 16 bits. For example, 70000 becomes 4464.
      case ValueKind::Short: it.i = static_cast<int16_t>(integer(r)); break;
      case ValueKind::Long: it.i = integer(r); break;
      // Kinds not handled above, such as entity names, are dropped unless the caller asks to keep
      // them as text. Every call in this file passes false.
      default:
        if (!keepUnknown) continue;
        it.s = shared(r);
      }
      out.push_back(it);
    }
    return out;
  }

private:
  static constexpr size_t kSeen = 64;
  struct Seen {
    std::string bytes;
    Text text;
    bool utf8 = false;
    bool filled = false;
  };
  mutable Seen seen_[kSeen];
};

// An absent group and an empty value both give an empty string. The table and block readers skip
// nameless records for that reason.
std::wstring firstText(const Decoder& dec, const Record& rec, int code) {
  for (const Raw& r : rec)
    if (r.code == code) return dec.text(r);
  return L"";
}
const Raw* firstRaw(const Record& rec, int code) {
  for (const Raw& r : rec)
    if (r.code == code) return &r;
  return nullptr;
}

// The thirteen types made through makeFromItems. A type is compared after upper(), and every other
// type is kept raw.
bool knownType(const std::wstring& t) {
  static const wchar_t* types[] = {L"POINT",  L"LINE",   L"TEXT",   L"LWPOLYLINE", L"POLYLINE", L"VERTEX", L"SEQEND",
                                   L"INSERT", L"ATTRIB", L"3DFACE", L"SOLID",      L"CIRCLE",   L"ATTDEF"};
  for (const wchar_t* k : types)
    if (t == k) return true;
  return false;
}

// Carries what a load learns for later: header values that become variables once the document is
// open, repair notes for the event log, and the names last found in each table so repeated lookups
// are skipped.
struct Loaded {
  Drawing* d = nullptr;
  short useri1 = 0;
  bool hasUserI1 = false;
  double viewCtr[3] = {0, 0, 0};
  double viewSize = 0;
  bool hasView = false;
  double created = 0;
  std::vector<std::wstring> repairs;
  Text foundApp, foundStyle, foundLayer; // the names last found in their tables
};

// While a file loads, handseed starts here, so any record given a handle during the load gets one
// at or above 2^60. settleHandles treats such handles as temporary and renumbers them below the
// seed.
constexpr uint64_t kTempBase = uint64_t(1) << 60;

// Keeps a record of a type simhost does not model, as its groups.
void keepRaw(Drawing& d, const Decoder& dec, const Record& rec, const std::wstring& type) {
  // Groups after the type are sorted into three uses. Handle, layer, color, linetype and paper
  // flag go into the entity's fields, and the owner is dropped. All other groups, xdata included,
  // are stored in order as text items.
  auto e = std::make_unique<Entity>();
  e->dwg = &d;
  e->type = type;
  e->raw = true;
  e->layer = d.clayer.empty() ? L"0" : d.clayer;
  bool entityMarker = false;
  Items data;
  for (size_t k = 1; k < rec.size(); ++k) {
    const Raw& r = rec[k];
    switch (r.code) {
    // A handle that parseHandle cannot read leaves 0, and settleHandles then gives the entity a
    // new handle.
    case 5: parseHandle(dec.text(r), e->handle); continue;
    case 330: continue;
    case 8: e->layer = dec.text(r); continue;
    case 62: e->color = dec.integer(r); continue;
    case 6: e->linetype = dec.text(r); continue;
    // Only the value 1 puts the entity in paper space.
    case 67: e->paper = dec.integer(r) == 1; continue;
    case 100:
      // writeEntity writes one AcDbEntity marker itself. Dropping the first one read keeps the
      // marker from doubling on every save.
      if (!entityMarker && r.value == "AcDbEntity") {
        entityMarker = true;
        continue;
      }
      break;
    default: break;
    }
    if (r.code >= 1000) { // xdata of a kept record: as text groups
      Item it;
      it.code = static_cast<short>(r.code);
      it.s = dec.shared(r);
      data.push_back(it);
      continue;
    }
    Item it;
    it.code = static_cast<short>(r.code);
    it.s = dec.shared(r);
    data.push_back(it);
  }
  e->data = data;
  // Out-of-range layer names and colors fall back to layer 0 and color 256. Colors from 0 to 256
  // are kept.
  if (!validLayerName(e->layer)) e->layer = L"0";
  if (e->color < 0 || e->color > 256) e->color = 256;
  commitEntity(d, std::move(e));
}

// Adds table records that the entity names but the tables lack, then makes the entity with its
// file handle. If making fails, the record is kept raw and the reason is noted as a repair.
void loadEntity(Loaded& L, const Decoder& dec, const Record& rec) {
  Drawing& d = *L.d;
  const std::wstring type = upper(dec.text(rec[0]));
  if (!knownType(type)) {
    keepRaw(d, dec, rec, type);
    return;
  }
  Items items = dec.items(rec, false);
  // Repairs: applications, text styles, linetypes named by the record.
  bool inX = false;
  // A name found once is found again: tables only grow while a file is read.
  for (Item& it : items) {
    if (it.code == -3) inX = true;
    // Application names count only inside xdata, after the -3 marker.
    if (inX && it.code == 1001 && !(it.s == L.foundApp)) {
      if (findAppId(d, it.s)) {
        L.foundApp = it.s;
      } else if (validSymbolName(it.s)) {
        ensureAppId(d, it.s);
        L.repairs.push_back(L"application " + it.s + L" added to APPID");
      }
    }
    // Group 7 is treated as a style name only for TEXT entities.
    if (!inX && it.code == 7 && type == L"TEXT" && !(it.s == L.foundStyle)) {
      if (findStyle(d, it.s)) {
        L.foundStyle = it.s;
      } else if (validSymbolName(it.s)) {
        Style s;
        s.name = it.s;
        // This handle is temporary, since handseed is at kTempBase during a load, and
        // settleHandles renumbers it.
        s.handle = d.nextHandle();
        d.styles.push_back(s);
        L.repairs.push_back(L"text style " + it.s + L" added");
      }
    }
    if (!inX && it.code == 8 && !(it.s == L.foundLayer)) {
      if (findLayer(d, it.s)) {
        L.foundLayer = it.s;
      } else if (validLayerName(it.s)) {
        ensureLayer(d, it.s);
        L.repairs.push_back(L"layer " + it.s + L" added");
      }
    }
  }
  uint64_t handle = 0;
  // items() leaves out group 5, so the handle is taken from the record itself.
  if (const Raw* h = firstRaw(rec, 5)) parseHandle(dec.text(*h), handle);
  std::wstring why;
  if (makeFromItems(d, items, why, handle) != RTNORM) {
    L.repairs.push_back(L"line " + std::to_wstring(rec[0].line) + L": " + type + L" kept as stored (" + why + L")");
    keepRaw(d, dec, rec, type);
  }
}

// The first record of each name is kept and later duplicates are skipped. TABLE records give the
// table heads' handles, matched by their group 2.
void loadTables(Loaded& L, const Decoder& dec, Lines& lines, const SectionSpan& s) {
  Drawing& d = *L.d;
  Records records(lines, s);
  for (Record rec; records.next(rec);) {
    const std::wstring type = upper(dec.text(rec[0]));
    uint64_t h = 0;
    // DIMSTYLE records carry their handle in 105, as the saver writes them.
    if (const Raw* r = firstRaw(rec, type == L"DIMSTYLE" ? 105 : 5)) parseHandle(dec.text(*r), h);
    const std::wstring name = firstText(dec, rec, 2);
    const Raw* flags = firstRaw(rec, 70);
    const int f = flags ? dec.integer(*flags) : 0;
    if (type == L"TABLE") {
      static const std::pair<const wchar_t*, FileHandle> heads[] = {
          {L"VPORT", hVport}, {L"LTYPE", hLtype},       {L"LAYER", hLayer},
          {L"STYLE", hStyle}, {L"VIEW", hView},         {L"UCS", hUcs},
          {L"APPID", hAppid}, {L"DIMSTYLE", hDimstyle}, {L"BLOCK_RECORD", hBlockRecord}};
      for (const auto& [table, slot] : heads)
        if (sameName(name, table)) d.fileHandles[slot] = h;
      continue;
    }
    if (type == L"DIMSTYLE" && sameName(name, L"Standard")) d.fileHandles[hDimStd] = h;
    // ENDTAB records and records without a name are skipped.
    if (type == L"ENDTAB" || name.empty()) continue;
    if (type == L"LAYER") {
      if (findLayer(d, name) || !validLayerName(name)) continue;
      Layer l;
      l.name = name;
      l.handle = h;
      l.flags = f;
      if (const Raw* c = firstRaw(rec, 62)) {
        const int v = dec.integer(*c);
        // A negative color marks the layer as off. Colors outside 1 to 256 become 7. For example,
        // -5 gives off and 5, and 300 gives 7.
        l.off = v < 0;
        l.color = std::abs(v) > 0 && std::abs(v) <= 256 ? std::abs(v) : 7;
      }
      if (const Raw* lt = firstRaw(rec, 6)) l.linetype = dec.text(*lt);
      d.layers.push_back(l);
    } else if (type == L"LTYPE") {
      if (findLinetype(d, name)) continue;
      Linetype l;
      l.name = name;
      l.handle = h;
      l.flags = f;
      l.description = firstText(dec, rec, 3);
      d.linetypes.push_back(l);
    } else if (type == L"STYLE") {
      if (findStyle(d, name)) continue;
      Style st;
      st.name = name;
      st.handle = h;
      st.flags = f;
      for (const Raw& r : rec) {
        switch (r.code) {
        case 40: st.height = dec.real(r); break;
        case 41: st.width = dec.real(r); break;
        case 50: st.oblique = dec.real(r); break;
        case 71: st.generation = dec.integer(r); break;
        case 42: st.lastHeight = dec.real(r); break;
        case 3: st.font = dec.text(r); break;
        case 4: st.bigfont = dec.text(r); break;
        default: break;
        }
      }
      d.styles.push_back(st);
    } else if (type == L"APPID") {
      if (findAppId(d, name)) continue;
      AppId a;
      a.name = name;
      a.handle = h;
      a.flags = f;
      d.appids.push_back(a);
    } else if (type == L"VIEW") {
      if (findView(d, name)) continue;
      NamedView v;
      v.name = name;
      v.handle = h;
      v.flags = f;
      // items() joins the center's 10 and 20 groups into one point.
      for (const Item& it : dec.items(rec, false)) {
        if (it.code == 10) {
          v.center[0] = it.p[0];
          v.center[1] = it.p[1];
        } else if (it.code == 40) {
          v.height = it.real();
        } else if (it.code == 41) {
          v.width = it.real();
        }
      }
      d.views.push_back(v);
    } else if (type == L"VPORT" && sameName(name, L"*ACTIVE") && !L.hasView) {
      for (const Item& it : dec.items(rec, false)) {
        if (it.code == 12) {
          L.viewCtr[0] = it.p[0];
          L.viewCtr[1] = it.p[1];
        } else if (it.code == 40) {
          L.viewSize = it.real();
        }
      }
      L.hasView = L.viewSize > 0;
      d.fileHandles[hActive] = h;
    } else if (type == L"BLOCK_RECORD") {
      // A record for a block with no BLOCK yet makes an empty block, which loadBlocks fills later.
      Block* b = findBlock(d, name);
      if (!b) {
        auto nb = std::make_unique<Block>();
        nb->name = name;
        b = nb.get();
        d.blocks.push_back(std::move(nb));
      }
      b->recordHandle = h;
    }
  }
}

// Both spellings of each space name are recognized.
bool isModel(const std::wstring& n) { return sameName(n, L"*Model_Space") || sameName(n, L"$MODEL_SPACE"); }
bool isPaper(const std::wstring& n) { return sameName(n, L"*Paper_Space") || sameName(n, L"$PAPER_SPACE"); }

// Runs in two passes. The first makes every named block, so inserts of blocks defined later can
// resolve. The second fills them: entities between BLOCK and ENDBLK go into that block, and those
// inside a space's brackets go to the drawing's spaces.
void loadBlocks(Loaded& L, const Decoder& dec, Lines& lines, const SectionSpan& s) {
  Drawing& d = *L.d;
  // First every block by name, so that inserts of blocks defined later resolve.
  Records names(lines, s);
  for (Record rec; names.next(rec);) {
    if (upper(dec.text(rec[0])) != L"BLOCK") continue;
    const std::wstring name = firstText(dec, rec, 2);
    if (name.empty() || isModel(name) || isPaper(name) || findBlock(d, name)) continue;
    auto b = std::make_unique<Block>();
    b->name = name;
    d.blocks.push_back(std::move(b));
  }
  Block* open = nullptr;
  size_t openSlot = 0;
  bool layoutBlock = false, paper = false;
  Records records(lines, s);
  for (Record rec; records.next(rec);) {
    const std::wstring type = upper(dec.text(rec[0]));
    if (type == L"BLOCK") {
      // Blocks cannot nest. A BLOCK before the previous ENDBLK stops the load through fail().
      if (open || layoutBlock) fail(rec[0].line, L"BLOCK inside a block");
      const std::wstring name = firstText(dec, rec, 2);
      if (name.empty()) fail(rec[0].line, L"block without a name");
      uint64_t h = 0;
      if (const Raw* r = firstRaw(rec, 5)) parseHandle(dec.text(*r), h);
      // A space's brackets only record its handles. Its entities are loaded as main entities of
      // the drawing, and those of paper space are flagged afterwards.
      if (isModel(name) || isPaper(name)) {
        layoutBlock = true;
        paper = isPaper(name);
        Block* b = findBlock(d, paper ? L"*Paper_Space" : L"*Model_Space");
        if (!b) {
          auto nb = std::make_unique<Block>();
          nb->name = paper ? L"*Paper_Space" : L"*Model_Space";
          b = nb.get();
          d.blocks.push_back(std::move(nb));
        }
        b->handle = h;
        open = nullptr;
        continue;
      }
      // The first pass guarantees the block exists. If a name is defined twice, the second
      // definition's entities follow the first's in the same block.
      open = findBlock(d, name);
      open->handle = h;
      for (const Item& it : dec.items(rec, false)) {
        if (it.code == 10) std::copy(it.p, it.p + 3, open->base);
        if (it.code == 70) open->flags = it.i;
      }
      // The entities that follow go into this block; its slot waits for ENDBLK.
      for (size_t k = 0; k < d.blocks.size(); ++k)
        if (d.blocks[k].get() == open) {
          openSlot = k;
          d.pendingBlock = std::move(d.blocks[k]);
          break;
        }
      continue;
    }
    if (type == L"ENDBLK") {
      uint64_t h = 0;
      if (const Raw* r = firstRaw(rec, 5)) parseHandle(dec.text(*r), h);
      if (layoutBlock) {
        layoutBlock = false;
        if (Block* b = findBlock(d, paper ? L"*Paper_Space" : L"*Model_Space")) b->endHandle = h;
        continue;
      }
      if (!d.pendingBlock) fail(rec[0].line, L"ENDBLK without BLOCK");
      d.pendingBlock->endHandle = h;
      // A complex entity still waiting for its SEQEND at ENDBLK is dropped.
      if (d.pending.header) {
        d.pending.header.reset();
        detail::liveCounters().pendingComplex = 0;
      }
      d.blocks[openSlot] = std::move(d.pendingBlock);
      open = nullptr;
      continue;
    }
    if (!layoutBlock && !d.pendingBlock) fail(rec[0].line, L"entity outside a block");
    // Records how many main entities existed before, so that only the ones this record added get
    // the paper flag.
    const size_t before = d.entities.size();
    loadEntity(L, dec, rec);
    if (layoutBlock && paper)
      for (size_t k = before; k < d.entities.size(); ++k) {
        d.entities[k]->paper = true;
        for (auto& sub : d.entities[k]->subs) sub->paper = true;
      }
  }
  if (d.pendingBlock || layoutBlock) fail(s.groups == 0 ? 1 : s.lastLine, L"ENDBLK missing");
}

// After loading: every handle unique and below the seed, the standard records present.
void settleHandles(Loaded& L, uint64_t fileSeed) {
  Drawing& d = *L.d;
  // Every handle in order; the first of each value keeps it, the others and the
  // missing or temporary ones get new handles in that order.
  std::vector<uint64_t*> slots;
  // Collects a pointer to every handle in a fixed order: tables, blocks with their entities, main
  // entities, and finally the non-zero file-object handles. Renumbered handles are handed out in
  // this order.
  auto take = [&](uint64_t& h) { slots.push_back(&h); };
  for (auto& l : d.linetypes) take(l.handle);
  for (auto& l : d.layers) take(l.handle);
  for (auto& s : d.styles) take(s.handle);
  for (auto& a : d.appids) take(a.handle);
  for (auto& v : d.views) take(v.handle);
  std::function<void(Entity&)> ent = [&](Entity& e) {
    take(e.handle);
    for (auto& s : e.subs) ent(*s);
  };
  for (auto& b : d.blocks) {
    take(b->recordHandle);
    take(b->handle);
    take(b->endHandle);
    for (auto& e : b->entities) ent(*e);
  }
  for (auto& e : d.entities) ent(*e);
  for (auto& h : d.fileHandles)
    if (h) take(h);
  std::vector<bool> fresh(slots.size());
  std::vector<std::pair<uint64_t, size_t>> byValue; // (handle, position): the first of each value first
  for (size_t k = 0; k < slots.size(); ++k) {
    // A zero or temporary handle needs a new one.
    fresh[k] = *slots[k] == 0 || *slots[k] >= kTempBase;
    if (!fresh[k]) byValue.push_back({*slots[k], k});
  }
  std::sort(byValue.begin(), byValue.end());
  // After sorting by value and then position, equal values sit side by side, and every copy after
  // the first keeps a fresh mark. For example, with handles A, 5, 5, 0 and a file seed of 0x10,
  // the third gets 0x10 and the fourth gets 0x11.
  for (size_t k = 1; k < byValue.size(); ++k)
    if (byValue[k].first == byValue[k - 1].first) fresh[byValue[k].second] = true;
  const uint64_t top = byValue.empty() ? 0 : byValue.back().first;
  bool missing = false;
  uint64_t seed = fileSeed;
  // The seed ends above both the file's $HANDSEED and the highest handle kept, and it is never 0.
  if (top) seed = std::max(seed, top + 1);
  d.handseed = std::max<uint64_t>(seed, 1);
  for (size_t k = 0; k < slots.size(); ++k)
    if (fresh[k]) {
      missing = missing || *slots[k] == 0;
      *slots[k] = d.nextHandle();
    }
  // Only handles that were missing are reported. Renumbered duplicates and temporary handles are
  // not.
  if (missing) L.repairs.push_back(L"objects without handles were given new ones");
}

} // namespace

} // namespace simhost::db

namespace simhost {
using namespace db;

namespace {

// Fills a drawing from the sections of a file. Throws FileError.
void fill(Drawing& d, Lines& lines, const std::vector<SectionSpan>& sections, Loaded& L) {
  // The HEADER is read first because $ACADVER decides how every later text is decoded.
  Decoder dec;
  uint64_t fileSeed = 0;
  std::wstring clayer;
  for (const SectionSpan& s : sections) {
    if (s.name != "HEADER") continue;
    std::string var;
    Groups groups(lines, s);
    for (Raw r; groups.next(r);) {
      if (r.code == 9) {
        var = r.value;
        continue;
      }
      if (var == "$ACADVER") {
        const std::string& v = r.value;
        // The version after "AC" is compared as text. For example, "AC1015" gives "1015" < "1021"
        // and is not UTF-8, while "AC1024" is. A $CLAYER listed before $ACADVER is decoded with
        // the single-byte code page.
        dec.utf8 = v.size() >= 6 && v.compare(0, 2, "AC") == 0 && v.substr(2) >= "1021";
      } else if (var == "$HANDSEED") {
        parseHandle(std::wstring(r.value.begin(), r.value.end()), fileSeed);
      } else if (var == "$CLAYER") {
        clayer = dec.text(r);
      } else if (var == "$USERI1") {
        L.useri1 = static_cast<short>(dec.integer(r));
        L.hasUserI1 = true;
      } else if (var == "$TDCREATE") {
        L.created = dec.real(r);
      }
    }
  }
  // Start from nothing; whatever the file lacks is added afterwards.
  d.entities.clear();
  d.spatial.clear();
  d.layers.clear();
  d.linetypes.clear();
  d.styles.clear();
  d.appids.clear();
  d.views.clear();
  d.blocks.clear();
  d.handseed = kTempBase;
  d.keepHandles = true;
  L.d = &d;
  for (const SectionSpan& s : sections)
    if (s.name == "TABLES") loadTables(L, dec, lines, s);
  // Entities are loaded with layer 0 current. The file's $CLAYER is applied only at the end, once
  // its layer is known to exist.
  d.clayer = L"0";
  for (const SectionSpan& s : sections)
    if (s.name == "BLOCKS") loadBlocks(L, dec, lines, s);
  for (const SectionSpan& s : sections) {
    // The root dictionary's handle is taken from the first OBJECTS record if it is a DICTIONARY
    // and no handle has been set yet.
    if (s.name == "OBJECTS" && !d.fileHandles[hDict]) {
      Records records(lines, s);
      Record first;
      if (records.next(first) && dec.text(first[0]) == L"DICTIONARY")
        if (const Raw* r = firstRaw(first, 5)) parseHandle(dec.text(*r), d.fileHandles[hDict]);
    }
    if (s.name != "ENTITIES") continue;
    Records records(lines, s);
    for (Record rec; records.next(rec);) loadEntity(L, dec, rec);
  }
  // A complex entity left open at the end of the file is closed with a SEQEND on its own layer and
  // committed, so its vertices are not lost.
  if (d.pending.header) {
    L.repairs.push_back(L"unfinished " + d.pending.header->type + L" at the end kept without SEQEND");
    std::unique_ptr<Entity> h = std::move(d.pending.header);
    auto seq = std::make_unique<Entity>();
    seq->dwg = &d;
    seq->owner = h.get();
    seq->type = L"SEQEND";
    seq->layer = h->layer;
    h->subs.push_back(std::move(seq));
    detail::liveCounters().pendingComplex = 0;
    commitEntity(d, std::move(h));
  }
  // Everything added from here on gets a temporary handle, and settleHandles renumbers it.
  d.keepHandles = false;
  // Standard records a drawing always has.
  for (const wchar_t* lt : {L"BYBLOCK", L"BYLAYER", L"CONTINUOUS"}) ensureLinetype(d, lt);
  ensureLayer(d, L"0");
  if (!findStyle(d, L"Standard")) {
    Style st;
    st.name = L"Standard";
    st.handle = d.nextHandle();
    d.styles.push_back(st);
  }
  ensureAppId(d, L"ACAD");
  for (const wchar_t* name : {L"*Model_Space", L"*Paper_Space"})
    if (!findBlock(d, name)) {
      auto b = std::make_unique<Block>();
      b->name = name;
      d.blocks.push_back(std::move(b));
    }
  // Runs after the standard records are added so that their temporary handles are replaced as
  // well.
  settleHandles(L, fileSeed);
  // The current layer takes the table's spelling of the name.
  if (Layer* l = clayer.empty() ? nullptr : findLayer(d, clayer)) d.clayer = l->name;
}

// A drawing read from a file, waiting for the document that opens with it; its
// entity names go with it if it never gets there.
struct PendingLoad {
  std::unique_ptr<Drawing> drawing;
  Loaded loaded;
  bool active = false;
  // A drawing that was never handed to a document still has registered entity names, and they are
  // released here.
  ~PendingLoad() {
    if (drawing) releaseNames(*drawing);
  }
};
// Points to the load in progress only while openDrawing's newDocument call runs, and is null
// otherwise.
PendingLoad*& pendingLoad() {
  static PendingLoad* p = nullptr;
  return p;
}

// A drawing being opened takes the database read from the file as soon as it is
// created; its header values once it is open and current.
const int g_fileHooks = detail::addDocumentHooks({
    [](int doc) {
      // Hands the loaded database to the new document and logs each repair. Once moved, the
      // drawing pointer is null, so PendingLoad's destructor releases nothing.
      PendingLoad* p = pendingLoad();
      if (!p || !p->active || !p->drawing) return;
      installDatabase(doc, std::move(p->drawing));
      for (const auto& r : p->loaded.repairs) logEvent(EventKind::Other, L"drawing file repaired: " + r);
    },
    [](int) {
      PendingLoad* p = pendingLoad();
      if (!p || !p->active) return;
      // Cleared first so that the header values are stored only once, for the one document being
      // opened.
      p->active = false;
      detail::VarValue v;
      if (p->loaded.hasUserI1) {
        v.type = RTSHORT;
        v.i = p->loaded.useri1;
        detail::storeVariable(L"USERI1", v);
      }
      if (p->loaded.hasView) {
        v.type = RT3DPOINT;
        std::copy(p->loaded.viewCtr, p->loaded.viewCtr + 3, v.pt);
        // Only x and y are read from the file, so z is set to 0.
        v.pt[2] = 0;
        detail::storeVariable(L"VIEWCTR", v);
        v.type = RTREAL;
        v.r = p->loaded.viewSize;
        detail::storeVariable(L"VIEWSIZE", v);
      }
      if (p->loaded.created > 0) {
        v.type = RTREAL;
        v.r = p->loaded.created;
        detail::storeVariable(L"TDUCREATE", v);
      }
    },
    nullptr,
    nullptr,
});

// Splits on either slash or backslash.
std::wstring fileName(const std::wstring& path) {
  const size_t k = path.find_last_of(L"/\\");
  return k == std::wstring::npos ? path : path.substr(k + 1);
}

} // namespace

namespace {

// Reads the whole file into a drawing of its own first, so that a malformed file
// opens nothing, then opens it as a new drawing.
int openDrawing(Lines& lines, const std::wstring& name, std::wstring* error) {
  // The load lives on the stack. If the file is refused, nothing is opened. If newDocument never
  // takes the drawing, the destructor releases its names.
  PendingLoad p;
  try {
    const std::vector<SectionSpan> sections = scanSections(lines);
    p.drawing = std::make_unique<Drawing>();
    fill(*p.drawing, lines, sections, p.loaded);
  } catch (const FileError& e) {
    if (error) *error = e.text;
    logEvent(EventKind::Fail, L"drawing file " + name + L" refused: " + e.text);
    return 0;
  }
  // Publishes the load only for the duration of newDocument, and clears it on every way out,
  // exceptions included.
  struct Waiting {
    explicit Waiting(PendingLoad& p) { pendingLoad() = &p; }
    ~Waiting() { pendingLoad() = nullptr; }
  } waiting(p);
  p.active = true;
  return detail::newDocument(name);
}

} // namespace

int openDrawingText(const std::string& text, const std::wstring& name, std::wstring* error) {
  Lines lines(text);
  return openDrawing(lines, name, error);
}

int openDrawingFile(const std::wstring& path, std::wstring* error) {
  // The file is opened in binary mode so that line ends reach the line reader as they are stored.
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) {
    if (error) *error = L"cannot open " + path;
    return 0;
  }
  try {
    Lines lines(in);
    return openDrawing(lines, fileName(path), error);
  } catch (const ReadError&) {
    if (error) *error = L"the file could not be read";
    logEvent(EventKind::Fail, L"drawing file " + fileName(path) + L" could not be read");
    return 0;
  }
}

bool drawingText(int drawing, std::string& text, std::wstring* error) {
  // A drawing number of 0 stands for the current document.
  const int doc = drawing ? drawing : detail::currentDocument();
  Drawing* d = drawingDatabase(doc);
  if (!d) {
    if (error) *error = L"no such drawing";
    return false;
  }
  text = writeDrawing(*d, doc);
  return true;
}

bool saveDrawingFile(int drawing, const std::wstring& path, std::wstring* error) {
  // The whole text first, then a file beside the old one that replaces it only
  // once written: whatever fails (memory too), the old file stays whole.
  std::string text;
  if (!drawingText(drawing, text, error)) return false;
  const std::filesystem::path target(path);
  // The new text is written beside the target and renamed over it only once it is complete.
  const std::filesystem::path temp(path + L".tmp");
  // Removes the partial file on every early return. `temp` is declared before this guard, so the
  // path the guard refers to outlives it.
  struct Temp {
    const std::filesystem::path& path;
    bool placed = false;
    ~Temp() {
      std::error_code ec;
      if (!placed) std::filesystem::remove(path, ec);
    }
  } written{temp};
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      if (error) *error = L"cannot write " + path;
      return false;
    }
    out << text;
    out.close();
    // Checked again after close() so that an error surfacing when the stream is flushed at close
    // is also reported.
    if (!out) {
      if (error) *error = L"cannot write " + path;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    if (error) *error = L"cannot replace " + path;
    return false;
  }
  // The renamed file must not be removed by the guard.
  written.placed = true;
  return true;
}

} // namespace simhost
