#!/usr/bin/env python3
"""Writes a known burn record of three stations into a folder, chained by the record's
definition, independently of q73fit's own code.

    report_record.py FOLDER [--today] [--big LINES] [--long]

LINE-1, LINE-2 and LINE-3 burn lot LOT-A of GTIN 04012345678901 from 2026-12-01 to 2026-12-03:
passes, a failure retried, a time-out and its late end (one attempt), a device burnt on two
stations with other bytes, an attempt whose program ended during the burn (未结束), a failure
whose tool output holds markup and whose note would be a formula, a tool not found, a burn
without a serial number, a burn at 19:00 local time west of UTC (the next day in UTC, yet never
more than a day ahead of now with --today), a line of lot LOT-B, and a line that waits in
LINE-3's pending file. --today: the three days end today instead.
--big: LINE-9 burnt LINES devices of lot LOT-Z before them, so that reading takes a while.
--long: LINE-4 failed once, on 2026-12-04, with a HEX file deep in folders and a tool that
wrote one line of 3,000 characters before the reason.
"""
import datetime
import hashlib
import os
import sys

COLUMNS = ["开始时间", "用时(毫秒)", "结果", "退出码", "HEX文件", "SHA-256", "参数文件", "用户",
           "计算机名", "烧录工具", "工具最后输出", "备注", "工具SHA-256", "工具版本", "设备序列号",
           "GTIN", "批号", "尝试", "链"]
GTIN = "04012345678901"
CONTENT_A = "a1" * 32
CONTENT_B = "b2" * 32
TOOL = "c3" * 32
TOOL_NEW = "d4" * 32
UNFINISHED = "程序在烧录过程中结束了(被终止或断电),没有记下结果;设备里可能只写入了文件的一部分"


def field(text, numeric=False):
    text = str(text).replace("\r", " ").replace("\n", " ")
    if not numeric and text[:1] in ("=", "+", "-", "@", "\t", "'"):
        text = "'" + text
    if "," in text or '"' in text:
        text = '"' + text.replace('"', '""') + '"'
    return text


def burn(time, outcome, exit_code, serial, lot, user, computer, sha=CONTENT_A, output="",
         note="", tool=TOOL, version="2.1.0.7", hex_name="dst_q73_parameters.hex"):
    digits = "".join(c for c in time[:19] if c.isdigit())
    return [time, "4200", outcome, "" if exit_code is None else str(exit_code),
            "C:\\Q73_Fit\\" + hex_name, sha, "D:\\Sonavia\\Q72parameters.txt", user, computer,
            "C:\\Q73_Fit\\flashloader.exe", output, note, tool, version, serial,
            GTIN if serial else "", lot,
            # 尝试: the journal's name, which a time-out line shares with its end.
            "%s-%s000-%d-1" % (computer, digits, int("".join(filter(str.isdigit, serial)) or 0))]


def body(values):
    return ",".join(field(v, i in (1, 3)) for i, v in enumerate(values))


DAYS = {}  # The record's days as written: 2026-12-0N, or the days that end today.


def on_day(values):
    values = list(values)
    values[0] = DAYS.get(values[0][:10], values[0][:10]) + values[0][10:]
    return values


def write_record(path, burns):
    previous = "0" * 64
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("\ufeff" + ",".join(COLUMNS) + "\r\n")
        for values in map(on_day, burns):
            line = body(values)
            previous = hashlib.sha256((previous + "\n" + line).encode("utf-8")).hexdigest()
            out.write(line + "," + previous + "\r\n")


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_record(os.path.join(folder, "burns-LINE-1.csv"), [
        burn("2026-12-01T09:00:00+08:00", "成功", 0, "SN001", "LOT-A", "alice", "LINE-1"),
        burn("2026-12-01T09:01:00+08:00", "失败", 1, "SN002", "LOT-A", "alice", "LINE-1",
             output="verify failed at 0xB000"),
        burn("2026-12-01T09:02:00+08:00", "成功", 0, "SN002", "LOT-A", "alice", "LINE-1"),
        burn("2026-12-02T10:00:00+08:00", "超时", None, "SN003", "LOT-A", "alice", "LINE-1",
             note="flashloader.exe 在 30 秒后仍在运行"),
        burn("2026-12-02T10:00:00+08:00", "成功", 0, "SN003", "LOT-A", "alice", "LINE-1",
             note="30 秒后结束"),
        burn("2026-12-02T10:05:00+08:00", "成功", 0, "SN004", "LOT-B", "alice", "LINE-1"),
    ])
    write_record(os.path.join(folder, "burns-LINE-2.csv"), [
        burn("2026-12-01T14:00:00+08:00", "成功", 0, "SN001", "LOT-A", "bob", "LINE-2",
             sha=CONTENT_B, hex_name="other.hex"),
        burn("2026-12-02T08:00:00+08:00", "未结束", None, "SN005", "LOT-A", "bob", "LINE-2",
             note=UNFINISHED),
        burn("2026-12-03T11:00:00+08:00", "失败", 3, "SN006", "LOT-A", "bob", "LINE-2",
             output='<script>alert(1)</script> & "x"', note="=cmd|' /C calc'!A0"),
        burn("2026-12-03T19:00:00-05:00", "成功", 0, "SN009", "LOT-A", "bob", "LINE-2"),
    ])
    write_record(os.path.join(folder, "burns-LINE-3.csv"), [
        burn("2026-12-02T09:00:00+08:00", "成功", 0, "", "", "carol", "LINE-3",
             tool=TOOL_NEW, version="2.2.0.1"),
        burn("2026-12-03T09:00:00+08:00", "找不到工具", None, "SN007", "LOT-A", "carol",
             "LINE-3", tool="", version=""),
    ])
    # Held by a spreadsheet when it was burnt: waits beside the record, its chain empty.
    with open(os.path.join(folder, "burns-LINE-3.pending.csv"), "w", encoding="utf-8",
              newline="") as out:
        out.write("\ufeff" + ",".join(COLUMNS) + "\r\n")
        out.write(body(on_day(burn("2026-12-03T12:00:00+08:00", "成功", 0, "SN008", "LOT-A", "carol",
                                   "LINE-3", tool=TOOL_NEW, version="2.2.0.1"))) + ",\r\n")


def big(folder, lines):
    # One a second, up to the first day's midnight: start times never go back.
    first = datetime.datetime.fromisoformat(DAYS.get("2026-12-01", "2026-12-01") + "T00:00:00+08:00")
    write_record(os.path.join(folder, "burns-LINE-9.csv"), (
        burn((first - datetime.timedelta(seconds=lines - i)).isoformat(), "成功", 0,
             "Z%07d" % i, "LOT-Z", "dave", "LINE-9") for i in range(lines)))


def long(folder):
    deep = "\\".join("第%d层文件夹" % i for i in range(40)) + "\\dst_q73_parameters.hex"
    write_record(os.path.join(folder, "burns-LINE-4.csv"), [
        burn("2026-12-04T16:00:00+08:00", "失败", 4, "SN0099999999", "LOT-A", "dave", "LINE-4",
             hex_name=deep, output="programming block " * 160 + "ERROR: verify failed at 0xB000"),
    ])


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if not arguments or arguments[0].startswith("-"):
        sys.exit(__doc__)
    if "--today" in arguments:
        today = datetime.date.today()
        for back in range(3):
            DAYS["2026-12-0%d" % (3 - back)] = (today - datetime.timedelta(days=back)).isoformat()
    main(arguments[0])
    if "--big" in arguments:
        big(arguments[0], int(arguments[arguments.index("--big") + 1]))
    if "--long" in arguments:
        long(arguments[0])
