#!/usr/bin/env python3
"""Writes a drawing of N one-line blocks, each placed by one INSERT: the case where a drawer walks
the insert list once per block record, which must not cost N * N.

    python3 bench/gen_blocks.py 10000 > blocks10k.dxf
"""
import sys


def main() -> None:
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    out = sys.stdout
    out.write("0\nSECTION\n2\nBLOCKS\n")
    for i in range(count):
        out.write(f"0\nBLOCK\n2\nB{i}\n10\n0.0\n20\n0.0\n")
        out.write("0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n1.0\n21\n1.0\n")
        out.write("0\nENDBLK\n")
    out.write("0\nENDSEC\n0\nSECTION\n2\nENTITIES\n")
    side = int(count ** 0.5) + 1
    for i in range(count):
        out.write(f"0\nINSERT\n2\nB{i}\n8\n0\n10\n{(i % side) * 2.0}\n20\n{(i // side) * 2.0}\n")
    out.write("0\nENDSEC\n0\nEOF\n")


if __name__ == "__main__":
    main()
