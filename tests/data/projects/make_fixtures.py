#!/usr/bin/env python3
"""Writes the small project files the project-file tests read.

Run from this folder: python3 make_fixtures.py. The files are kept in the
repository; rerun only when a fixture has to change. Shape records carry the
keys a record must have; every scalar is text, as the program writes it.
"""
import base64
import io
import json
import struct
import zipfile
import zlib

BOM = b"\xef\xbb\xbf"


def shape(sid, kind, sp, ep, ct=(0, 0), w=0, h=0, path="", layer=0, **extra):
    rec = {
        "id": str(sid), "type": kind, "sp": list(sp), "ep": list(ep), "ct": list(ct),
        "w": str(w), "h": str(h), "color": "#FF00FF00", "dash": "Solid", "path": path,
        "rt": "0.0", "st": "", "inv": "0", "bz1": [0, 0], "bz2": [0, 0], "thk": "1.5",
        "la": "0.0", "lb": "0.0", "iv": "0", "ih": "0", "sta": "0.0", "swa": "0.0",
        "layer": str(layer),
    }
    rec.update(extra)
    return rec


def line(sid, a, b, layer=0, **extra):
    return shape(sid, "LINE", a, b, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2),
                 path="M%s,%s L%s,%s" % (a[0], a[1], b[0], b[1]), layer=layer, **extra)


def hole(sid, c, prev=-1, nxt=-1, pr=None, **extra):
    rec = shape(sid, "S_HOLE", c, c, c, 1, 2,
                path="M%s,%s L%s,%s L%s,%s Z" % (c[0] - 0.5, c[1], c[0], c[1] - 1, c[0] + 0.5, c[1]),
                PrevStId=str(prev), NextStId=str(nxt), StcIn=list(c), StcOut=list(c), **extra)
    if pr is not None:
        rec["pr"] = pr
    return rec


def project(shapes, layers=None, printareas=None, backdrops=None, memo=None):
    doc = {}
    doc["meta"] = {"file_type": "Korvel", "version": "3.7.9"}
    if memo is not None:
        doc["meta"]["memo"] = memo
    if layers is not None:
        doc["layers"] = layers
    doc["shapes"] = shapes
    if backdrops is not None:
        doc["backdrops"] = backdrops
    if printareas is not None:
        doc["printareas"] = printareas
    return doc


