#!/usr/bin/env python3
"""Writes the report data files of a generated net in the layout linkstat
writes them (nodes by key with the source markers last, echoes by source,
sends grouped by node): boards on a ring with cross links, each sponsoring
two echoes and feeding on what its neighbours send it.

  gen_reports.py DIR BOARDS [COPIES]

DIR gets AGnnnmmm.RRR for every board; with COPIES, that many files in all:
the boards' files again and again under further names (AG and ZQ, .RRR and
.LLL), as a hub collects week after week.
"""
import random
import struct
import sys

NO_SOURCE, SPONSORED = 9999999, 8888888


def stamp(year, month, day, hour, minute):
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5)


def key(i):
    return (1 + i // 40) * 1000 + 1 + i % 40


def report(i, boards, rng):
    me = key(i)
    neighbours = sorted({key((i + 1) % boards), key((i - 1) % boards), key(rng.randrange(boards))} - {me})
    # Echoes: this board sponsors two, the rest come from its neighbours.
    echoes = []  # (echo, source, status)
    for k in range(2):
        echoes.append((1000 + (i * 2 + k) % 999, SPONSORED, rng.choice([0, 1, 2, 3])))
    for n in neighbours:
        for k in range(rng.randrange(2, 6)):
            status = rng.choice([0, 1, 2, 3, 4, 5, 9, 12, 254])
            echoes.append((2000 + rng.randrange(8000), n, status))
    if rng.random() < 0.1:
        echoes.append((30000 + i % 999, NO_SOURCE, 254))
    seen, unique = set(), []
    for e in echoes:
        if e[0] not in seen:
            seen.add(e[0])
            unique.append(e)
    unique.sort(key=lambda e: e[1])
    nodes = sorted(set(neighbours) | {e[1] for e in unique})
    sends = {n: [] for n in nodes}
    for pos, e in enumerate(unique, 1):
        for n in neighbours:
            if n != e[1] and rng.random() < 0.5:
                sends[n].append(pos)
    out = struct.pack('<iB', stamp(2009, 12, 17, 10, i % 60), 3) + struct.pack('<iB', me, 4)
    out += struct.pack('<iB', len(nodes), 255)
    for n in nodes:
        days = rng.randrange(1, 8) if n in neighbours else 0
        out += struct.pack('<iBhh', n, days, sum(1 for e in unique if e[1] == n), len(sends[n]))
    out += struct.pack('<iB', len(unique), 255)
    for e in unique:
        out += struct.pack('<iB', e[0], e[2])
    for n in nodes:
        for p in sends[n]:
            out += struct.pack('<h', p)
    return me, out


def main():
    folder, boards = sys.argv[1], int(sys.argv[2])
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else boards
    rng = random.Random(1990)
    files = [report(i, boards, rng) for i in range(boards)]
    if copies == boards:
        for me, data in files:
            with open('%s/AG%06d.RRR' % (folder, me), 'wb') as f:
                f.write(data)
        return
    for n in range(copies):
        me, data = files[n % boards]
        name = '%s%06d.%s' % ('AG' if n % 2 == 0 else 'ZQ', n, 'RRR' if n // 2 % 2 == 0 else 'LLL')
        with open('%s/%s' % (folder, name), 'wb') as f:
            f.write(data)

main()
