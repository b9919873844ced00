#!/usr/bin/env python3
"""speed-board.py LINK BAUD: a board on a pseudo-terminal behind the symbolic link LINK (a COM
port of Wine's), which answers the greeting's "OPEN" only while the line is set to BAUD, as a real
board does: osa.ini then shows the speed that osa-doctor found. It ends when its input closes.
"""
import os
import pty
import select
import sys
import termios
import tty

REPLY = b"OSA board v2.0\r\n>\x17"  # the board ends every reply with ETB


def main():
    link, baud = sys.argv[1], int(sys.argv[2])
    speed = getattr(termios, "B%d" % baud)
    # The board keeps the device's end open too, so that its own end never reads a hang-up while
    # no program has the port open.
    board, device = pty.openpty()
    tty.setraw(board)
    tty.setraw(device)
    os.symlink(os.ttyname(device), link + ".new")
    os.replace(link + ".new", link)
    received = b""
    while True:
        ready, _, _ = select.select([board, sys.stdin], [], [])
        if sys.stdin in ready and not os.read(sys.stdin.fileno(), 1):
            return
        if board not in ready:
            continue
        received += os.read(board, 4096)
        while b"\r\n" in received:
            command, received = received.split(b"\r\n", 1)
            if command == b"OPEN" and termios.tcgetattr(device)[5] == speed:
                os.write(board, REPLY)


if __name__ == "__main__":
    main()
