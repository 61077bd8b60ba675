"""Independent checks of simhost's drawing files with ezdxf.

  dxf_check.py audit FILE      reads FILE, audits it and prints a summary;
                               exit status 1 when the audit finds errors.
  dxf_check.py layers FILE     reads FILE, audits it and prints, per layer and
                               entity type of model space, the count of entities
                               and the application names of their xdata;
                               exit status 1 when the audit finds errors.
  dxf_check.py write FILE      writes a drawing for simhost to read.
"""
import sys

import ezdxf


def read_audited(path):
    """Reads the file and audits it, printing each error the audit finds."""
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors:
        print("ERROR", e.code, e.message)
    return doc, auditor


def audit(path):
    doc, auditor = read_audited(path)
    msp = doc.modelspace()
    types = [e.dxftype() for e in msp]
    print("types", " ".join(types))
    for e in msp:
        if e.dxftype() == "POINT" and e.has_xdata("SARVIK_PUNTEN"):
            print("xdata", [(t.code, t.value) for t in e.get_xdata("SARVIK_PUNTEN")])
        if e.dxftype() == "INSERT":
            print("attribs", e.dxf.name, [(a.dxf.tag, a.dxf.text) for a in e.attribs])
        if e.dxftype() == "LWPOLYLINE":
            print("lwpolyline", e.closed, [tuple(round(v, 6) for v in p) for p in e.get_points("xyb")])
        if e.dxftype() == "TEXT":
            print("text", e.dxf.text)
    print("blocks", " ".join(sorted(b.name for b in doc.blocks if not b.name.startswith("*"))))
    print("paperspace", " ".join(e.dxftype() for e in doc.layout("Layout1")) if "Layout1" in doc.layout_names() else "")
    return 1 if auditor.has_errors else 0


def layers(path):
    doc, auditor = read_audited(path)
    counts = {}
    for e in doc.modelspace():
        key = (e.dxf.layer, e.dxftype())
        count, apps = counts.get(key, (0, set()))
        if e.xdata is not None:
            apps |= set(e.xdata.data.keys())
        counts[key] = (count + 1, apps)
    for (layer, kind), (count, apps) in sorted(counts.items()):
        print(layer, kind, count, " ".join(sorted(apps)))
    return 1 if auditor.has_errors else 0


def write(path):
    doc = ezdxf.new("R2010")
    doc.appids.new("TIMBRIX_DTM")
    msp = doc.modelspace()
    face = msp.add_3dface([(0, 0, 1), (10, 0, 2), (10, 10, 3), (0, 10, 4)], dxfattribs={"layer": "TIN"})
    face.set_xdata("TIMBRIX_DTM", [(1000, "surface A"), (1070, 7), (1040, 2.5)])
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, 0), (10, 10, 0, 0, -1)], format="xyseb",
                       dxfattribs={"closed": True, "layer": "PL"})
    p2 = msp.add_polyline2d([(0, 0), (5, 5), (10, 0)], dxfattribs={"layer": "P2"})
    p2.vertices[0].dxf.bulge = 0.25
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    blk = doc.blocks.new("DW_POINT", base_point=(0, 0))
    blk.add_circle((0, 0), 0.5)
    blk.add_attdef("NAME", (1, 0), dxfattribs={"prompt": "name"})
    blk.add_attdef("NR", (1, -1), dxfattribs={"prompt": "number"})
    ins = msp.add_blockref("DW_POINT", (100, 200), dxfattribs={"layer": "DW"})
    ins.add_auto_attribs({"NAME": "P\u00e9ronne", "NR": "12"})
    msp.add_text("caf\u00e9", dxfattribs={"insert": (1, 2), "height": 1.5})
    doc.saveas(path)
    return 0


if __name__ == "__main__":
    sys.exit({"audit": audit, "layers": layers, "write": write}[sys.argv[1]](sys.argv[2]))
