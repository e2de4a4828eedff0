#!/usr/bin/env python3
"""Writes the report sheet layouts (*.fed) of the print engine.

The sheets share one frame: a title, a date heading, the page number and
four seal boxes above a grid of fifteen item columns. The grid has a band
row for the major-item names (its separators and names are drawn by the
report printers at the band metrics below), three heading rows (middle
item, minor item, unit), the value rows of the report kind and four totals
rows. Every coordinate is computed here, in 0.01 mm, so the printers'
fixed band metrics and the fields always agree.

    generate_layouts.py [--check] [FOLDER]

writes the files into FOLDER (default: this script's folder); with
--check it writes nothing and exits 1 when a file differs from what it
would write.
"""

import os
import sys

# Per paper size. x0/pitch place the item columns (the band's separators
# are measured from x0), band_* and value_size are the printers' band
# metrics; the rest is this frame's own choice.
PAPERS = {
    "A3": dict(
        width=42000, height=29700, left=700, x0=2195, pitch=2500,
        band_top=3710, band_bottom=4300, value_size=425,
        heading_rows=(650, 650, 550), heading_sizes=(360, 360, 330), heading_pad=60,
        grid_bottom=28900, max_row=1300, cell_inset=120,
        title=(900, 1900, 700), date=(2710, 3360, 450), page=(900, 1400, 400),
        seal=(800, 2000, 450, 300),  # top, width, caption height, caption size
        frame_width=30, rule_width=20, thin_width=6,
    ),
    "A4": dict(
        width=29700, height=21000, left=700, x0=2195, pitch=1700,
        band_top=3100, band_bottom=3590, value_size=280,
        heading_rows=(450, 450, 390), heading_sizes=(250, 250, 230), heading_pad=40,
        grid_bottom=20300, max_row=900, cell_inset=80,
        title=(650, 1400, 500), date=(2320, 2820, 330), page=(650, 1050, 300),
        seal=(1100, 1500, 300, 210),
        frame_width=20, rule_width=14, thin_width=5,
    ),
}

# Report kinds: value rows and the caption over the row labels.
KINDS = {
    "DFmt": (24, "時刻"),   # daily; also the 30-minute and 5-minute sheets
    "MFmt": (31, "日"),     # monthly
    "YFmt": (12, "月"),     # yearly
    "WFmt": (7, "日付"),    # weekly
}

COLUMNS = 15
TOTALS = (("TOTAL_", "合計"), ("AVE_", "平均"), ("MAX_", "最大"), ("MIN_", "最小"))
HEADING_SHADE = "EEEEEE"
TOTALS_SHADE = "F6F6F6"


