# Independent reader for the CSV export tests: parses a file with Python's csv module
# (strict RFC 4180 quoting) and prints JSON lines: whether it starts with a UTF-8 BOM, then
# each record as a list of strings.
import csv
import io
import json
import sys

BOM = b"\xef\xbb\xbf"


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    bom = data.startswith(BOM)
    text = data[len(BOM):].decode("utf-8") if bom else data.decode("utf-8")
    print(json.dumps({"bom": bom}))
    for record in csv.reader(io.StringIO(text, newline=""), strict=True):
        print(json.dumps(record))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
