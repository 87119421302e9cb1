#!/usr/bin/python3
"""A caller on a terminal emulator (pyte) that calls the door over a socket.

Usage: pyte_caller.py PORT TERMINAL KEYS OUT

Connects to 127.0.0.1:PORT, types KEYS at once (before the door has said
anything), and shows what the door sends on an 80 x 25 pyte screen that
already holds a BBS's last screen (a menu, the cursor after its prompt).
TERMINAL says what kind of terminal the caller has:

  utf8    decodes the door's bytes as UTF-8 and answers cursor-position
          requests (ESC [6n), as a terminal emulator on Linux does;
  cp437   decodes them as code page 437 and answers, as a BBS terminal does;
  silent  decodes them as code page 437 and never answers.

Telnet commands are taken out of what arrives and never answered. Written to
OUT when the door hangs up (or after 15 s), each part under its own line:
  "bbs ROW COLUMN": the screen before the call and its cursor (from 1);
  "before ROW COLUMN": the same when the door's first screen begins (its
      first form feed or ESC [2J), i.e. after anything the door did before
      it ("before none" and no rows when no screen began);
  "screen": the screen when the door hung up;
  "received": one line, the door's bytes without the telnet commands, as hex.
"""

import codecs
import socket
import sys
import time

import pyte

COLS, ROWS = 80, 25
IAC, SB, SE = 0xFF, 0xFA, 0xF0
FIRST_SCREEN = (b"\x0c", b"\x1b[2J")
TIMEOUT = 15.0

BBS_SCREEN = [
    "Tessaravolin BBS - message menu",
    "",
    "  [E] Enter a message      [R] Read messages",
    "  [Q] Quit to the main menu",
    "",
    "Your choice? ",
]


class Terminal(pyte.Screen):
    """pyte's screen, answering what it is asked on the socket."""

    def __init__(self, sock, answers):
        super().__init__(COLS, ROWS)
        self.sock = sock
        self.answers = answers

    def write_process_input(self, data):
        if self.answers:
            self.sock.sendall(data.encode("ascii"))


def without_telnet(data, state):
    """The data bytes of `data`; `state` carries a command across reads."""
    out = bytearray()
    for b in data:
        s = state["s"]
        if s == "data":
            if b == IAC:
                state["s"] = "iac"
            else:
                out.append(b)
        elif s == "iac":
            if b == IAC:
                out.append(b)
                state["s"] = "data"
            elif b == SB:
                state["s"] = "sb"
            elif 0xFB <= b <= 0xFE:
                state["s"] = "option"
            else:
                state["s"] = "data"
        elif s == "option":
            state["s"] = "data"
        elif s == "sb":
            if b == IAC:
                state["s"] = "sb-iac"
        elif s == "sb-iac":
            state["s"] = "data" if b == SE else "sb"
    return bytes(out)


def shown(screen):
    return ["".join(screen.buffer[y][x].data for x in range(COLS)) for y in range(ROWS)]


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: pyte_caller.py PORT TERMINAL KEYS OUT")
    port, kind, keys, out_path = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    screen = Terminal(sock, answers=kind != "silent")
    stream = pyte.Stream(screen)
    stream.feed("\r\n".join(BBS_SCREEN))
    bbs_screen, bbs_cursor = shown(screen), [screen.cursor.y, screen.cursor.x]
    decode = codecs.getincrementaldecoder("utf-8" if kind == "utf8" else "cp437")("replace")

    if keys:
        sock.sendall(keys.encode("ascii"))
    state = {"s": "data"}
    received = b""
    before_door, cursor_before_door = None, None
    deadline = time.monotonic() + TIMEOUT
    sock.settimeout(0.2)
    while time.monotonic() < deadline:
        try:
            data = sock.recv(4096)
        except socket.timeout:
            continue
        except ConnectionError:
            break
        if not data:
            break
        data = without_telnet(data, state)
        if before_door is None:
            # Up to the first screen's first byte, then the rest.
            seen = received + data
            at = min((seen.find(m) for m in FIRST_SCREEN if m in seen), default=-1)
            if at >= 0:
                head = data[: max(0, at - len(received))]
                stream.feed(decode.decode(head))
                before_door = shown(screen)
                cursor_before_door = [screen.cursor.y, screen.cursor.x]
                data_rest = data[len(head):]
                received += head
                stream.feed(decode.decode(data_rest))
                received += data_rest
                continue
        stream.feed(decode.decode(data))
        received += data
    sock.close()
    with open(out_path, "w", encoding="utf-8") as f:
        def part(head, cursor, lines):
            f.write(head + (" %d %d" % (cursor[0] + 1, cursor[1] + 1) if cursor else "") + "\n")
            f.writelines(line + "\n" for line in lines)

        part("bbs", bbs_cursor, bbs_screen)
        if before_door is None:
            f.write("before none\n")
        else:
            part("before", cursor_before_door, before_door)
        part("screen", None, shown(screen))
        f.write("received\n" + received.hex() + "\n")

if __name__ == "__main__":
    main()
