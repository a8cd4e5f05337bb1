#!/usr/bin/env python3
"""Writes cabinets that gcab cannot make, for the wine tests.

  make_cabinet.py empty OUT      a valid cabinet that holds no file
  make_cabinet.py spanning OUT   a cabinet whose file continues from a previous cabinet
"""

import struct
import sys

CONTINUED_FROM_PREVIOUS = 0xFFFD
PREVIOUS_CABINET = 0x0001


def cabinet(files, data, flags=0, previous=b""):
    """files: (name, size, folder) tuples of one stored folder holding `data`."""
    header_size = 36 + len(previous)
    folder_size = 8
    file_entries = b"".join(
        struct.pack("<IIHHHH", size, 0, folder, 0x5A21, 0x6000, 0x20) + name + b"\0"
        for name, size, folder in files)
    data_offset = header_size + folder_size + len(file_entries)
    blocks = struct.pack("<IHH", 0, len(data), len(data)) + data if data else b""
    total = data_offset + len(blocks)
    header = struct.pack("<4sIIIIIBBHHHHH", b"MSCF", 0, total, 0, header_size + folder_size, 0,
                         3, 1, 1, len(files), flags, 0x1234, 1 if flags else 0)
    folder = struct.pack("<IHH", data_offset, 1 if data else 0, 0)
    return header + previous + folder + file_entries + blocks


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "empty":
        content = cabinet([], b"")
    elif kind == "spanning":
        content = cabinet([(b"setup.exe", 4, CONTINUED_FROM_PREVIOUS)], b"MZ..",
                          flags=PREVIOUS_CABINET, previous=b"part1.cab\0disk1\0")
    else:
        sys.exit(f"unknown cabinet kind {kind}")
    with open(out, "wb") as f:
        f.write(content)


if __name__ == "__main__":
    main()
