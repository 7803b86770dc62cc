#!/usr/bin/python3
"""Writes the workbooks the spreadsheet tests and the benchmark read.

    workbooks.py openpyxl SPEC.json OUT.xlsx   a workbook written by openpyxl
    workbooks.py raw SPEC.json OUT.xlsx        a zip of the parts given, as they are
    workbooks.py bomb SIZE OUT.xlsx            a workbook whose sheet unpacks to SIZE bytes
    workbooks.py csv CSV OUT.xlsx              one sheet "Lines" from a CSV (write-only mode)
    workbooks.py load OUT.xlsx                 times openpyxl's load of a workbook

SPEC for openpyxl: {"sheets": [{"name": "Lines", "rows": [[cell, ...], ...],
"merge": ["A1:C1"], "active": true}]}. A cell is null (left empty), a
number, a string (one starting with "=" is a formula), true/false, or
{"date": "2024-01-31"}. SPEC for raw: {"parts": {"name": "text", ...}}; with
"minimal" a part given as null is left out.
"""

import csv
import datetime
import json
import sys
import time
import zipfile


def cell_value(v):
    if isinstance(v, dict) and "date" in v:
        return datetime.datetime.strptime(v["date"], "%Y-%m-%d")
    return v


def write_openpyxl(spec, out):
    import openpyxl
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    active = 0
    for i, sheet in enumerate(spec["sheets"]):
        ws = wb.create_sheet(sheet["name"])
        for r, row in enumerate(sheet.get("rows", []), start=1):
            for c, v in enumerate(row, start=1):
                if v is not None:
                    ws.cell(row=r, column=c, value=cell_value(v))
        for rng in sheet.get("merge", []):
            ws.merge_cells(rng)
        if sheet.get("active"):
            active = i
    wb.active = active
    wb.save(out)


def write_raw(spec, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in spec["parts"].items():
            z.writestr(name, text)


MINIMAL_PARTS = {
    "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
    "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                       '<sheet name="Lines" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}


def write_bomb(size, out):
    head = '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
    tail = '</sheetData></worksheet>'
    filler = " " * (size - len(head) - len(tail))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, text in MINIMAL_PARTS.items():
            z.writestr(name, text)
        z.writestr("xl/worksheets/sheet1.xml", head + filler + tail)


def write_csv(path, out):
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Lines")
    with open(path, newline="") as f:
        for row in csv.reader(f):
            ws.append([num(v) for v in row])
    wb.save(out)


def num(v):
    try:
        return float(v) if any(ch in v for ch in ".eE") else int(v)
    except ValueError:
        return v if v != "" else None


def time_load(path):
    import openpyxl
    start = time.perf_counter()
    wb = openpyxl.load_workbook(path)
    seconds = time.perf_counter() - start
    print("%.6f %d" % (seconds, wb.active.max_row))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    kind = argv[1]
    if kind == "openpyxl":
        with open(argv[2]) as f:
            write_openpyxl(json.load(f), argv[3])
    elif kind == "raw":
        with open(argv[2]) as f:
            spec = json.load(f)
        parts = dict(MINIMAL_PARTS) if spec.get("minimal") else {}
        parts.update(spec["parts"])
        parts = {name: text for name, text in parts.items() if text is not None}
        write_raw({"parts": parts}, argv[3])
    elif kind == "bomb":
        write_bomb(int(argv[2]), argv[3])
    elif kind == "csv":
        write_csv(argv[2], argv[3])
    elif kind == "load":
        time_load(argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
