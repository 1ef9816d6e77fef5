#!/usr/bin/env python3
"""Writes the busy hub of the benchmark: examples/board/ grown to 999 echoes
with F bags, 300 links, 3000 gconsol.ctl entries, 999 ACCEPT lines over five
include levels, a gtnet.log of --log-lines lines and --reports report data
files in a folder of their own.

The board is 012/045 in the week of 14 December 2009 (Monday, net mail day
8382); the log is new on the Monday and holds the first two weeks of December.
"""
import argparse
import os
import shutil
import struct
import sys

ECHOES = 999
LINKS = 300
SENDS_PER_LINK = 10
ROUTING_FILES = 5
MONDAY = 8382


def echo(i):
    """The i-th echo (0-based) as (group, number)."""
    return 1 + i // 100, 1 + i % 100


def link(k):
    """The k-th link (0-based) as (net, node)."""
    return 10 + k // 20, 1 + k % 20


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def board(root, example):
    shutil.copytree(example, root, dirs_exist_ok=True)
    gt = os.path.join(root, "GT")
    for name in os.listdir(os.path.join(root, "MAILIN")):
        os.remove(os.path.join(root, "MAILIN", name))
    # One bag per echo, of the week before the Monday.
    for i in range(ECHOES):
        g, n = echo(i)
        write(os.path.join(root, "MAILIN", "F%04d%03d.E%02d" % (MONDAY - 1 - i % 7, n, g)), b"bag")

    links = [link(k) for k in range(LINKS)]
    write(os.path.join(gt, "nodelist.bbs"),
          crlf(("%03d/%03d Hub Link %-15d" % (net, node, k)).ljust(61) + "Sysop %-12d" % k
               for k, (net, node) in enumerate(links)))
    write(os.path.join(gt, "echolist.bbs"),
          crlf("E%02d/%03dA %-29s" % (*echo(i), "Echo %d" % i) for i in range(ECHOES)))

    # gconsol.ctl: ten echoes for each link, in net/node order; its backup
    # is the same, so the run sends no change notices.
    consol = b"".join(struct.pack("<5h", net, node, *echo((k * 37 + j * 101) % ECHOES), MONDAY - 1)
                      for k, (net, node) in enumerate(links) for j in range(SENDS_PER_LINK))
    write(os.path.join(root, "MAILOUT", "gconsol.ctl"), consol)
    write(os.path.join(root, "gt_e_dir.all", "lnkhold", "gconsol.bbk"), consol)

    # The routing file and four nested includes, 999 ACCEPT lines in all.
    per_file = -(-ECHOES // ROUTING_FILES)
    for level in range(ROUTING_FILES):
        lines = ["; routing of the busy hub, level %d" % level]
        if level == 0:
            lines.append("ROUTING INSTRUCTIONS")
        for i in range(level * per_file, min(ECHOES, (level + 1) * per_file)):
            net, node = links[i % LINKS]
            lines.append("ACCEPT E%02d/%03d -> %03d/%03d" % (*echo(i), net, node))
        if level + 1 < ROUTING_FILES:
            lines.append("$ route%d.bbs" % (level + 1))
        if level == 0:
            lines.append("END")
        lines.append("; end of level %d" % level)
        write(os.path.join(gt, "routing.bbs" if level == 0 else "route%d.bbs" % level), crlf(lines))


def log(path, lines, first_line_of_day=1):
    """gtnet.log: sessions with the links through 1 to 14 December."""
    with open(path, "wb") as f:
        f.write(b"GT 1600 network log\r\nlog started 12/14/09 by GT\r\n")
        chunk = []
        for i in range(lines):
            day = first_line_of_day + i * 14 // max(lines, 1)
            # HOST and ACCEPTED lines take turns through all the links.
            net, node = link(((i // 4) * 2 + i % 2) * 7 % LINKS)
            minute = i % 1440
            stamp = "12/%02d/09 %02d:%02d" % (day, minute // 60, minute % 60)
            kind = i % 4
            if kind == 0:
                text = "%s  HOST     %03d/%03d mail session" % (stamp, net, node)
            elif kind == 1:
                text = "%s  ACCEPTED   %03d/%03d inbound" % (stamp, net, node)
            else:
                text = "%s  END      session ok %d msgs" % (stamp, i % 97)
            chunk.append(text)
            if len(chunk) == 10000:
                f.write(crlf(chunk))
                chunk = []
        f.write(crlf(chunk))


def report_file(k):
    """A whole type-3 report data file of about 5.3 KB."""
    nodes, echoes, sends_each = 300, 430, 1
    out = [struct.pack("<iB", 0x3B2A5000, 3), struct.pack("<iB", 12045, 4),
           struct.pack("<iB", nodes, 0xFF)]
    sends = 0
    for n in range(nodes):
        s = sends_each if n % 3 else 0
        # Every echo has one source: the first boards feed two, so the
        # source counts add up to the echo records, as a board writes them.
        fed = 2 if n < echoes - nodes else 1
        out.append(struct.pack("<iBhh", 10000 + n + k, 7, fed, s))
        sends += s
    out.append(struct.pack("<iB", echoes, 0xFF))
    out.extend(struct.pack("<iB", 1000 + e, 0xFE) for e in range(echoes))
    out.extend(struct.pack("<h", 1 + s % echoes) for s in range(sends))
    return b"".join(out)


def reports(folder, count):
    os.makedirs(folder, exist_ok=True)
    kinds = ["zq%06d.rrr", "ag%06d.rrr", "zq%06d.lll", "ag%06d.lll"]
    for k in range(count):
        write(os.path.join(folder, kinds[k % 4] % (k // 4)), report_file(k % 50))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("root", help="the board's drive C: (created)")
    p.add_argument("--log-lines", type=int, default=1_000_000)
    p.add_argument("--log", help="write only a gtnet.log of --log-lines lines here")
    p.add_argument("--reports", type=int, default=0, help="report data files to write")
    p.add_argument("--reports-dir", help="their folder (default ROOT/MAILIN/FILEIN)")
    p.add_argument("--example", default=os.path.join(os.path.dirname(__file__), "..",
                                                     "examples", "board"))
    a = p.parse_args()
    if a.log:
        log(a.log, a.log_lines)
        return 0
    board(a.root, a.example)
    log(os.path.join(a.root, "GT", "gtnet.log"), a.log_lines)
    if a.reports:
        reports(a.reports_dir or os.path.join(a.root, "MAILIN", "FILEIN"), a.reports)
    return 0


if __name__ == "__main__":
    sys.exit(main())
