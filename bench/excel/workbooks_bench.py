#!/usr/bin/python3
"""Workbooks for the reader's benchmark, and openpyxl's read of them.

    workbooks_bench.py dense ROWS COLUMNS OUT.xlsx   every cell filled: two name columns, numbers after
    workbooks_bench.py elements MBYTES OUT.xlsx      a sheet of MBYTES MB of tiny unknown elements
    workbooks_bench.py cells COUNT OUT.xlsx          COUNT cell elements without values
    workbooks_bench.py valued COUNT OUT.xlsx         COUNT cells holding a number
    workbooks_bench.py rows COUNT OUT.xlsx           COUNT rows of one cell each
    workbooks_bench.py sheet-bytes BOOK.xlsx         size of the active sheet's XML
    workbooks_bench.py openpyxl BOOK.xlsx            seconds (wall, cpu) of openpyxl's read-only
                                                     load and iteration over every row's values

The dense sheet is written in the form openpyxl itself writes (inline
strings, numbers without a type); the sheets made of one element repeated
are written in pieces, so a sheet of hundreds of MB needs no memory here.
"""

import random
import sys
import time
import zipfile

NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
PARTS = {
    "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                           '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                           '<Default Extension="xml" ContentType="application/xml"/>'
                           '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                           '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                           '</Types>',
    "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="' + NS + '" '
                       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                       '<sheet name="Lines" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}
HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns="' + NS + '"><sheetData>'
TAIL = '</sheetData></worksheet>'


def column_name(c):
    s = ""
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def write(out, pieces):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for name, text in PARTS.items():
            z.writestr(name, text)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(HEAD.encode())
            for piece in pieces:
                f.write(piece.encode())
            f.write(TAIL.encode())


def dense(rows, columns):
    rnd = random.Random(2024)
    names = [column_name(c) for c in range(1, columns + 1)]
    for r in range(1, rows + 1):
        cells = ['<row r="%d">' % r,
                 '<c r="A%d" t="inlineStr"><is><t>MH%d</t></is></c>' % (r, r),
                 '<c r="B%d" t="inlineStr"><is><t>MH%d</t></is></c>' % (r, r + 1)]
        for c in range(3, columns + 1):
            cells.append('<c r="%s%d" t="n"><v>%s</v></c>' % (names[c - 1], r, repr(round(rnd.uniform(0, 2000), 3))))
        cells.append("</row>")
        yield "".join(cells)


def repeated(unit, count, row_every=None):
    block = 4096
    if row_every is None:
        for i in range(0, count, block):
            yield unit * min(block, count - i)
        return
    done = 0
    while done < count:
        n = min(row_every, count - done)
        yield "<row>" + unit * n + "</row>"
        done += n


def sheet_bytes(path):
    with zipfile.ZipFile(path) as z:
        return z.getinfo("xl/worksheets/sheet1.xml").file_size


def openpyxl_read(path):
    import openpyxl
    start = time.perf_counter()
    cpu = time.process_time()
    wb = openpyxl.load_workbook(path, read_only=True)
    ws = wb.active
    rows = 0
    for values in ws.iter_rows(values_only=True):
        rows += 1
    print("%.6f %.6f %d" % (time.perf_counter() - start, time.process_time() - cpu, rows))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    kind = argv[1]
    if kind == "dense":
        write(argv[4], dense(int(argv[2]), int(argv[3])))
    elif kind == "elements":
        write(argv[3], repeated("<a/>", int(argv[2]) * (1 << 20) // 4))
    elif kind == "cells":
        write(argv[3], repeated("<c/>", int(argv[2]), 16384))
    elif kind == "valued":
        write(argv[3], repeated("<c><v>1</v></c>", int(argv[2]), 16384))
    elif kind == "rows":
        write(argv[3], repeated("<row><c><v>1</v></c></row>", int(argv[2])))
    elif kind == "sheet-bytes":
        print(sheet_bytes(argv[2]))
    elif kind == "openpyxl":
        openpyxl_read(argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
