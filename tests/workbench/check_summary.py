# The 统计 sheet of a session workbook checked against figures computed another way: Python's
# statistics module over the 电池 sheet's own cells, read with openpyxl. Prints "ok" or
# each difference, one a line.
import statistics
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
cells = book["电池"]
header = [c.value for c in cells[1]]
r = [row[header.index("内阻(mΩ)")] for row in cells.iter_rows(min_row=2, values_only=True)]
v = [row[header.index("电压(V)")] for row in cells.iter_rows(min_row=2, values_only=True)]
grades = [row[header.index("等级")] for row in cells.iter_rows(min_row=2, values_only=True)]

summary = {}
grade_rows = {}
in_grades = False
for row in book["统计"].iter_rows(values_only=True):
    label = row[0]
    if label == "等级" and row[1] == "数量":
        in_grades = True
        continue
    if label == "等级":
        in_grades = False
        continue
    if in_grades and label is not None:
        grade_rows[label] = (row[1], row[2])
    elif label is not None:
        summary[label] = row[1:3]

problems = []


def same(what, got, want, decimals):
    if got is None or abs(float(got) - round(want, decimals)) > 0.5 * 10 ** -decimals + 1e-12:
        problems.append(f"{what}: sheet {got!r}, reference {want!r}")


same("count", summary["电池数"][0], len(r), 0)
for name, values, digits in (("R", r, 3), ("V", v, 3)):
    column = 0 if name == "R" else 1
    mean_digits = 3 if name == "R" else 4
    same(name + " mean", summary["平均值"][column], statistics.fmean(values), mean_digits)
    same(name + " sd", summary["标准差"][column], statistics.stdev(values), mean_digits)
    same(name + " min", summary["最小值"][column], min(values), digits)
    same(name + " max", summary["最大值"][column], max(values), digits)
    same(name + " range", summary["极差"][column], max(values) - min(values), digits)
for grade, (count, share) in grade_rows.items():
    n = grades.count(grade)
    same(grade + " count", count, n, 0)
    same(grade + " share", share, 100.0 * n / len(grades), 1)
if sorted(g for g in set(grades)) != sorted(g for g in grade_rows if grades.count(g)):
    problems.append(f"grades listed {sorted(grade_rows)}, cells hold {sorted(set(grades))}")
print("\n".join(problems) if problems else "ok")
