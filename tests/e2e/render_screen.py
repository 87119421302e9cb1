#!/usr/bin/python3
"""Renders the bytes a caller received on an 80 x 25 terminal emulator (pyte).

Usage: render_screen.py FILE

FILE holds the caller's bytes in code page 437. They are decoded from the
code page (control codes stay controls) and fed to pyte, a VT100-style
terminal. Printed: the 25 rows of characters between bars, then a colour map
of the same 25 x 80 cells with one letter per colour pair, then the legend
of the letters. A blank cell on black shows as a blank in the map whatever
its foreground; colours are the PC's sixteen, bold taking the bright half
as on a BBS terminal. pyte does not keep blinking, so the map cannot show it.

One thing is taken from BBS terminals rather than from the VT100: a form
feed starts a new page (clears the screen, cursor to the top left), which is
how the door clears the screen of a caller without ANSI. ESC [2J keeps its
VT100 meaning (the cursor stays), so a door must home the cursor itself.
"""

import sys

import pyte

COLS, ROWS = 80, 25

# ANSI colour names as pyte gives them, by their PC colour number.
PC_OF_ANSI = {
    "black": 0, "blue": 1, "green": 2, "cyan": 3,
    "red": 4, "magenta": 5, "brown": 6, "white": 7,
}
PC_NAMES = [
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red",
    "light magenta", "yellow", "white",
]
KEYS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def pc_colour(name, default, bright):
    n = PC_OF_ANSI.get(name, default)
    return n + 8 if bright and n < 8 else n


def render(data):
    screen = pyte.Screen(COLS, ROWS)
    stream = pyte.Stream(screen)
    for n, page in enumerate(data.decode("cp437").split("\f")):
        if n > 0:  # the form feed: a new page
            screen.erase_in_display(2)
            screen.cursor_position()
        stream.feed(page)
    rows, colour_rows, legend = [], [], {}
    for y in range(ROWS):
        line, colours = [], []
        for x in range(COLS):
            cell = screen.buffer[y][x]
            ch = cell.data or " "
            fg = pc_colour(cell.fg, 7, cell.bold)
            bg = pc_colour(cell.bg, 0, False)
            if cell.reverse:
                fg, bg = bg, fg
            line.append(ch)
            if ch == " " and bg == 0:
                colours.append(" ")
                continue
            pair = (fg, bg)
            if pair not in legend:
                legend[pair] = KEYS[len(legend) % len(KEYS)]
            colours.append(legend[pair])
        rows.append("|" + "".join(line) + "|")
        colour_rows.append("|" + "".join(colours) + "|")
    out = rows + ["colours:"] + colour_rows + ["legend:"]
    for (fg, bg), key in legend.items():
        out.append("%s = %s on %s" % (key, PC_NAMES[fg], PC_NAMES[bg]))
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: render_screen.py FILE")
    with open(sys.argv[1], "rb") as f:
        sys.stdout.buffer.write(render(f.read()).encode("utf-8"))


if __name__ == "__main__":
    main()