def rect(l, t, r, b):
    return f"rect={l},{t},{r},{b}"


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def layout(kind, paper):
    p = PAPERS[paper]
    rows, label_caption = KINDS[kind]
    left, x0, pitch = p["left"], p["x0"], p["pitch"]
    right = x0 + COLUMNS * pitch
    out = [
        f"# {kind}_{paper}.fed: written by layouts/generate_layouts.py; edit that, not this.",
        "velmori-layout 1",
        f"paper {paper} landscape",
    ]

    def text_style(size, align, pad=0):
        s = f"font=gothic size={size} align={align}"
        return s + (f" pad={pad}" if pad else "")

    def field(name, l, t, r, b, size, align, pad=0):
        out.append(f"field {name} {rect(l, t, r, b)} {text_style(size, align, pad)}")

    def caption(value, l, t, r, b, size, align="centre", pad=0):
        out.append(f"text {rect(l, t, r, b)} {text_style(size, align, pad)} value={quoted(value)}")

    def line(x1, y1, x2, y2, width, style=None):
        extra = f" style={style}" if style else ""
        out.append(f"line from={x1},{y1} to={x2},{y2} width={width}{extra}")

    # Vertical plan of the grid.
    band_top, band_bottom = p["band_top"], p["band_bottom"]
    heading_tops = [band_bottom]
    for h in p["heading_rows"]:
        heading_tops.append(heading_tops[-1] + h)
    data_top = heading_tops[-1]
    row = min((p["grid_bottom"] - data_top) // (rows + len(TOTALS)), p["max_row"])
    totals_top = data_top + rows * row
    grid_bottom = totals_top + len(TOTALS) * row
    vs = p["value_size"]

    def column(c):  # left and right of item column c (1-based)
        return x0 + (c - 1) * pitch, x0 + c * pitch

    # Shading first, so that every rule lies on top of it.
    out.append("")
    out.append("# shading of the heading rows and of the totals")
    out.append(f"fill {rect(left, band_top, right, data_top)} colour={HEADING_SHADE}")
    out.append(f"fill {rect(left, totals_top, right, grid_bottom)} colour={TOTALS_SHADE}")

    out.append("")
    out.append("# the grid")
    out.append(f"box {rect(left, band_top, right, grid_bottom)} width={p['frame_width']}")
    line(x0, band_top, x0, grid_bottom, p["rule_width"])
    for c in range(2, COLUMNS + 1):
        line(column(c)[0], band_bottom, column(c)[0], grid_bottom, p["thin_width"])
    line(x0, band_bottom, right, band_bottom, p["thin_width"] * 2)
    for y in heading_tops[1:-1]:
        line(x0, y, right, y, p["thin_width"])
    line(left, data_top, right, data_top, p["rule_width"])
    for r in range(1, rows):
        line(left, data_top + r * row, right, data_top + r * row, p["thin_width"])
    line(left, totals_top, right, totals_top, p["rule_width"])
    for k in range(1, len(TOTALS)):
        line(left, totals_top + k * row, right, totals_top + k * row, p["thin_width"])

    # Room left below the grid becomes a box for the shift's remarks.
    if p["grid_bottom"] - grid_bottom >= 3000:
        remarks_top = grid_bottom + 600
        out.append("")
        out.append("# remarks")
        out.append(f"box {rect(left, remarks_top, right, p['grid_bottom'])} width={p['rule_width']}")
        caption("備考", left, remarks_top, x0, remarks_top + 2 * vs, vs)

    out.append("")
    out.append("# captions")
    caption(label_caption, left, band_top, x0, data_top, vs)
    for k, (_, name) in enumerate(TOTALS):
        caption(name, left, totals_top + k * row, x0, totals_top + (k + 1) * row, vs)

    out.append("")
    out.append("# heading of the sheet")
    title_top, title_bottom, title_size = p["title"]
    middle = (left + right) // 2
    half = 10000 if paper == "A3" else 7000
    field("B_MIDASHI", middle - half, title_top, middle + half, title_bottom, title_size, "centre")
    date_top, date_bottom, date_size = p["date"]
    field("M_MIDASHI", left, date_top, left + (15300 if paper == "A3" else 11000), date_bottom,
          date_size, "left")
    page_top, page_bottom, page_size = p["page"]
    field("PAGE", left, page_top, left + 4000, page_bottom, page_size, "left")

    out.append("")
    out.append("# seal boxes: NAME1 at the right; each box reaches five caption heights below")
    seal_top, seal_width, seal_height, seal_size = p["seal"]
    for j in range(1, 5):
        r = right - (j - 1) * seal_width
        field(f"NAME{j}", r - seal_width, seal_top, r, seal_top + seal_height, seal_size, "centre")

    out.append("")
    out.append("# item headings: middle item, minor item, unit")
    for prefix, (t, b), size in zip(("M_KOMOKU", "S_KOMOKU", "TANI"),
                                    zip(heading_tops, heading_tops[1:]), p["heading_sizes"]):
        for c in range(1, COLUMNS + 1):
            l, r = column(c)
            field(f"{prefix}{c}", l, t, r, b, size, "centre", p["heading_pad"])

    # A value field is one text line high, centred in its cell, so that a
    # value drawn by coordinates at the field's rectangle in the value font
    # size lands exactly where the field would put it.
    def value_fields(prefix, suffix, top):
        t = top + (row - vs) // 2
        for c in range(1, COLUMNS + 1):
            l, r = column(c)
            field(f"{prefix}{c}{suffix}", l + p["cell_inset"], t, r - p["cell_inset"], t + vs, vs,
                  "right")

    out.append("")
    out.append("# rows: label and values")
    for r in range(1, rows + 1):
        top = data_top + (r - 1) * row
        field(f"LABEL{r}", left, top, x0, top + row, vs, "centre", p["heading_pad"])
        value_fields("DATA", f"_{r}", top)

    out.append("")
    out.append("# totals")
    for k, (prefix, _) in enumerate(TOTALS):
        value_fields(prefix, "", totals_top + k * row)
    return "\n".join(out) + "\n"


def main(argv):
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    folder = rest[0] if rest else os.path.dirname(os.path.abspath(__file__))
    stale = []
    for kind in KINDS:
        for paper in PAPERS:
            name = f"{kind}_{paper}.fed"
            path = os.path.join(folder, name)
            text = layout(kind, paper)
            if check:
                try:
                    with open(path, encoding="utf-8", newline="") as f:
                        if f.read() != text:
                            stale.append(name)
                except OSError:
                    stale.append(name)
            else:
                with open(path, "w", encoding="utf-8", newline="\n") as f:
                    f.write(text)
    if stale:
        print("layouts differ from generate_layouts.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
