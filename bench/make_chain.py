#!/usr/bin/env python3
"""Makes one chain of folders "d", each below the one before, and "ende.txt" in
the deepest: python3 bench/make_chain.py ROOT LEVELS. Made with mkdirat/openat,
so its depth is not bounded by PATH_MAX. ROOT must exist."""
import os
import sys

root, levels = sys.argv[1], int(sys.argv[2])
fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
for _ in range(levels):
    os.mkdir("d", dir_fd=fd)
    nfd = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = nfd
os.close(os.open("ende.txt", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
os.close(fd)
