// Host commands run from lists (acedCmd, acedCmdS) and arguments (acedCommand,
// acedCommandS): _ERASE, _INSERT, _ZOOM and REDRAW; other names go to the
// drawing's "c:" functions. A command either completes or changes nothing.
#include <cmath>
#include <cstdarg>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "db/db.h"
#include "db/numbers.h"
#include "db/plan.h"
#include "documents.h"
#include "simhost/commands.h"
#include "simhost/dxf.h"
#include "variables.h"

namespace simhost {
namespace {

// Used by INSERT to turn its rotation from degrees into the radians stored in group 50.
constexpr double kPi = 3.14159265358979323846;

// Folders are searched in the order addSupportFolder added them, and the first folder that has the
// file wins.
std::vector<std::wstring>& supportFolders() {
  static std::vector<std::wstring> f;
  return f;
}

// A name or option without its "_" and "." prefixes, in upper case.
std::wstring bare(const std::wstring& s) {
  // For example "_.erase" skips two characters and gives "ERASE".
  size_t k = 0;
  while (k < s.size() && (s[k] == L'_' || s[k] == L'.')) ++k;
  return db::upper(s.substr(k));
}

// For example a list of "_ZOOM" and "_E" gives "\"_ZOOM\" \"_E\""; points always show three
// coordinates, an RTPOINT's third included.
std::wstring describe(const resbuf* rb) {
  std::wstring out;
  for (; rb; rb = rb->rbnext) {
    if (!out.empty()) out += L" ";
    switch (rb->restype) {
    case RTSTR: out += L"\"" + std::wstring(rb->resval.rstring ? rb->resval.rstring : L"") + L"\""; break;
    case RTREAL: out += L"real " + shortestReal(rb->resval.rreal); break;
    case RTSHORT: out += L"short " + std::to_wstring(rb->resval.rint); break;
    case RTLONG: out += L"long " + std::to_wstring(rb->resval.rlong); break;
    case RTPOINT:
    case RT3DPOINT:
      out += (rb->restype == RTPOINT ? L"point (" : L"3dpoint (") + shortestReal(rb->resval.rpoint[0]) + L" " +
             shortestReal(rb->resval.rpoint[1]) + L" " + shortestReal(rb->resval.rpoint[2]) + L")";
      break;
    case RTENAME: out += L"entity"; break;
    case RTPICKS: out += L"selection set"; break;
    default: out += L"type " + std::to_wstring(rb->restype); break;
    }
  }
  return out;
}

// at starts at 1 because items[0] is the command name, which run checks; take gives null past the
// end, and asReal, asPoint and the INSERT name check refuse a null.
struct Input {
  std::vector<const resbuf*> items;
  size_t at = 1;
  bool more() const { return at < items.size(); }
  const resbuf* take() { return more() ? items[at++] : nullptr; }
};

// A non-finite real is refused, while shorts and longs are always accepted; a string is accepted
// only when parseReal reads it.
bool asReal(const resbuf* rb, double& v) {
  if (!rb) return false;
  switch (rb->restype) {
  case RTREAL: v = rb->resval.rreal; return std::isfinite(v);
  case RTSHORT: v = rb->resval.rint; return true;
  case RTLONG: v = rb->resval.rlong; return true;
  case RTSTR: return rb->resval.rstring && parseReal(rb->resval.rstring, v);
  default: return false;
  }
}

// p must hold three doubles. An RTPOINT's z is forced to 0, and a string must have two or three
// comma-separated parts: "1,2" gives (1,2,0), while "1,2,3,4" is refused.
bool asPoint(const resbuf* rb, double* p) {
  if (!rb) return false;
  if (rb->restype == RTPOINT || rb->restype == RT3DPOINT) {
    for (int k = 0; k < 3; ++k) p[k] = rb->resval.rpoint[k];
    if (rb->restype == RTPOINT) p[2] = 0;
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
  }
  if (rb->restype != RTSTR || !rb->resval.rstring) return false;
  const std::wstring s = rb->resval.rstring;
  std::vector<std::wstring> parts(1);
  for (wchar_t c : s) {
    if (c == L',') parts.emplace_back();
    else parts.back() += c;
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  p[2] = 0;
  for (size_t k = 0; k < parts.size(); ++k)
    if (!parseReal(parts[k], p[k])) return false;
  return true;
}

// Both an empty string and an RTNONE item count as Enter, which ends an ERASE selection.
bool isEnter(const resbuf* rb) {
  return rb && ((rb->restype == RTSTR && rb->resval.rstring && !rb->resval.rstring[0]) || rb->restype == RTNONE);
}

// The command's line in the event log ("variant: inputs -> done"), made before
// the command changes anything: once ready() has run, writing the line after
// the change cannot fail.
class CommandLine {
public:
  // The described list is the caller's whole list, so even a refused command logs every item it
  // was given.
  CommandLine(const wchar_t* variant, const resbuf* list) : text_(std::wstring(variant) + L": " + describe(list)) {}
  // The line of a command that is about to be done; `more` other events of
  // `characters` characters in all follow the change as well.
  void ready(size_t more = 0, size_t characters = 0) {
    text_ += L" -> done";
    detail::reserveEvents(1 + more, text_.size() + characters);
    done_ = true;
  }
  // Writes the line of a command that answered `rc`.
  void write(int rc, const std::wstring& why) {
    // A refused line gives the reason and ignores whether ready() ran; done_ keeps " -> done" from
    // being added twice.
    if (rc != RTNORM) return logEvent(EventKind::Command, text_ + L" -> refused (" + why + L")");
    if (!done_) text_ += L" -> done";
    logEvent(EventKind::Command, text_);
  }

private:
  std::wstring text_;
  bool done_ = false;
};

// ---- _ERASE <set or entity>... "" -------------------------------------------------------
int eraseCommand(Input& in, CommandLine& line, std::wstring& why) {
  std::vector<db::Entity*> targets;
  bool ended = false;
  while (in.more()) {
    const resbuf* rb = in.take();
    if (isEnter(rb)) {
      ended = true;
      break;
    }
    if (rb->restype == RTPICKS) {
      int32_t n = 0;
      if (acedSSLength(rb->resval.rlname, &n) != RTNORM) {
        why = L"unknown selection set";
        return RTERROR;
      }
      for (int32_t i = 0; i < n; ++i) {
        ads_name e;
        // Members of a set that cannot be named or looked up are skipped quietly, while a bare
        // entity name that does not resolve refuses the command.
        if (acedSSName(rb->resval.rlname, i, e) != RTNORM) continue;
        if (db::Entity* x = db::lookup(e)) targets.push_back(x);
      }
    } else if (rb->restype == RTENAME) {
      db::Entity* x = db::lookup(rb->resval.rlname);
      // Sub-entities (with an owner) and entities of block definitions cannot be erased on their
      // own.
      if (!x || x->owner || x->blockOwner) {
        why = L"not an entity of this drawing";
        return RTERROR;
      }
      targets.push_back(x);
    } else {
      why = L"a selection was expected";
      return RTERROR;
    }
  }
  // The selection must end with Enter: "_ERASE" followed by an entity and "" runs, while the same
  // list without "" is refused.
  if (!ended) {
    why = L"selection not ended with \"\"";
    return RTERROR;
  }
  if (in.more()) {
    why = L"input left over";
    return RTERROR;
  }
  line.ready();
  // Nothing below fails: every entity goes, or (above) none.
  for (db::Entity* e : targets) {
    // An entity named twice, or already erased, is skipped, so it is neither erased nor touched
    // twice.
    if (e->erased) continue;
    e->erased = true;
    for (auto& s : e->subs) s->erased = true;
    db::spatialTouched(*e);
  }
  // Called once after the loop, even when every target was skipped.
  db::erased();
  return RTNORM;
}

// ---- _INSERT name point xscale yscale rotation values... -----------------------------------
std::unique_ptr<db::Entity> clone(Drawing& d, const db::Entity& src, db::Entity* owner) {
  auto e = std::make_unique<db::Entity>();
  e->dwg = &d;
  e->owner = owner;
  e->type = src.type;
  e->layer = src.layer;
  e->color = src.color;
  e->linetype = src.linetype;
  e->raw = src.raw;
  e->data = src.data;
  e->xdata = src.xdata;
  for (const auto& x : e->xdata) db::ensureAppId(d, x.app);
  for (const auto& s : src.subs) e->subs.push_back(clone(d, *s, e.get()));
  return e;
}

// Looks for NAME.dxf in the support folders; its model space becomes the block.
db::Block* blockFromSupport(Drawing& d, const std::wstring& name, std::wstring& why) {
  for (const std::wstring& folder : supportFolders()) {
    // File names compare without case, as on Windows.
    std::filesystem::path file;
    std::error_code ec;
    // A folder that cannot be read ends its own search through ec, without an error, and the next
    // folder is tried; with no file anywhere, null comes back with why left empty.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (db::sameName(it->path().filename().wstring(), name + L".dxf") && it->is_regular_file(ec)) {
        file = it->path();
        break;
      }
    if (file.empty()) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Read it as a drawing of its own, then copy its entities.
    const int current = detail::currentDocument();
    std::wstring error;
    const int doc = openDrawingText(text.str(), file.filename().wstring(), &error);
    if (!doc) {
      why = L"support file " + file.wstring() + L": " + error;
      detail::setCurrentDocument(current);
      return nullptr;
    }
    // The support drawing goes again whatever happens.
    struct Support {
      int doc, current;
      ~Support() {
        try {
          detail::closeDocument(doc);
        } catch (...) {
          // Closed all the same (closeDocument); the first exception is the one reported.
        }
        detail::setCurrentDocument(current);
      }
    } support{doc, current};
    Drawing* src = drawingDatabase(doc);
    auto b = std::make_unique<db::Block>();
    // Filled directly: a block definition still being made through lists stays
    // as it is. Should that fail, nothing of the block is left.
    struct Names {
      db::Block& b;
      // The count at construction lets the destructor act only when an exception is unwinding
      // through it, not on a normal return.
      int exceptions = std::uncaught_exceptions();
      ~Names() {
        if (std::uncaught_exceptions() > exceptions)
          for (auto& e : b.entities) db::unregisterEntity(e.get());
      }
    } names{*b};
    b->name = name;
    // Each definition takes three fresh handles: the block, its record and its end.
    b->handle = d.nextHandle();
    b->recordHandle = d.nextHandle();
    b->endHandle = d.nextHandle();
    // Erased entities and paper-space entities of the support drawing are not copied.
    for (const auto& e : src->entities)
      if (!e->erased && !e->paper) db::commitTo(d, b.get(), clone(d, *e, nullptr));
    d.blocks.prepareOne(); // the block cannot be lost on its way in
    d.blocks.push_back(std::move(b));
    logEvent(EventKind::Other, L"block " + name + L" read from " + file.wstring());
    return d.blocks.back().get();
  }
  return nullptr;
}

int insertCommand(Input& in, CommandLine& line, std::wstring& why) {
  Drawing* d = db::cur();
  // The order is name, point, x scale, y scale, rotation, then one value per ATTDEF of the block
  // in definition order.
  const resbuf* nameItem = in.take();
  if (!nameItem || nameItem->restype != RTSTR || !nameItem->resval.rstring || !nameItem->resval.rstring[0]) {
    why = L"block name expected";
    return RTERROR;
  }
  const std::wstring name = nameItem->resval.rstring;
  double at[3], sx, sy, rot;
  if (!asPoint(in.take(), at)) {
    why = L"insertion point expected";
    return RTERROR;
  }
  if (!asReal(in.take(), sx) || !asReal(in.take(), sy) || !asReal(in.take(), rot)) {
    why = L"scale and rotation expected";
    return RTERROR;
  }
  std::vector<const resbuf*> values;
  while (in.more()) values.push_back(in.take());
  // A block read from a support file for this insert goes again should the insert fail.
  const db::TableMark mark(*d);
  db::Block* b = db::findBlock(*d, name);
  // A layout block cannot be inserted, so it is treated as not found and the support folders are
  // tried instead.
  if (b && b->layout()) b = nullptr;
  // Only a valid symbol name is turned into a file name to search for.
  if (!b && db::validSymbolName(name)) b = blockFromSupport(*d, name, why);
  if (!b) {
    if (why.empty()) why = L"block " + name + L" not found";
    return RTERROR;
  }
  std::vector<const db::Entity*> defs;
  for (const auto& e : b->entities)
    if (e->type == L"ATTDEF") defs.push_back(e.get());
  // The counts must match exactly; extra or missing values refuse the insert before anything is
  // made.
  if (values.size() != defs.size()) {
    why = L"the block has " + std::to_wstring(defs.size()) + L" attributes, " + std::to_wstring(values.size()) +
          L" values given";
    return RTERROR;
  }
  detail::VarValue luprec;
  // Real values are written with LUPREC decimals, or 4 when the variable cannot be read.
  const int prec = detail::loadVariable(L"LUPREC", luprec) ? luprec.i : 4;
  std::vector<std::wstring> texts;
  for (const resbuf* v : values) {
    std::wstring t;
    switch (v->restype) {
    case RTSTR: t = v->resval.rstring ? v->resval.rstring : L""; break;
    case RTREAL:
      if (!fixedReal(v->resval.rreal, prec, t)) {
        why = L"attribute value not a finite number";
        return RTERROR;
      }
      break;
    case RTSHORT: t = std::to_wstring(v->resval.rint); break;
    case RTLONG: t = std::to_wstring(v->resval.rlong); break;
    default: why = L"attribute value of type " + std::to_wstring(v->restype); return RTERROR;
    }
    texts.push_back(t);
  }
  // Rotation comes in degrees and is stored in radians, e.g. 90 gives about 1.5708.
  const double a = rot * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  auto ins = std::make_unique<db::Entity>();
  ins->dwg = d;
  ins->type = L"INSERT";
  ins->layer = d->clayer;
  db::Items data = {db::Item::str(100, L"AcDbBlockReference")};
  // Group 66 (attributes follow) is set only when there are attributes, which matches the SEQEND
  // added below.
  if (!defs.empty()) data.push_back(db::Item::num(66, 1));
  data.push_back(db::Item::str(2, b->name));
  data.push_back(db::Item::point(10, at));
  data.push_back(db::Item::real(41, sx));
  data.push_back(db::Item::real(42, sy));
  // Group 43, the z scale, takes the x scale.
  data.push_back(db::Item::real(43, sx));
  data.push_back(db::Item::real(50, a));
  ins->data = data;
  for (size_t k = 0; k < defs.size(); ++k) {
    const db::Item* pos = nullptr;
    const db::Item* height = nullptr;
    const db::Item* tag = nullptr;
    const db::Items def = defs[k]->data.items();
    for (const db::Item& it : def) {
      if (it.code == 10 && !pos) pos = &it;
      if (it.code == 40 && !height) height = &it;
      if (it.code == 2 && !tag) tag = &it;
    }
    // Each attribute keeps its offset from the block base, scaled by sx and sy, rotated, and moved
    // to the insertion point; z is only moved. With base (0,0,0), definition at (1,0,0), insert at
    // (10,10,0), sx 2 and rotation 90, the result is about (10,12,0).
    const double lx = (pos ? pos->p[0] : 0) - b->base[0], ly = (pos ? pos->p[1] : 0) - b->base[1];
    const double lz = (pos ? pos->p[2] : 0) - b->base[2];
    const double p[3] = {at[0] + c * sx * lx - s * sy * ly, at[1] + s * sx * lx + c * sy * ly, at[2] + lz};
    auto att = std::make_unique<db::Entity>();
    att->dwg = d;
    att->owner = ins.get();
    att->type = L"ATTRIB";
    att->layer = d->clayer;
    // The height is scaled by sy, or is 2.5 when the definition has none; a missing tag becomes
    // "TAG".
    att->data = {db::Item::str(100, L"AcDbText"),
                 db::Item::point(10, p),
                 db::Item::real(40, height ? height->real() * sy : 2.5),
                 db::Item::str(1, texts[k]),
                 db::Item::str(100, L"AcDbAttribute"),
                 db::Item::str(2, tag ? tag->s : L"TAG"),
                 db::Item::num(70, 0)};
    ins->subs.push_back(std::move(att));
  }
  if (!defs.empty()) {
    auto seq = std::make_unique<db::Entity>();
    seq->dwg = d;
    seq->owner = ins.get();
    seq->type = L"SEQEND";
    seq->layer = d->clayer;
    ins->subs.push_back(std::move(seq));
  }
  // The insert goes to the drawing, never into a block definition being made
  // through lists; whole or not at all.
  line.ready();
  // Committed with a null block, so the insert goes to the drawing itself.
  db::commitTo(*d, nullptr, std::move(ins));
  return RTNORM;
}

// ---- _ZOOM _W p1 p2 | _ZOOM _E ---------------------------------------------------------------
bool screen(double& pw, double& ph) {
  detail::VarValue v;
  pw = 800;
  ph = 600;
  if (detail::loadVariable(L"SCREENSIZE", v) && v.pt[0] > 0 && v.pt[1] > 0) {
    pw = v.pt[0];
    ph = v.pt[1];
  }
  return true;
}

// Sets the view and logs it, the command's line ready first: both or neither.
void setView(double cx, double cy, double height, CommandLine& line) {
  detail::VarValue centre;
  centre.type = RT3DPOINT;
  centre.pt[0] = cx;
  centre.pt[1] = cy;
  centre.pt[2] = 0;
  detail::VarValue size;
  size.type = RTREAL;
  size.r = height;
  double pw, ph;
  screen(pw, ph);
  const std::wstring view = L"(" + shortestReal(cx) + L" " + shortestReal(cy) + L" 0.0) " + shortestReal(height) +
                            L" " + shortestReal(height * pw / ph);
  line.ready(1, view.size());
  detail::storeVariables({{L"VIEWCTR", centre}, {L"VIEWSIZE", size}});
  logEvent(EventKind::View, view);
}

// The height is chosen so that both sides fit: a window 100 wide and 10 high on 800 by 600 gives
// max(10, 100*600/800) = 75. Only a window that is a single point is refused; a flat line still
// fits.
bool fitWindow(double x1, double y1, double x2, double y2, CommandLine& line) {
  const double w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
  if (w == 0 && h == 0) return false;
  double pw, ph;
  screen(pw, ph);
  setView((x1 + x2) / 2, (y1 + y2) / 2, std::max(h, w * ph / pw), line);
  return true;
}

int zoomCommand(Input& in, CommandLine& line, std::wstring& why) {
  const resbuf* opt = in.take();
  if (!opt || opt->restype != RTSTR || !opt->resval.rstring) {
    why = L"zoom option expected";
    return RTERROR;
  }
  const std::wstring o = bare(opt->resval.rstring);
  if (o == L"W" || o == L"WINDOW") {
    double a[3], b[3];
    if (!asPoint(in.take(), a) || !asPoint(in.take(), b)) {
      why = L"two corners expected";
      return RTERROR;
    }
    if (in.more()) {
      why = L"input left over";
      return RTERROR;
    }
    if (!fitWindow(a[0], a[1], b[0], b[1], line)) {
      why = L"degenerate window";
      return RTERROR;
    }
    return RTNORM;
  }
  if (o == L"E" || o == L"EXTENTS") {
    if (in.more()) {
      why = L"input left over";
      return RTERROR;
    }
    std::vector<db::P2> pts;
    for (const auto& e : db::cur()->entities)
      if (!e->erased && !e->paper && !e->raw) db::extentPoints(*e, pts);
    // An empty drawing succeeds without changing the view; write() then adds " -> done" itself.
    if (pts.empty()) return RTNORM;
    double lo[2] = {pts[0].x, pts[0].y}, hi[2] = {pts[0].x, pts[0].y};
    for (const auto& p : pts) {
      lo[0] = std::min(lo[0], p.x);
      lo[1] = std::min(lo[1], p.y);
      hi[0] = std::max(hi[0], p.x);
      hi[1] = std::max(hi[1], p.y);
    }
    // When all points coincide, the view is centred on that point and keeps the current VIEWSIZE,
    // or 100 when it cannot be read.
    if (!fitWindow(lo[0], lo[1], hi[0], hi[1], line)) {
      detail::VarValue v;
      const double size = detail::loadVariable(L"VIEWSIZE", v) ? v.r : 100.0;
      setView(lo[0], lo[1], size, line);
    }
    return RTNORM;
  }
  why = L"zoom option " + o + L" not supported";
  return RTERROR;
}

int run(const wchar_t* variant, const resbuf* list) {
  std::wstring why;
  int rc = RTERROR;
  Input in;
  size_t count = 0;
  // At most 99,999 items are read; the count also stops the loop on a chain that loops back on
  // itself.
  for (const resbuf* rb = list; rb && ++count < 100000; rb = rb->rbnext) {
    static const short accepted[] = {RTSTR, RTREAL, RTSHORT, RTLONG, RTPOINT, RT3DPOINT, RTENAME, RTPICKS, RTNONE};
    bool ok = false;
    for (short t : accepted) ok = ok || rb->restype == t;
    // One bad item refuses the whole command; items are cleared and why is already set, so "no
    // command" is not used.
    if (!ok || (rb->restype == RTSTR && !rb->resval.rstring)) {
      why = L"item of type " + std::to_wstring(rb->restype) + L" not accepted";
      in.items.clear();
      break;
    }
    in.items.push_back(rb);
  }
  CommandLine line(variant, list);
  std::wstring name;
  if (in.items.empty()) {
    if (why.empty()) why = L"no command";
  } else if (in.items[0]->restype != RTSTR) {
    why = L"command name expected";
  } else if (!db::cur()) {
    why = L"no drawing";
  } else {
    name = bare(in.items[0]->resval.rstring);
    if (name == L"ERASE") rc = eraseCommand(in, line, why);
    else if (name == L"INSERT") rc = insertCommand(in, line, why);
    else if (name == L"ZOOM") rc = zoomCommand(in, line, why);
    else if (name == L"REDRAW") rc = acedRedraw(nullptr, 1);
    else if (in.items.size() == 1 && runCommand(in.items[0]->resval.rstring)) rc = RTNORM;
    else why = L"unknown command " + name;
  }
  // Every path writes exactly one line, done or refused.
  line.write(rc, why);
  return rc;
}

// A command's (type, value) arguments read into a chain, or why they could not be.
struct Arguments {
  resbuf* list = nullptr;
  std::exception_ptr failure;
};

// Reads (type, value) pairs up to RTNONE (or 0) into a chain. Throws nothing,
// so that the caller's va_end always runs: a failure is handed back.
Arguments readArguments(int first, va_list ap) noexcept {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  try {
    // Reading stops at RTNONE or 0, so either one ends the arguments.
    for (int t = first; t != RTNONE && t != 0; t = va_arg(ap, int)) {
      resbuf* rb = nullptr;
      switch (t) {
      case RTSTR: {
        const ACHAR* s = va_arg(ap, const ACHAR*);
        rb = detail::newStringItem(t, s ? s : L"");
        break;
      }
      case RTREAL:
        rb = detail::newItem(t);
        rb->resval.rreal = va_arg(ap, double);
        break;
      case RTSHORT:
        rb = detail::newItem(t);
        // Shorts come through the varargs promoted to int and are narrowed back; RTLONG is read as
        // an int.
        rb->resval.rint = static_cast<short>(va_arg(ap, int));
        break;
      case RTLONG:
        rb = detail::newItem(t);
        rb->resval.rlong = static_cast<int32_t>(va_arg(ap, int));
        break;
      case RTPOINT:
      case RT3DPOINT: {
        rb = detail::newItem(t);
        const double* p = va_arg(ap, const double*);
        // For RTPOINT the third coordinate is always 0, whatever the caller's array holds.
        for (int k = 0; k < 3 && p; ++k) rb->resval.rpoint[k] = (t == RTPOINT && k == 2) ? 0 : p[k];
        break;
      }
      case RTENAME:
      case RTPICKS: {
        rb = detail::newItem(t);
        const int64_t* n = va_arg(ap, const int64_t*);
        if (n) {
          rb->resval.rlname[0] = n[0];
          rb->resval.rlname[1] = n[1];
        }
        break;
      }
      default:
        // Unknown type: its value cannot be read safely; the command is refused.
        *tail = detail::newItem(-1);
        return {head, nullptr};
      }
      *tail = rb;
      tail = &rb->rbnext;
    }
  } catch (...) {
    // Whatever was built before the throw is released here, so the caller gets either a whole
    // chain or none.
    acutRelRb(head);
    return {nullptr, std::current_exception()};
  }
  return {head, nullptr};
}

// Runs a command from its read arguments, which go in any case.
int runArguments(const wchar_t* variant, const Arguments& args) {
  // OwnedChain takes the list before the rethrow, so the chain is released whether the command
  // runs, fails or throws.
  const detail::OwnedChain list(args.list);
  if (args.failure) std::rethrow_exception(args.failure);
  return run(variant, list.get());
}

} // namespace

void addSupportFolder(const std::wstring& folder) { supportFolders().push_back(folder); }
void clearSupportFolders() { supportFolders().clear(); }

} // namespace simhost

int acedCmd(const resbuf* rbp) { return simhost::run(L"acedCmd", rbp); }

// Works like acedCmd except for its log label; the other two arguments are ignored.
int acedCmdS(const resbuf* rb, bool, void*) { return simhost::run(L"acedCmdS", rb); }

int acedCommand(int rtype, ...) {
  va_list ap;
  va_start(ap, rtype);
  const simhost::Arguments args = simhost::readArguments(rtype, ap);
  // va_end runs before the command, so it happens even when the command throws.
  va_end(ap);
  return simhost::runArguments(L"acedCommand", args);
}

int acedCommandS(int rtype, ...) {
  va_list ap;
  va_start(ap, rtype);
  const simhost::Arguments args = simhost::readArguments(rtype, ap);
  va_end(ap);
  return simhost::runArguments(L"acedCommandS", args);
}
