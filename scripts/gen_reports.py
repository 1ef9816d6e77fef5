#!/usr/bin/env python3
"""Writes the report data files of a generated net in the layout linkstat
writes them (nodes by key with the source markers last, echoes by source,
sends grouped by node): boards on a ring with cross links, each sponsoring
two echoes and feeding on what its neighbours send it.

  gen_reports.py DIR BOARDS [COPIES] [--week N] [--skip NNN/MMM,...] [--lists GTDIR]

DIR gets AGnnnmmm.RRR for every board; with COPIES, that many files in all:
the boards' files again and again under further names (AG and ZQ, .RRR and
.LLL), as a hub collects week after week. --week N writes the net's files
N weeks after the first (the same net, other connect days); --skip leaves
out the files of the boards named, as if they had not reported; --lists
writes the net's nodelist.bbs (every board, and two that never report) and
echolist.bbs (a title for each echo) into GTDIR.
"""
import datetime
import random
import struct
import sys

NO_SOURCE, SPONSORED = 9999999, 8888888


def stamp(year, month, day, hour, minute):
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5)


def key(i):
    return (1 + i // 40) * 1000 + 1 + i % 40


def report(i, boards, rng, week):
    me = key(i)
    neighbours = sorted({key((i + 1) % boards), key((i - 1) % boards), key(rng.randrange(boards))} - {me})
    # Echoes: this board sponsors two, the rest come from its neighbours.
    echoes = []  # (echo, source, status)
    for k in range(2):
        echoes.append((1000 + (i * 2 + k) % 999, SPONSORED, rng.choice([0, 1, 2, 3])))
    for n in neighbours:
        for k in range(rng.randrange(2, 6)):
            status = rng.choice([0, 1, 2, 3, 4, 5, 9, 12, 20, 45, 254])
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
    day = datetime.date(2009, 12, 17) + datetime.timedelta(weeks=week)
    days_rng = random.Random(week * 100003 + i)
    out = struct.pack('<iB', stamp(day.year, day.month, day.day, 10, i % 60), 3)
    out += struct.pack('<iB', me, 4)
    out += struct.pack('<iB', len(nodes), 255)
    for n in nodes:
        days = rng.randrange(1, 8) if n in neighbours else 0
        if days and week:
            days = days_rng.randrange(0, 8)
        out += struct.pack('<iBhh', n, days, sum(1 for e in unique if e[1] == n), len(sends[n]))
    out += struct.pack('<iB', len(unique), 255)
    for e in unique:
        out += struct.pack('<iB', e[0], e[2])
    for n in nodes:
        for p in sends[n]:
            out += struct.pack('<h', p)
    return me, out


WORDS = ['Chat', 'Sysops', 'Ham radio', 'Programming', 'Games', 'Trading post', 'Science',
         'Music', 'Books', 'Pets', 'Weather', 'Politics', 'Genealogy', 'Cooking', 'Movies']


def write_lists(folder, boards, files):
    with open('%s/nodelist.bbs' % folder, 'wb') as f:
        for i in range(boards + 2):
            k = key(i)
            head = '%03d/%03d Board %d' % (k // 1000, k % 1000, i + 1)
            f.write(('%-61s%s\r\n' % (head, 'Sysop %d' % (i + 1))).encode('ascii'))
    echoes = set()
    for _, data in files:
        nodes = struct.unpack_from('<i', data, 10)[0]
        at = 15 + 9 * nodes
        count = struct.unpack_from('<i', data, at)[0]
        for e in range(count):
            echoes.add(struct.unpack_from('<i', data, at + 5 + 5 * e)[0])
    with open('%s/echolist.bbs' % folder, 'wb') as f:
        for e in sorted(echoes):
            title = '%s %d' % (WORDS[e % len(WORDS)], e % 97)
            f.write(('E%02d/%03d  %-29s\r\n' % (e // 1000, e % 1000, title)).encode('ascii'))


def main():
    args, week, skip, lists = [], 0, set(), None
    argv = sys.argv[1:]
    while argv:
        a = argv.pop(0)
        if a == '--week':
            week = int(argv.pop(0))
        elif a == '--lists':
            lists = argv.pop(0)
        elif a == '--skip':
            skip = {int(k.replace('/', '')) for k in argv.pop(0).split(',') if k}
        else:
            args.append(a)
    folder, boards = args[0], int(args[1])
    copies = int(args[2]) if len(args) > 2 else boards
    rng = random.Random(1990)
    files = [report(i, boards, rng, week) for i in range(boards)]
    if lists:
        write_lists(lists, boards, files)
    if copies == boards:
        for me, data in files:
            if me in skip:
                continue
            with open('%s/AG%06d.RRR' % (folder, me), 'wb') as f:
                f.write(data)
        return
    for n in range(copies):
        me, data = files[n % boards]
        name = '%s%06d.%s' % ('AG' if n % 2 == 0 else 'ZQ', n, 'RRR' if n // 2 % 2 == 0 else 'LLL')
        with open('%s/%s' % (folder, name), 'wb') as f:
            f.write(data)

main()
