#!/usr/bin/env python3
"""A board for the serial line's tests under Wine: it sends back every byte it gets.

    echo-board.py LINK

serves a pseudo-terminal behind the symbolic link LINK (Wine's port mapping names LINK as a COM
port). Bytes with ENQ (5) among them come back 300 ms late, as a board's answer that takes a
while. EOT (4) makes it close its end, as a board that is switched off does, and serve a fresh
pseudo-terminal behind LINK. It ends when its standard input closes.
"""
import os
import sys
import time

# The shared board lives in tests/wine; no compiled copy of it is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from linked_board import LinkedBoard

EOT = b"\x04"
ENQ = b"\x05"


def main():
    board = LinkedBoard(sys.argv[1])
    for got in board.received():
        if EOT in got:
            board.replug()
        else:
            if ENQ in got:
                time.sleep(0.3)
            board.send(got)


if __name__ == "__main__":
    main()
