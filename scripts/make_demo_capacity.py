# Writes the demo's capacity file: what a Chinese capacity tester's Windows program exports for
# the crate of ./run.sh --sort (IDs B01-0001..B01-0040 and two cells the crate does not hold),
# in GB18030 with semicolons, decimal commas and a Chinese header.
#   python3 scripts/make_demo_capacity.py data/demo/capacity-gb18030.csv
import random
import sys

rows = ["电池编号;容量(mAh);内阻(mΩ);终止电压(V);测试日期"]
rng = random.Random(23)
for n in range(1, 43):
    tired = rng.random() < 0.08
    capacity = rng.gauss(2650, 60) if tired else rng.gauss(2980, 35)
    dc_ir = rng.gauss(58, 4) if tired else rng.gauss(38, 2.5)
    end_v = 2.75 + rng.random() * 0.04
    day, minute = 28 + n // 20, (n * 7) % 60
    rows.append(f"B01-{n:04d};{capacity:.1f};{dc_ir:.1f};{end_v:.3f};2026/12/{day} 1{n % 10}:{minute:02d}"
                .replace(".", ","))
with open(sys.argv[1], "wb") as out:
    out.write(("\r\n".join(rows) + "\r\n").encode("gb18030"))
