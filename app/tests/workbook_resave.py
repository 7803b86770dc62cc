"""Saves a workbook again through openpyxl, as a surveyor's program would,
setting the cells given on its active sheet first.

    workbook_resave.py IN.xlsx OUT.xlsx [CELL VALUE]...   (CELL as "L7")
"""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
for cell, value in zip(sys.argv[3::2], sys.argv[4::2]):
    sheet[cell].value = float(value)
book.save(sys.argv[2])
