"""Zip archives written byte by byte, with whatever sizes, offsets and counts a test declares:
numbers no zip writer would put there, in the 32-bit fields or in zip64 extra fields."""

import struct
import zlib
from dataclasses import dataclass
from typing import List, Optional

IN_ZIP64 = 0xFFFFFFFF
DOS_TIME = 0x3E6F5000  # 2011-03-15 10:00
UNIX_FILE = 0o100644 << 16


@dataclass
class RawEntry:
    name: str
    data: bytes  # the bytes after the local header, as they are
    method: int  # 0 stored, 8 deflated
    crc: int
    size: int  # declared uncompressed size
    compressed: int  # declared compressed size
    offset: Optional[int] = None  # declared local header offset; where it was written if None
    zip64: bool = False  # sizes and offset only in the zip64 extra field


def stored(name: str, data: bytes) -> RawEntry:
    return RawEntry(name, data, 0, zlib.crc32(data), len(data), len(data))


def deflated(name: str, data: bytes) -> RawEntry:
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(data) + packer.flush()
    return RawEntry(name, packed, 8, zlib.crc32(data), len(data), len(packed))


def raw_zip(entries: List[RawEntry]) -> bytes:
    out, central = bytearray(), bytearray()
    for e in entries:
        offset = len(out) if e.offset is None else e.offset
        name = e.name.encode()
        extra = struct.pack("<HHQQQ", 1, 24, e.size, e.compressed, offset) if e.zip64 else b""
        csize, usize = (IN_ZIP64, IN_ZIP64) if e.zip64 else (e.compressed, e.size)
        out += struct.pack("<IHHHIIIIHH", 0x04034B50, 45, 0, e.method, DOS_TIME, e.crc, csize,
                           usize, len(name), 0) + name + e.data
        central += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 3 << 8 | 45, 45, 0, e.method,
                               DOS_TIME, e.crc, csize, usize, len(name), len(extra), 0, 0, 0,
                               UNIX_FILE, IN_ZIP64 if e.zip64 else offset) + name + extra
    central_offset = len(out)
    out += central
    count = len(entries)
    if any(e.zip64 for e in entries):
        record = len(out)
        out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 3 << 8 | 45, 45, 0, 0, count, count,
                           len(central), central_offset)
        out += struct.pack("<IIQI", 0x07064B50, 0, record, 1)
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, IN_ZIP64, IN_ZIP64, 0)
    else:
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central),
                           central_offset, 0)
    return bytes(out)
