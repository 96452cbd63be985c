#!/usr/bin/env python3
"""Reads a record folder's burn records by their definition, independently of q73fit's own code,
and prints the production report's figures and devices as JSON.

    read_records.py FOLDER

Every burns-<computer>.csv and its .pending.csv: UTF-8 with a byte-order mark, a header of
column names, one line per record line, the chain last. Lines of one attempt share its 尝试 (a
time-out line and its end): the attempt is its last line. A device is its serial number and
GTIN; lines without a GTIN are the device of the one GTIN its serial number's lines name, or of
none; with several, a device of their own whose GTIN is not known. Its state is its last
attempt: by start time, then station, then line.
"""
import csv
import datetime
import glob
import json
import os
import sys


def read_file(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    if not rows:
        return []
    names = rows[0]
    lines = []
    for row in rows[1:]:
        if not row or row[0] == names[0]:
            continue
        line = dict(zip(names, row))
        for name, value in list(line.items()):
            # The record's guard against formulas: an apostrophe before a text that begins so.
            if name not in ("用时(毫秒)", "退出码") and len(value) >= 2 and value[0] == "'" \
                    and value[1] in "=+-@\t'":
                line[name] = value[1:]
        lines.append(line)
    return lines


def seconds(time):
    return int(datetime.datetime.fromisoformat(time).timestamp())


def attempts_of(folder):
    attempts = []
    for path in sorted(glob.glob(os.path.join(folder, "burns-*.csv"))):
        if path.endswith(".pending.csv"):
            continue
        station = os.path.basename(path)[len("burns-"):-len(".csv")]
        lines = read_file(path)
        pending = path[:-len(".csv")] + ".pending.csv"
        if os.path.exists(pending):
            lines += read_file(pending)
        by_attempt = {}
        order = []
        for number, line in enumerate(lines):
            assert line["计算机名"] == station, (path, line)
            key = line["尝试"] or (line["开始时间"], line["HEX文件"])
            if key not in by_attempt:
                order.append(key)
            by_attempt[key] = dict(line, station=station, number=number)
        attempts += [by_attempt[key] for key in order]
    return attempts


def report(folder):
    attempts = attempts_of(folder)
    figures = {"attempts": len(attempts),
               "succeeded": sum(a["结果"] == "成功" for a in attempts),
               "unfinished": sum(a["结果"] == "未结束" for a in attempts)}
    figures["failed"] = figures["attempts"] - figures["succeeded"] - figures["unfinished"]
    figures["attempts_without_serial"] = sum(not a["设备序列号"] for a in attempts)
    figures["successes_without_serial"] = sum(
        not a["设备序列号"] and a["结果"] == "成功" for a in attempts)
    by_serial = {}
    for a in attempts:
        if a["设备序列号"]:
            by_serial.setdefault(a["设备序列号"], []).append(a)
    devices = []
    for serial, lines in sorted(by_serial.items()):
        named = sorted({a["GTIN"] for a in lines if a["GTIN"]})
        groups = {}
        for a in lines:
            gtin, unknown = a["GTIN"], False
            if not gtin:
                if len(named) == 1:
                    gtin = named[0]
                else:
                    unknown = len(named) > 1
            groups.setdefault((gtin, unknown), []).append(a)
        for (gtin, unknown), group in sorted(groups.items()):
            group.sort(key=lambda a: (seconds(a["开始时间"]), a["station"], a["number"]))
            last = group[-1]
            successes = [a for a in group if a["结果"] == "成功"]
            failures = [a for a in group if a["结果"] != "成功"]
            state = ("burnt" if last["结果"] == "成功" else
                     "needs_reburn" if successes else "never_succeeded")
            devices.append({
                "serial": serial, "gtin": gtin, "gtin_unknown": unknown, "state": state,
                "attempts": len(group), "last_outcome": last["结果"],
                "last_station": last["station"],
                "burnt_contents": sorted({a["SHA-256"] for a in successes}),
                "succeeded_after_failing": bool(
                    failures and successes and group.index(failures[0]) < group.index(successes[-1])),
            })
    figures["devices_burnt"] = sum(d["state"] == "burnt" for d in devices)
    figures["devices_needing_reburn"] = sum(d["state"] == "needs_reburn" for d in devices)
    figures["devices_never_burnt"] = sum(d["state"] == "never_succeeded" for d in devices)
    figures["devices_burnt_again_with_other_bytes"] = sum(
        len(d["burnt_contents"]) > 1 for d in devices)
    figures["devices_succeeded_after_failing"] = sum(d["succeeded_after_failing"] for d in devices)
    unsuccessful = [{"serial": a["设备序列号"], "outcome": a["结果"], "tool_last_output": a["工具最后输出"]}
                    for a in attempts if a["结果"] != "成功"]
    return {"figures": figures, "devices": devices, "unsuccessful": unsuccessful}


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    json.dump(report(sys.argv[1]), sys.stdout, ensure_ascii=False, indent=1)
