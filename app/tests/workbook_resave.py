"""Saves a workbook again through openpyxl, as a surveyor's program would,
setting the cells given on its active sheet first.

    workbook_resave.py IN.xlsx OUT.xlsx [CELL VALUE]...   (CELL as "L7"; a VALUE
                                                          that is no number is text)
"""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
for cell, value in zip(sys.argv[3::2], sys.argv[4::2]):
    try:
        sheet[cell].value = float(value)
    except ValueError:
        sheet[cell].value = value   # a manhole name
book.save(sys.argv[2])
