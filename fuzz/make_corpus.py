#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: a few small, valid inputs of
each kind the readers know, made here from scratch.

Usage: fuzz/make_corpus.py OUT_DIR   (writes OUT_DIR/<target>/seed-*)
"""
import os
import struct
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def track(events):
    body = b"".join(vlq(d) + e for d, e in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(fmt, division, tracks):
    return (b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
            + b"".join(tracks))


def rmid(song):
    data = b"data" + struct.pack("<I", len(song)) + song + (b"\0" if len(song) % 2 else b"")
    body = b"RMID" + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def midi_seeds():
    notes = [(0, b"\xc0\x13"), (0, b"\x90\x45\x64"), (96, b"\x80\x45\x00"),
             (0, b"\x90\x48\x64"), (48, b"\x48\x00")]  # running status
    conductor = [(0, b"\xff\x51\x03\x07\xa1\x20"), (192, b"\xff\x51\x03\x05\x16\x15"),
                 (0, b"\xff\x03\x04name")]
    sysex = [(0, b"\xf0\x05\x7e\x7f\x09\x01\xf7"), (10, b"\xb0\x07\x64"),
             (0, b"\xe0\x00\x40"), (5, b"\xd0\x30"), (5, b"\xa0\x45\x10")]
    yield "format0", smf(0, 96, [track(notes)])
    yield "format1", smf(1, 480, [track(conductor), track(notes), track(sysex)])
    yield "smpte", smf(0, 0xE728, [track(notes)])
    yield "rmid", rmid(smf(0, 96, [track(notes)]))


def cue_seeds():
    yield "cue", (b'REM comment\r\nTITLE "disc"\r\nFILE "tones.bin" BINARY\r\n'
                  b"  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                  b"  TRACK 02 AUDIO\r\n    INDEX 00 00:03:00\r\n    INDEX 01 00:03:45\r\n")
    yield "cue-unquoted", b"FILE disc.bin BINARY\nTRACK 1 AUDIO\nINDEX 1 0:0:0\n"


def toc_seeds():
    yield "toc", (b'CD_DA\n// comment\nTRACK AUDIO\nFILE "tones.bin" 00:00:00 00:03:00\n'
                  b'TRACK AUDIO\nFILE "t\\"x.bin" #16 00:03:00 00:04:60\nSTART 00:00:45\n')
    yield "toc-samples", b'CD_DA\nTRACK AUDIO\nAUDIOFILE "a.wav" 0 44100\nDATAFILE "d.bin" 0\n'
    yield "toc-indexes", (b'CD_DA\nTRACK AUDIO\nCOPY\nFILE "a.bin" 0 00:02:00\nINDEX 00:01:00\n'
                          b'TRACK AUDIO\nPREGAP 00:00:30\nAUDIOFILE "a.bin" 00:02:00 0\n'
                          b'INDEX 00:00:10\nTRACK MODE1\nDATAFILE "a.bin" #16\n')


def chunk(cid, body):
    return cid + struct.pack(">I", len(body)) + body


def nrg_seeds():
    sector = 2352
    audio = bytes(75 * sector)
    cuex = chunk(b"CUEX", b"".join(
        struct.pack(">BBBBi", 0x01, t, i, 0, lsn)
        for t, i, lsn in [(0, 0, -150), (1, 0, -150), (1, 1, 0), (0xAA, 1, 75)]))
    daox = chunk(b"DAOX", struct.pack(">I", 22 + 42) + bytes(14) + b"\x00\x00" + b"\x01\x01"
                 + bytes(12) + struct.pack(">H", sector) + b"\x07\x00\x00\x01"
                 + struct.pack(">QQQ", 0, 0, len(audio)))
    etnf = chunk(b"ETNF", struct.pack(">IIIII", 0, len(audio), 7, 0, 0))
    sinf = chunk(b"SINF", struct.pack(">I", 1))
    mtyp = chunk(b"MTYP", struct.pack(">I", 1))
    end = chunk(b"END!", b"")
    at = len(audio)
    yield "nrg-dao-old", audio + cuex + daox + sinf + mtyp + end + b"NERO" + struct.pack(">I", at)
    yield "nrg-tao-new", (audio + etnf + sinf + end + b"NER5" + struct.pack(">Q", at))


def write(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    for name, data in midi_seeds():
        write(out, "smf", name, data)
    # fuzz_discsheet: the first byte chooses the reader (0 CUE, 1 TOC, 2 NRG).
    # fuzz_sheet_cdio: bit 0 of the first byte chooses CUE or TOC, bits 1-3
    # the seconds of its data file.
    for name, data in cue_seeds():
        write(out, "discsheet", name, b"\x00" + data)
        write(out, "sheet_cdio", name, b"\x0e" + data)
    for name, data in toc_seeds():
        write(out, "discsheet", name, b"\x01" + data)
        write(out, "sheet_cdio", name, b"\x0f" + data)
    for name, data in nrg_seeds():
        write(out, "discsheet", name, b"\x02" + data)
        write(out, "nrg_cdio", name, data)


if __name__ == "__main__":
    main()
