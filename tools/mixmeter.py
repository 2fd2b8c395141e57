#!/usr/bin/env python3
"""Levels of the game's sound as a player hears it.

Reads what the mixer handed to the sound device: raw 32-bit float stereo at
48 kHz, as SDL's disk driver writes it (see docs/audio.md for the commands),
or a WAV file of 16-bit or 32-bit float samples. Prints, over the stretch
that holds sound (or --from/--to seconds):

  mix      RMS and peak in dBFS, and how many samples reached full scale;
  music    (with --music FILE, a run with sound effects off) its RMS;
  hits     (with --effects FILE, a run with the music off) the loudest short
           events: 100 ms windows peaking within 3 dB of the loudest one, a
           blow landing with its hurt cry; their median level and how far it
           stands above the music.

Pure Python, no libraries beyond the standard one.
"""
import argparse
import array
import math
import statistics
import struct
import sys

RATE = 48000
HOP = 480        # 10 ms
WINDOW = 10      # hops: 100 ms
APART = 15       # hops between two events at least


def read(path):
    data = open(path, 'rb').read()
    if data[:4] == b'RIFF' and data[8:12] == b'WAVE':
        pos, fmt, bits, rate, chans = 12, None, 0, RATE, 2
        while pos + 8 <= len(data):
            tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
            body = data[pos + 8:pos + 8 + size]
            if tag == b'fmt ':
                fmt, chans, rate = struct.unpack('<HHI', body[:8])
                bits = struct.unpack('<H', body[14:16])[0]
            elif tag == b'data':
                if fmt == 3 and bits == 32:
                    a = array.array('f'); a.frombytes(body)
                elif fmt == 1 and bits == 16:
                    a = array.array('h'); a.frombytes(body)
                    a = array.array('f', (x / 32768.0 for x in a))
                else:
                    sys.exit(f'{path}: only 16-bit or float WAV files')
                if rate != RATE or chans != 2:
                    sys.exit(f'{path}: needs 48 kHz stereo, has {rate} Hz, {chans} channels')
                return a
            pos += 8 + size + (size & 1)
        sys.exit(f'{path}: no data in this WAV file')
    a = array.array('f'); a.frombytes(data[:len(data) // 8 * 8])
    return a


def db(power):
    return 10 * math.log10(power) if power > 0 else -200.0


def hop_energies(a):
    """Sum of squares of each 10 ms hop (both channels)."""
    n = len(a) // (2 * HOP)
    out = []
    for i in range(n):
        seg = a[2 * i * HOP:2 * (i + 1) * HOP]
        out.append(math.fsum(x * x for x in seg))
    return out


def span(energies, start, end):
    """The stretch to measure in hops: --from/--to, else first to last sound."""
    if start is not None or end is not None:
        lo = int((start or 0) * RATE / HOP)
        hi = int(end * RATE / HOP) if end is not None else len(energies)
        return max(0, lo), min(len(energies), hi)
    loud = [i for i, e in enumerate(energies) if e > 1e-9]
    return (loud[0], loud[-1] + 1) if loud else (0, 0)


def rms_db(energies, lo, hi):
    n = (hi - lo) * HOP * 2
    return db(math.fsum(energies[lo:hi]) / n) if n else -200.0


def events(energies, lo, hi):
    """Levels of the 100 ms windows that peak their neighbourhood."""
    lv = []
    for i in range(lo, max(lo, hi - WINDOW)):
        lv.append(db(math.fsum(energies[i:i + WINDOW]) / (WINDOW * HOP * 2)))
    out, i = [], 0
    while i < len(lv):
        near = lv[max(0, i - APART):i + APART]
        if lv[i] > -60 and lv[i] == max(near):
            out.append(((lo + i) * HOP / RATE, lv[i]))
            i += APART
        else:
            i += 1
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('mix', help='capture of the whole mix')
    p.add_argument('--music', help='capture of the same kind of run with sound effects off')
    p.add_argument('--effects', help='capture of the same kind of run with the music off')
    p.add_argument('--from', dest='start', type=float, help='seconds into each capture to start')
    p.add_argument('--to', dest='end', type=float, help='seconds into each capture to stop')
    args = p.parse_args()

    mix = read(args.mix)
    e = hop_energies(mix)
    lo, hi = span(e, args.start, args.end)
    seg = mix[2 * lo * HOP:2 * hi * HOP]
    peak = max((abs(x) for x in seg), default=0.0)
    full = sum(1 for x in seg if abs(x) >= 0.999)
    mix_db = rms_db(e, lo, hi)
    print(f'mix     {(hi - lo) * HOP / RATE:6.1f} s  RMS {mix_db:6.1f} dBFS  peak {db(peak * peak):6.1f} dBFS'
          f'  samples at full scale: {full}')
    music_db = None
    if args.music:
        m = hop_energies(read(args.music))
        mlo, mhi = span(m, args.start, args.end)
        music_db = rms_db(m, mlo, mhi)
        print(f'music   {(mhi - mlo) * HOP / RATE:6.1f} s  RMS {music_db:6.1f} dBFS')
    if args.effects:
        f = hop_energies(read(args.effects))
        flo, fhi = span(f, args.start, args.end)
        ev = events(f, flo, fhi)
        if not ev:
            print('hits    none')
            return
        top = max(l for _, l in ev)
        hits = [l for _, l in ev if l >= top - 3]
        level = statistics.median(hits)
        line = f'hits    {len(hits):4d} of {len(ev)} events  median {level:6.1f} dBFS (100 ms RMS)'
        if music_db is not None:
            line += f'  {level - music_db:+.1f} dB over the music'
        print(line)


if __name__ == '__main__':
    main()
