# Self-discharge computed another way, for the C++ rule to agree with: times as datetime and
# timedelta, voltages as Decimal from their text, the earlier reading found by sorting.
# Reads the cases file named on the command line; prints one result line per case.
import sys
from datetime import datetime, timedelta, timezone
from decimal import Decimal

EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)


def when(ms):
    return EPOCH + timedelta(milliseconds=int(ms))


def ms_of(t):
    d = t - EPOCH
    return (d.days * 86400 + d.seconds) * 1000 + d.microseconds // 1000


cases = []
for line in open(sys.argv[1], encoding="ascii"):
    words = line.split()
    if words[0] == "case":
        cases.append({"name": words[1], "rest": timedelta(milliseconds=int(words[2])),
                      "now": when(words[3]), "v": Decimal(words[4]), "earlier": []})
    elif words[0] == "e":
        cases[-1]["earlier"].append((when(words[1]), Decimal(words[2])))

for c in cases:
    before = sorted((e for e in c["earlier"] if e[0] < c["now"]), key=lambda e: e[0])
    if not before:
        print(c["name"], "none")
        continue
    old_enough = [e for e in before if c["now"] - e[0] >= c["rest"]]
    if not old_enough:
        print(c["name"], "soon", ms_of(before[0][0] + c["rest"]))
        continue
    at, v = old_enough[-1]
    drop_mv = (v - c["v"]) * 1000
    rest = c["now"] - at
    per_day = drop_mv / (Decimal(rest // timedelta(milliseconds=1)) / Decimal(86400000))
    print(c["name"], "measured", ms_of(at), drop_mv, rest // timedelta(milliseconds=1), per_day)
