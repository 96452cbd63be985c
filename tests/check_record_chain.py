#!/usr/bin/env python3
"""Checks a burn record's chain by its definition, independently of q73fit's own code.

    check_record_chain.py [--ends-with-line-end] RECORD

Each line after the header ends in the column 链: the SHA-256 (hex) of the previous line's
chain (64 zeros before the first line), a line end, and the line as written up to the comma
before its chain. Lines end in CR LF. --ends-with-line-end: the record's last line has its
line end too. Prints one line when the chain holds; fails with the first line that breaks it.
"""
import hashlib
import sys


def main(arguments):
    ends_with_line_end = "--ends-with-line-end" in arguments
    paths = [a for a in arguments if a != "--ends-with-line-end"]
    if len(paths) != 1:
        sys.exit(__doc__)
    record = paths[0]
    lines = open(record, "rb").read().decode("utf-8").split("\r\n")
    assert lines[0].lstrip("\ufeff").split(",")[-1] == "链", lines[0]
    if ends_with_line_end:
        assert lines[-1] == "", "the record ends with a line end"
    if lines[-1] == "":
        lines.pop()
    previous = "0" * 64
    for number, line in enumerate(lines[1:], start=2):
        body, chain = line.rsplit(",", 1)
        expected = hashlib.sha256((previous + "\n" + body).encode("utf-8")).hexdigest()
        assert chain == expected, (number, line, expected)
        previous = chain
    print("ok    the chain of %s: %d lines" % (record, len(lines) - 1))


if __name__ == "__main__":
    main(sys.argv[1:])
