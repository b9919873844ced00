#!/usr/bin/env python3
"""speed-board.py LINK BAUD: a board on a pseudo-terminal behind the symbolic link LINK (a COM
port of Wine's), which answers the greeting's "OPEN" only while the line is set to BAUD, as a real
board does: osa.ini then shows the speed that osa-doctor found. It ends when its input closes.
"""
import os
import sys
import termios

# The shared board lives in tests/wine; no compiled copy of it is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from linked_board import LinkedBoard

REPLY = b"OSA board v2.0\r\n>\x17"  # the board ends every reply with ETB


def main():
    link, baud = sys.argv[1], int(sys.argv[2])
    speed = getattr(termios, "B%d" % baud)
    board = LinkedBoard(link)
    received = b""
    for got in board.received():
        received += got
        while b"\r\n" in received:
            command, received = received.split(b"\r\n", 1)
            if command == b"OPEN" and termios.tcgetattr(board.device)[5] == speed:
                board.send(REPLY)


if __name__ == "__main__":
    main()
