#!/usr/bin/env python3
"""Gives a PE image a time stamp derived from its own bytes, as the Microsoft linker's /Brepro
does: the CRC-32 of the image with its time stamps and checksum read as zero goes into the COFF
header's TimeDateStamp and into the TimeDateStamp of every debug directory entry. Two builds of
the same bytes get the same stamp, two different builds (almost always) different ones, so a
crash dump names the build it came from. A non-zero PE checksum is computed anew over the
stamped image; a zero one (none) stays zero.

    stamp_image.py IMAGE
"""
import struct
import sys
import zlib


def stamp_offsets(image):
    """The offsets of every TimeDateStamp to fill, and of the CheckSum field."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    coff = pe + 4
    sections, = struct.unpack_from("<H", image, coff + 2)
    optional_size, = struct.unpack_from("<H", image, coff + 16)
    optional = coff + 20
    magic, = struct.unpack_from("<H", image, optional)
    pe32_plus = magic == 0x20B
    checksum = optional + 64
    directories = optional + (112 if pe32_plus else 96)
    stamps = [coff + 4]

    # Debug directory (data directory 6): entries of 28 bytes, TimeDateStamp at +4.
    count, = struct.unpack_from("<I", image, directories - 4)
    if count > 6:
        debug_rva, debug_size = struct.unpack_from("<II", image, directories + 6 * 8)
        if debug_rva and debug_size:
            table = optional + optional_size
            for i in range(sections):
                header = table + 40 * i
                size, rva, raw_size, raw = struct.unpack_from("<IIII", image, header + 8)
                if rva <= debug_rva < rva + max(size, raw_size):
                    start = raw + debug_rva - rva
                    stamps += [start + 28 * n + 4 for n in range(debug_size // 28)]
                    break
    return stamps, checksum


def pe_checksum(image, checksum_offset):
    """The PE checksum: 16-bit one's-complement-style sum with carries folded, plus the length."""
    data = image + (b"\0" if len(image) % 2 else b"")
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
    # The checksum field itself counts as zero.
    total -= sum(struct.unpack_from("<HH", image, checksum_offset))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def main(path):
    with open(path, "rb") as f:
        image = bytearray(f.read())
    stamps, checksum = stamp_offsets(image)
    had_checksum = struct.unpack_from("<I", image, checksum)[0] != 0
    for offset in stamps + [checksum]:
        struct.pack_into("<I", image, offset, 0)
    stamp = zlib.crc32(image) & 0xFFFFFFFF
    for offset in stamps:
        struct.pack_into("<I", image, offset, stamp)
    if had_checksum:
        struct.pack_into("<I", image, checksum, pe_checksum(image, checksum))
    with open(path, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