def write(name, doc, bom=True, crlf=False):
    text = json.dumps(doc, indent=1, ensure_ascii=False)
    if crlf:
        text = text.replace("\n", "\r\n")
    with open(name, "wb") as f:
        f.write((BOM if bom else b"") + text.encode("utf-8") + (b"\r\n" if crlf else b"\n"))


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def zipbmp(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    text = base64.b64encode(buf.getvalue()).decode("ascii")
    return "\r\n".join(text[i:i + 76] for i in range(0, len(text), 76))


def backdrop(fullpath, packed, topleft=(10, 20), angle="0.0", rotc=(6, 4), dpi="300.0", w="12.0", h="8.0"):
    rec = {"fullpath": fullpath, "topleft": list(topleft), "angle": angle}
    if rotc is not None:
        rec["rotc"] = list(rotc)
    rec.update({"dpi": dpi, "w": w, "h": h})
    if packed is not None:
        rec["zipbmp"] = packed
    return rec


D4 = {"bt": "D", "p": "4.0"}

# A project of every kind of content the round trip must keep.
write("roundtrip.kvc", project(
    memo="Wallet \u00e9 / \u8d8a\u524d \U0001F600\nsecond line",
    layers=[
        {"id": 2, "chk": "-1", "nam": "Outline", "indp": "0"},
        {"id": 0, "chk": "0", "nam": "Stitches \u00fc", "indp": "-1"},
        {"id": 5, "chk": "-1", "nam": "Hidden/Guides"},
    ],
    shapes=[
        line(4, (0, 0), (100, 0), layer=2),
        line(9, (100, 0), (100, 50), layer=2),
        shape(3, "BEZIER", (100, 50), (0, 50), layer=2, path="M100,50 C70,80 30,80 0,50",
              bz1=[70, 80], bz2=[30, 80]),
        shape(7, "ELLIPSE", (40, 25), (40, 25), (50, 25), 20, 20, layer=5, path="M40,25 L60,25"),
        hole(11, (10, 5), nxt=12, pr=D4, layer="0"),
        hole(12, (14, 5), prev=11, pr=D4, layer="0"),
    ],
    backdrops=[backdrop("/home/user/pictures/wallet scan.png", zipbmp([("trace_image.bmp", png(3, 2, (200, 30, 10)))]))],
    printareas=[
        {"offset": [0, 0], "target": True, "scalepos": 0},
        {"offset": [190.5, -12.25], "target": False, "scalepos": 3},
    ]))

# Ids: 5 twice and -1 get new ids after the highest (7), in the order met.
write("duplicate_ids.kvc", project([
    line(5, (0, 0), (10, 0)),
    line(5, (0, 10), (10, 10)),
    line(-1, (0, 20), (10, 20)),
    line(7, (0, 30), (10, 30)),
]))

# A line whose ends agree after rounding to 0.01 is left out; a short one stays.
write("zero_length_line.kvc", project([
    line(1, (5, 5), (5.004, 5.003)),
    line(2, (5, 6), (5.02, 6)),
    line(3, (0, 0), (10, 0)),
]))

# A stitching hole far off the drawing comes back as a square at the origin.
write("far_off_hole.kvc", project([
    hole(1, (2000000, 5), pr=D4),
    hole(2, (20, 5), pr=D4),
]))

# Irons the toolbox lacks, or has in another pitch.
write("unknown_irons.kvc", project([
    hole(1, (0, 0), pr={"bt": "X", "p": "3.38"}),
    hole(2, (4, 0), pr={"bt": "D", "p": "3.380000114440918"}),
    hole(3, (8, 0), pr={"bt": "D", "p": "3.1"}),
    hole(4, (12, 0), pr={"bt": "d", "p": "4.0"}),
    hole(5, (16, 0)),
]))

# Two identical lines on layer 0, one more on layer 1 (kept), a reversed copy.
write("duplicates.kvc", project([
    line(1, (0, 0), (10, 0)),
    line(2, (0, 0), (10, 0)),
    line(3, (0, 0), (10, 0), layer=1),
    line(4, (10, 0), (0, 0)),
    line(5, (0, 5), (10, 5)),
], layers=[{"id": 0, "chk": "-1", "nam": "A"}, {"id": 1, "chk": "-1", "nam": "B"}]))

# Links to holes that are not in the file, and a predecessor without a successor.
write("stitch_links.kvc", project([
    hole(1, (0, 0), prev=99, nxt=2, pr=D4),
    hole(2, (4, 0), prev=1, nxt=77, pr=D4),
    hole(3, (8, 0), prev=2, nxt=-1, pr=D4),
    hole(4, (12, 0), prev=3, nxt=-1, pr=D4),
]))

# An oval on layer 2 before holes whose ids lie above the counter; a circle
# within 0.01 stays an ellipse; a turned oval.
write("ellipse.kvc", project([
    shape(3, "ELLIPSE", (40, 50), (40, 50), (50, 50), 20, 10, layer=2, path="M40,50 L60,50",
          plidx="4", color="#FFFF0000", dash="Dash", thk="0.75", gid="21", rt="90.0"),
    shape(4, "ELLIPSE", (0, 0), (0, 0), (5, 0), 10, 10.005, path="M0,0 L10,0"),
    hole(10, (0, 20), nxt=11, pr=D4),
    hole(11, (4, 20), prev=10, pr=D4),
], layers=[{"id": 0, "chk": "-1", "nam": "Base"}, {"id": 2, "chk": "-1", "nam": "Pieces"}]))

with open("top_level_array.kvc", "wb") as f:
    f.write(BOM + b'[{"meta":{"file_type":"Korvel"}},{"shapes":[]}]\n')

# No layers, no print areas, no meta; a shape on layer 3; CR LF line ends and
# no byte-order mark.
write("minimal.kvc", {"shapes": [line(1, (0, 0), (10, 0), layer=3)]}, bom=False, crlf=True)

# The second shape lacks its start point: the load stops there.
broken = line(2, (0, 0), (10, 0))
del broken["sp"]
write("missing_key.kvc", project([line(5, (0, 0), (10, 0)), line(5, (0, 1), (10, 1)), broken, line(3, (0, 2), (10, 2))]))

# Backdrops: a good one, a record without "fullpath" (ignored), one whose
# picture is not Base64 (skipped), one with two entries (kept, no picture), a
# missing picture file (message), one without "rotc".
good = zipbmp([("trace_image.bmp", png(4, 4, (0, 0, 255)))])
write("backdrops.kvc", project([line(1, (0, 0), (10, 0))], backdrops=[
    backdrop("C:\\scans\\first.png", good),
    {"topleft": [0, 0], "angle": "0.0", "dpi": "300.0", "w": "1.0", "h": "1.0", "zipbmp": good},
    backdrop("broken.png", "not base64 at all!"),
    backdrop("two.png", zipbmp([("a.png", png(1, 1, (0, 0, 0))), ("b.png", png(1, 1, (0, 0, 0)))])),
    backdrop("/nowhere/missing_picture.png", None),
    backdrop("pivot.png", good, rotc=None, w="30.0", h="10.0"),
]))
