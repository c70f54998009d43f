# Independent reader for the export tests: dumps a workbook with openpyxl as tab-separated
# lines (sheet names, then per sheet its name, column styles and cells with type, value,
# number format and alignment).
import datetime
import sys

import openpyxl


def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def value_text(value):
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    if isinstance(value, float):
        return repr(value)
    return str(value)


def main(path):
    sys.stdout.reconfigure(encoding="utf-8")
    workbook = openpyxl.load_workbook(path)
    print("SHEETS\t" + "\t".join(escaped(name) for name in workbook.sheetnames))
    for sheet in workbook.worksheets:
        print("SHEET\t" + escaped(sheet.title))
        for dim in sheet.column_dimensions.values():
            print("COLUMN\t%d\t%d\t%s" % (dim.min, dim.max, dim.alignment.horizontal or ""))
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                print("CELL\t%s\t%s\t%s\t%s\t%s" % (
                    cell.coordinate, type(cell.value).__name__, escaped(value_text(cell.value)),
                    escaped(cell.number_format), cell.alignment.horizontal or ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
