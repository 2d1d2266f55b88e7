#!/usr/bin/python3
"""Writes the reference decoding of the double-byte code pages 932, 936, 949 and 950 that
baCodePageTest checks the decoder against, from Python's own codecs (cp932, gbk, cp949,
cp950), to tests/fixtures/codepages/double-byte.txt.

    scripts/make-codepage-reference.py            # writes the fixture
    scripts/make-codepage-reference.py 932 8A     # prints one row in full, to compare with
                                                  # what a failing test printed

The fixture is small but byte-exact. Per page:
  single FROM[-TO]=CODE ...   the single bytes that are one character, as runs of bytes that
                              stand for consecutive characters, CODE the first one's
  row LEAD COUNT DIGEST       the pairs LEAD TRAIL that are one character: how many, and the
                              first 16 hex digits of the SHA-256 of their list, one
                              "TT=CCCC" line each (trail, character, upper-case hex) in the
                              order of the trail byte
  full LEAD TT=CCCC ...       a few rows in full, for a reader to see what a row holds
"""

import hashlib
import os
import sys

PAGES = {932: "cp932", 936: "gbk", 949: "cp949", 950: "cp950"}
FULL_ROWS = {932: (0x82, 0x88), 936: (0xB0, 0xA1), 949: (0xB0, 0xA1), 950: (0xA4, 0xA1)}


def character(codec, data):
    """The one character that the bytes make, or None."""
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def row_items(codec, lead):
    items = []
    for trail in range(0x00, 0x100):
        code = character(codec, bytes([lead, trail]))
        if code is not None:
            items.append("%02X=%04X" % (trail, code))
    return items


def runs(codec):
    """The single bytes as runs of consecutive bytes and characters."""
    out = []
    for byte in range(0x100):
        code = character(codec, bytes([byte]))
        if code is None:
            continue
        if out and out[-1][1] == byte - 1 and out[-1][2] + (byte - out[-1][0]) == code:
            out[-1][1] = byte
        else:
            out.append([byte, byte, code])
    return " ".join(("%02X" % a if a == b else "%02X-%02X" % (a, b)) + "=%04X" % c for a, b, c in out)


def page_lines(number):
    codec = PAGES[number]
    lines = ["page %d" % number, "single " + runs(codec)]
    for lead in range(0x81, 0x100):
        items = row_items(codec, lead)
        if items:
            digest = hashlib.sha256("".join(item + "\n" for item in items).encode("ascii")).hexdigest()[:16]
            lines.append("row %02X %d %s" % (lead, len(items), digest))
    for lead in sorted(FULL_ROWS[number]):
        lines.append("full %02X %s" % (lead, " ".join(row_items(codec, lead))))
    return lines


def main():
    if len(sys.argv) == 3:
        print("\n".join(row_items(PAGES[int(sys.argv[1])], int(sys.argv[2], 16))))
        return
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lines = ["# The reference decoding of the double-byte code pages; written by",
             "# scripts/make-codepage-reference.py (see there for the form), not by hand."]
    for number in sorted(PAGES):
        lines += page_lines(number)
    with open(os.path.join(root, "tests", "fixtures", "codepages", "double-byte.txt"), "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
