# Reads the figures the benchmark programs wrote (bench.sh's results folder) and prints one
# table: benchmark, figure, budget, within budget. Measures nothing itself; never fails on a miss.
import json
import sys
from pathlib import Path

FLOOR_MS = 123.125
# Linear: the cost per record at the largest table stays within this of the cost at 10k.
LINEAR_FACTOR = 1.5


def load(folder, name):
    path = folder / name
    if not path.exists():
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def gbench_medians(doc):
    """Google Benchmark JSON: run name -> the median entry (or the single run's)."""
    out = {}
    if not doc:
        return out
    for b in doc.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                out[name] = b
        elif name not in out:
            out[name] = b
    return out


def ms_of(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry["real_time"] * scale


def ns_of(entry):
    return ms_of(entry) * 1e6


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "build/release/bench-results")
    rows = []  # (benchmark, figure, budget, within)

    def row(bench, figure, budget="-", within=None):
        verdict = "-" if within is None else ("yes" if within else "NO")
        rows.append((bench, figure, budget, verdict))

    def missing(bench):
        row(bench, "not run (no results)", "-", None)

    d = load(folder, "download.json")
    if d:
        ms = d["ms_per_record"]
        row("1 download pace", f"{ms:.3f} ms/record, {d['ratio_to_floor']:.4f} x floor {d['floor_ms']:.3f} ms")
        row("1 download: (measured-floor)/floor", f"{d['overhead_vs_floor_pct']:+.2f} %", "< 1 %",
            d["overhead_vs_floor_pct"] < 1)
        row("1 download: host-added / floor", f"{d['host_added_ms']:.3f} ms = {d['host_added_pct_of_floor']:.2f} %",
            "< 1 %", d["host_added_pct_of_floor"] < 1)
        row("1 download: classic host-added", f"{d['host_added_ms']:.3f} ms", "< 1 ms", d["host_added_ms"] < 1)
        if "fast_ms_per_record" in d:
            row("1 fast download pace", f"{d['fast_ms_per_record']:.3f} ms/record, "
                f"{d['fast_ratio_to_floor']:.3f} x wire floor {d['fast_floor_ms']:.3f} ms", "<= 1.3 x",
                d["fast_ratio_to_floor"] <= 1.3)
            row("1 classic / fast", f"{d['classic_over_fast']:.1f} x", ">= 25 x", d["classic_over_fast"] >= 25)
            row("1 fast: host-added", f"{d['fast_host_added_ms']:.3f} ms", "< 1 ms", d["fast_host_added_ms"] < 1)
    else:
        missing("1 download pace")

    t = gbench_medians(load(folder, "table.json"))
    add = {n: t.get(f"BM_TableAddAndRepaint/{n}/real_time") for n in (1000, 10000, 65535)}
    if all(add.values()):
        for n, e in add.items():
            per = ms_of(e) / n * 1e6
            if n == 65535:
                row(f"2 table: {n} rows + repaint", f"{ms_of(e):.1f} ms ({per:.0f} ns/row)", "< 50 ms",
                    ms_of(e) < 50)
            else:
                row(f"2 table: {n} rows + repaint", f"{ms_of(e):.2f} ms ({per:.0f} ns/row)")
        ratio = (ms_of(add[65535]) / 65535) / (ms_of(add[10000]) / 10000)
        row("2 table: linear (ns/row 65535 / 10k)", f"{ratio:.2f}", f"<= {LINEAR_FACTOR}", ratio <= LINEAR_FACTOR)
        rx = t.get("BM_TableReceivePath/65535/real_time")
        if rx:
            row("2 table: 65535 via controller", f"{ms_of(rx):.1f} ms ({ms_of(rx) / 65535 * 1e6:.0f} ns/record)")
    else:
        missing("2 table")

    e = load(folder, "export.json")
    if e:
        row("3 export 65535 records: time", f"{e['time_ms']:.0f} ms", "< 1500 ms", e["time_ms"] < 1500)
        row("3 export: its own peak (peak-before)", f"{e['delta_mb']:.1f} MB", "< 100 MB", e["delta_mb"] < 100)
        row("3 export: process peak (table+export)", f"{e['peak_mb']:.1f} MB", "< 100 MB", e["peak_mb"] < 100)
    else:
        missing("3 export")

    p = gbench_medians(load(folder, "protocol.json"))
    table28, bit28 = p.get("BM_Crc16Table/28"), p.get("BM_Crc16Bitwise/28")
    table4k, bit4k = p.get("BM_Crc16Table/4096"), p.get("BM_Crc16Bitwise/4096")
    decode = p.get("BM_RecordTakeInAndDecode")
    if table28 and bit28:
        row("4 CRC16 of a 28-byte reply", f"table {ns_of(table28):.1f} ns, bitwise {ns_of(bit28):.1f} ns")
        row("4 CRC16 table/bitwise, 28 B", f"{ns_of(table28) / ns_of(bit28):.3f}")
    if table4k and bit4k:
        mbs = 4096 / ns_of(table4k) * 1e3
        row("4 CRC16 table, 4096 B", f"{mbs:.0f} MB/s, table/bitwise {ns_of(table4k) / ns_of(bit4k):.3f}")
    if decode:
        row("4 take-in + decode of a record", f"{ns_of(decode):.0f} ns")
    if not p:
        missing("4 protocol")

    rb = gbench_medians(load(folder, "rounds.json"))
    overview, trend = rb.get("BM_StringOverview"), rb.get("BM_BlockTrend/6")
    if overview and trend:
        row("14 rounds: a string's overview (240 blocks, 60 rounds)", f"{ms_of(overview):.2f} ms", "< 100 ms",
            ms_of(overview) < 100)
        row("14 rounds: a block's trend with its fit", f"{ms_of(trend):.2f} ms", "< 20 ms", ms_of(trend) < 20)
    else:
        missing("14 rounds")

    lg = gbench_medians(load(folder, "log.json"))
    append = lg.get("BM_AppendReading/iterations:2000")
    record = lg.get("BM_AppendRecord/iterations:2000")
    size = lg.get("BM_LogSize/iterations:1")
    if append and size:
        n = f"{size['readings'] / 1e6:g}M readings"
        row("7 log: append a reading (median call)", f"{append['median_us']:.1f} us (p99 {append['p99_us']:.0f} us)",
            "< 1 ms", append["median_us"] < 1000)
        if record:
            row("7 log: append a record (median call)", f"{record['median_us']:.1f} us")
        opened = lg.get("BM_OpenAndListSessions")
        if opened:
            row(f"7 log: open + list sessions, {n}", f"{ms_of(opened):.1f} ms (the damage check reads the file)")
        listed = lg.get("BM_ListSessions")
        if listed:
            row(f"7 log: list sessions, {n}", f"{ms_of(listed):.3f} ms", "< 100 ms", ms_of(listed) < 100)
        downloads = lg.get("BM_ListDownloads")
        if downloads:
            row("7 log: list downloads", f"{ms_of(downloads):.3f} ms")
        records = lg.get("BM_ReadRecords65535")
        if records:
            row("7 log: read a 65535-record download", f"{ms_of(records):.1f} ms", "< 200 ms", ms_of(records) < 200)
        row("7 log: file size per reading", f"{size['bytes_per_reading']:.1f} B (readings alone "
            f"{size['reading_table_bytes_per_reading']:.1f} B)", "< 150 B", size["bytes_per_reading"] < 150)
    else:
        missing("7 log")

    pg = gbench_medians(load(folder, "pg_batch.json"))
    if pg:
        for name, label in (("BM_OneTransactionARow/200/real_time", "one transaction a row"),
                            ("BM_OneTransactionRowByRow/1000/real_time", "1000 single statements, one transaction"),
                            ("BM_Batch/1000/real_time", "pipelined batch of 1000"),
                            ("BM_Batch/10000/real_time", "pipelined batch of 10000"),
                            ("BM_BatchResent/1000/real_time", "batch of 1000 sent again")):
            b = pg.get(name)
            if b:
                row(f"18 server: {label}", f"{b['s_per_row'] * 1e6:.1f} us a row")
    else:
        missing("18 server batches")
    lag = load(folder, "forward_lag.json")
    if lag:
        row(f"18 forwarding: server lag behind {lag['benches']:.0f} benches, p99 (median "
            f"{lag['all_lag_median_ms']:.0f} ms, {lag['all_rows']:.0f} rows, {lag['seconds']:.0f} s)",
            f"{lag['all_lag_p99_ms']:.0f} ms", "< 1000 ms",
            lag["all_lag_p99_ms"] < 1000 and lag["benches_failed"] == 0)
    else:
        missing("18 forwarding lag")
    rb = gbench_medians(load(folder, "records.json"))
    made = rb.get("BM_MakeRecordsBy100kRowImport/iterations:1")
    into = rb.get("BM_Import100kRowsIntoRecords/iterations:1")
    if made and into:
        row("17 records: 100,000-row import making the records", f"{made['import_ms'] / 1000:.2f} s", "< 3 s",
            made["import_ms"] < 3000)
        row("17 records: 100,000-row import into the records", f"{ms_of(into) / 1000:.2f} s", "< 3 s",
            ms_of(into) < 3000)
        for arg, what in ((0, "none changing"), (1, "all changing")):
            regrade = rb.get(f"BM_RecomputeEveryGrade/{arg}")
            if regrade:
                row(f"17 records: every grade of 100,000 computed again, {what}", f"{ms_of(regrade):.0f} ms",
                    "< 2 s", ms_of(regrade) < 2000)
        page = rb.get("BM_FirstPage/5")
        if page:
            row("17 records: first page by capacity", f"{ms_of(page):.1f} ms", "< 150 ms", ms_of(page) < 150)
    else:
        missing("17 battery records")

    i = load(folder, "idle.json")
    if i:
        row(f"5 idle: CPU ({i['seconds']:.0f} s after link-up)",
            f"{i['cpu_s_per_min']:.3f} CPU-s/min = {i['cpu_pct_of_core']:.3f} % core", "< 0.18 s/min (0.3 %)",
            i["cpu_s_per_min"] < 0.18)
        row("5 idle: resident size", f"{i['rss_mb']:.1f} MB (largest {i['rss_max_mb']:.1f})", "< 80 MB",
            i["rss_max_mb"] < 80)
    else:
        missing("5 idle")

    s = load(folder, "start.json")
    if s:
        row("6 start to first painted frame", f"{s['first_frame_ms']:.1f} ms", "< 300 ms", s["first_frame_ms"] < 300)
    else:
        missing("6 start")

    w = load(folder, "window_download.json")
    if w:
        for prefix, label in (("", "quiet"), ("busy_", "busy")):
            if prefix + "fast_ms_per_record" not in w:
                continue
            row(f"11 window fast download ({label})", f"{w[prefix + 'fast_ms_per_record']:.3f} ms/record, "
                f"{w[prefix + 'fast_ratio_to_floor']:.3f} x the line's floor", "<= 1.15 x",
                w[prefix + "fast_ratio_to_floor"] <= 1.15)
            row(f"11 window / varnodek-cli fast ({label})", f"{w[prefix + 'window_over_cli']:.4f}", "<= 1.05",
                w[prefix + "window_over_cli"] <= 1.05)
            row(f"11 window classic host-added ({label})", f"{w[prefix + 'classic_host_added_ms']:.3f} ms", "< 0.5 ms",
                w[prefix + "classic_host_added_ms"] < 0.5)
    else:
        missing("11 window download")
    lb = gbench_medians(load(folder, "labels.json"))
    if lb:
        for name, what in (("BM_LabelsPdfRoll", "roll-62mm, QR"), ("BM_LabelsPdfDieCut", "label-29x90mm, Code 128"),
                           ("BM_LabelsPdfWrap", "wrap-25x10mm, Data Matrix"),
                           ("BM_LabelsPdfWrapOnA4Sheets", "wraps on A4 sheets")):
            e = lb.get(name)
            if e:
                row(f"15 1000 labels to PDF, {what}", f"{ms_of(e):.0f} ms ({e.get('pdf_kB', 0):.0f} kB)", "< 3 s",
                    ms_of(e) < 3000)
        rep = lb.get("BM_SessionReportPdf")
        if rep:
            row("15 report with a 500-cell table to PDF", f"{ms_of(rep):.0f} ms", "< 2 s", ms_of(rep) < 2000)
    else:
        missing("15 labels to PDF")

    cw = gbench_medians(load(folder, "cells_window.json"))
    if cw:
        for name, label, budget in (("BM_OpenAndPaintTheList", "open and paint the list", 150),
                                    ("BM_FilterChange", "a filter change, painted", 100),
                                    ("BM_DetailWithChart", "a battery's detail with its chart", 30)):
            if name in cw:
                row(f"19 电池档案: {label}", f"{ms_of(cw[name]):.1f} ms", f"< {budget} ms", ms_of(cw[name]) < budget)
    else:
        missing("19 电池档案 window")

    machine = next((doc["machine"] for doc in (d, e, i, s) if doc and "machine" in doc), "unknown machine")
    print()
    print(f"Varnodek host benchmarks, medians, on {machine}")
    widths = [max(len(r[k]) for r in rows + [("benchmark", "figure", "budget", "within")]) for k in range(4)]
    header = ("benchmark", "figure", "budget", "within")
    line = "  ".join(h.ljust(w) for h, w in zip(header, widths))
    print(line)
    print("-" * len(line))
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)))
    misses = [r[0] for r in rows if r[3] == "NO"]
    print()
    print(f"{len(misses)} budget(s) missed" + (": " + "; ".join(misses) if misses else ""))


if __name__ == "__main__":
    main()
