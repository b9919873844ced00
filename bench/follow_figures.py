#!/usr/bin/env python3
"""Figures of the board that follows the GUI (sync=on, busy=answer, clock=gui), on the emulated
board with its bytes at 1200 baud (--wire-speed 1200):

  - "stop" to "bestmove": both programs, 20 searches each stopped after 0.2 to 2 s, median and
    maximum;
  - a take-back, a jump to another game and a plain move: the board commands that each costs
    and their time on a 1200-baud line (both directions, 10 bits a byte), from the program's
    run trace;
  - a whole game of 60 s for each side without increment, the board thinking 4 s a move,
    against Stockfish: the time Dorvane used and the number of moves.

    python3 bench/follow_figures.py [BUILD_DIR]
"""
import os
import pathlib
import random
import statistics
import subprocess
import sys
import tempfile
import time
import functools

print = functools.partial(print, flush=True)

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
BYTE_MS = 10 * 1000 / 1200
INI = "busy=answer\nsync=on\nclock=gui\npv=uci\n"
ESCAPES = {"\\r": 1, "\\n": 1, "\\\\": 1}


class Program:
    """A program behind the emulated board, in a folder with the settings above and a run trace."""

    def __init__(self, name, board_options):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="osa-follow-"))
        (self.folder / "osa.ini").write_text(INI)
        self.trace = self.folder / "run.trace"
        command = [str(BUILD / "osa-emulator"), "--wire-speed", "1200", *board_options, "--", str(BUILD / name)]
        self.process = subprocess.Popen(command, cwd=self.folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=dict(os.environ, OSA_TRACE=str(self.trace)), text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def until(self, word):
        for line in self.process.stdout:
            if line.startswith(word):
                return line.split()
        raise RuntimeError("the program ended before " + word)

    def close(self):
        self.send("quit")
        self.process.wait(timeout=10)


def stop_latency(name, board_options, go):
    program = Program(name, board_options)
    random.seed(1)
    times = []
    for move in ("e2e4", "d2d4", "g1f3", "c2c4") * 5:
        program.send("ucinewgame")
        program.send("position startpos moves " + move)
        program.send(go)
        time.sleep(random.uniform(0.2, 2.0))
        asked = time.monotonic()
        program.send("stop")
        program.until("bestmove")
        times.append((time.monotonic() - asked) * 1000)
    program.close()
    print("%-9s stop to bestmove, 20 searches at 1200 baud: median %.0f ms, maximum %.0f ms"
          % (name, statistics.median(times), max(times)))


def wire_bytes(entry):
    text = entry.split(" ", 2)[2] if entry.count(" ") >= 2 else ""
    return len(text) - sum(text.count(e) for e in ESCAPES) - 3 * text.count("\\x")


def commands_after(trace, position_line):
    """The board commands that a "position " line costs before its last move goes in at "go",
    and their bytes both ways."""
    entries = [line.split(None, 1)[1] for line in trace.read_text().splitlines()]
    start = max(i for i, e in enumerate(entries) if e == "from-gui " + position_line + "\\n")
    last = position_line.split()[-1]
    gui_move = "to-board MOVE " + last[:2] + "-" + last[2:] + "\\r\\n"
    commands, size = 0, 0
    for entry in entries[start + 1:]:
        if entry == gui_move:
            break
        if entry.startswith("to-board") or entry.startswith("from-board"):
            size += wire_bytes("0 " + entry)
            commands += entry.startswith("to-board")
    return commands, size


def costs():
    program = Program("Dorvane", ["--think", "300", "--seed", "4"])
    program.send("ucinewgame")
    cases = (("a plain move after ucinewgame", "position startpos moves e2e4"),
             ("a take-back of two plies", "position startpos moves d2d4"),
             ("a new game without ucinewgame", "position startpos moves g1f3 g8f6 c2c4 e7e6 b1c3"))
    for _, line in cases:
        program.send(line)
        program.send("go movetime 1000")
        program.until("bestmove")
    program.close()
    for label, line in cases:
        commands, size = commands_after(program.trace, line)
        print("Dorvane   %s: %d board commands before the GUI's move goes in, %d bytes, %.0f ms at 1200 baud"
              % (label, commands, size, size * BYTE_MS))


def clock_game():
    folder = pathlib.Path(tempfile.mkdtemp(prefix="osa-clock-"))
    (folder / "osa.ini").write_text(INI)
    dorvane = "%s --think 4000 -- %s" % (BUILD / "osa-emulator", BUILD / "Dorvane")
    result = subprocess.run([str(BUILD / "osa-match"), "--white", dorvane, "--black", "/usr/games/stockfish",
                             "--time", "60000", "--inc", "0", "--max-moves", "80"],
                            cwd=folder, capture_output=True, text=True, timeout=1200)
    lines = result.stdout.splitlines()
    print("Dorvane   a game of 60 s a side, the board thinking 4 s a move: "
          + next((l for l in lines if l.startswith("Time used")), "no time line") + "; "
          + next((l for l in lines if l.startswith("Result")), "no result"))


stop_latency("Dorvane", ["--think", "8000"], "go infinite")
stop_latency("Quillrand", ["--human", "random", "--human-delay", "600000"], "go")
costs()
clock_game()
