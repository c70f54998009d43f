# Writes capacity files as other testers' programs do, with Python's own csv module and
# codecs: GB18030 with semicolons and decimal commas, UTF-8 with a byte order mark, tabs,
# no header, a bad row, repeated IDs and hostile IDs. Usage: make_capacity_files.py FOLDER
import csv
import os
import sys

folder = sys.argv[1]


def write(name, rows, encoding, delimiter, lineterminator="\r\n"):
    with open(os.path.join(folder, name), "w", encoding=encoding, newline="") as f:
        w = csv.writer(f, delimiter=delimiter, lineterminator=lineterminator)
        w.writerows(rows)


# A Chinese Windows program: GB18030, semicolons, decimal commas, CR LF.
write("gb18030_semicolon.csv", [
    ["电池编号", "容量(mAh)", "内阻(mΩ)", "终止电压(V)", "测试时间"],
    ["B01-0001", "3012,5", "25,3", "2,751", "2026-12-31 13:05"],
    ["B01-0002", "2998,0", "26,1", "2,748", "2026/12/31 13:06"],
    ["电芯-甲", "3001", "24,9", "2,760", "31.12.2026 13:07"],
], "gb18030", ";")

# UTF-8 with a byte order mark, commas, LF; capacity in Ah, a note with a comma quoted.
write("utf8_bom.csv", [
    ["Cell ID", "Capacity [Ah]", "DCIR (mOhm)", "Note"],
    ["A-1", "3.012", "31.5", "ok, fine"],
    ["容量电芯", "2.9", "", "multi\nline"],
], "utf-8-sig", ",", "\n")

# Tabs, energy in Wh and the end voltage in mV.
write("tabs.txt", [
    ["ID", "Energy(Wh)", "Voltage(mV)"],
    ["T1", "11.1", "2750"],
    ["T2", "10.95", "2745"],
], "utf-8", "\t")

# No header: the mapping goes by index and names the unit.
write("headerless.csv", [
    ["H1", "3012"],
    ["H2", "2999"],
], "utf-8", ",")

# Line 4, the capacity column, cannot be read.
write("bad_row.csv", [
    ["ID", "Capacity(mAh)"],
    ["G1", "3012"],
    ["G2", "2999"],
    ["G3", "30x2"],
    ["G4", "3001"],
], "utf-8", ",")

# G1 twice with the same values, G2 twice with different ones, G3 once.
write("repeats.csv", [
    ["ID", "Capacity(mAh)"],
    ["G1", "3012"],
    ["G2", "2999"],
    ["G1", "3012"],
    ["G3", "3100"],
    ["G2", "3005"],
], "utf-8", ",")

# IDs a file may hold to mislead or break a list.
write("hostile_ids.csv", [
    ["ID", "Capacity(mAh)"],
    ["A\u202Eevil", "3000"],          # right-to-left override
    ["tab\x01", "3000"],              # control character
    ["X" * 65, "3000"],               # too long
    ["电" * 64, "3000"],              # 64 characters (192 bytes): fine
    ["  padded  ", "3000"],           # trimmed
    ["A\u200BB", "3000"],             # zero-width space
    ["", "3000"],                     # empty
    ["\u3000全角空格\u3000", "3000"],  # ideographic spaces trimmed
], "utf-8", ",")
