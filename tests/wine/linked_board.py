"""A board on a pseudo-terminal behind a symbolic link, which Wine's port mapping names as a COM
port: the scripts that play such a board (tests/installer/speed-board.py,
tests/windows/echo-board.py) read the program's bytes through it until their standard input
closes.
"""
import os
import pty
import select
import sys
import tty


class LinkedBoard:
    def __init__(self, link):
        self.link = link
        self.board, self.device = self._serve()

    def _serve(self):
        """A new pseudo-terminal behind the link: its two ends. The board keeps the device's end
        open too, so that its own end never reads a hang-up while no program has the port open;
        both ends are raw, so that nothing comes back that the program did not send."""
        board, device = pty.openpty()
        tty.setraw(board)
        tty.setraw(device)
        os.symlink(os.ttyname(device), self.link + ".new")
        os.replace(self.link + ".new", self.link)
        return board, device

    def replug(self):
        """Both ends closed, as a board that is switched off, and a fresh pseudo-terminal served."""
        os.close(self.board)
        os.close(self.device)
        self.board, self.device = self._serve()

    def send(self, data):
        os.write(self.board, data)

    def received(self):
        """The program's bytes as they come, until the standard input closes."""
        while True:
            ready, _, _ = select.select([self.board, sys.stdin], [], [])
            if sys.stdin in ready and not os.read(sys.stdin.fileno(), 1):
                return
            if self.board in ready:
                yield os.read(self.board, 4096)
