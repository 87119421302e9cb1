#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<target>/ from the cases of the unit
tests: small drop files, records, sequences, key streams, tagline files and
whole calls. Every seed is made here, findings included (a finding is kept by
adding it below, named for what it found), and a corpus holds nothing else:
files this script does not make are removed. What `make fuzz` finds stays in
the build directory (build-fuzz/fuzz-corpus/)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"\n~~~\n"


def crlf(lines, end=b"\r\n"):
    return b"".join(l.encode("latin-1") + end for l in lines)


MADE = {}


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)
    MADE.setdefault(target, set()).add(name)


DORINFO = ["my bbs", "JOHN", "SYSOP", "COM2", "2400 BAUD,N,8,1", " 0", "jane", "DOE",
           "Springfield, USA", "1", "100", "45"]
EXITINFO_SIZE = 2363


def exitinfo(a, d, lines):
    r = bytearray(EXITINFO_SIZE)
    r[0] = 0x55
    r[677], r[678], r[679], r[680] = a, 0xFF, 0, d
    r[723:725] = struct.pack("<H", lines)
    r[-1] = 0xAA
    return bytes(r)


write("dorinfo_fuzz", "crlf", crlf(DORINFO))
write("dorinfo_fuzz", "lf", crlf(DORINFO, b"\n"))
write("dorinfo_fuzz", "local_four_lines", crlf(["BBS", "A", "B", "COM0"]))
write("dorinfo_fuzz", "odd_numbers", crlf(DORINFO[:3] + ["COMx", "", "$7FFF", "a", "b", "", "-1",
                                                         "99999999999", "$fFfF"]) + b"\x1a tail")
write("dorinfo_fuzz", "with_exitinfo", crlf(DORINFO) + SEP + exitinfo(1, 0x80, 0x0132))

write("exitinfo_fuzz", "record", exitinfo(1, 0x80, 0x0132))
write("exitinfo_fuzz", "short", exitinfo(0, 0, 0)[:100])


def gap(port):
    l = ["x"] * 21
    l[0], l[4], l[9], l[10], l[14], l[18], l[19] = port, "19200", "JOHN SMITH", "Tulsa, OK", "50", "33", "GR"
    return l


def ra200(port):
    l = ["x"] * 31
    l[0], l[1], l[9], l[10], l[14], l[18], l[19] = port, "38400", "mary jones", "Leeds", "$20", "20", "GR"
    return l




def record(size, fields):
    r = bytearray(size)
    for at, kind, v in fields:
        if kind == "b":
            r[at] = v
        elif kind == "w":
            r[at:at + 2] = struct.pack("<H", v)
        else:
            r[at] = len(v)
            r[at + 1:at + 1 + len(v)] = v.encode()
    return bytes(r)


ra200_rec = record(214, [(0, "t", "JOHN SMITH"), (36, "t", "Johnny"), (72, "b", 2), (73, "w", 0x1234),
                         (75, "t", "Upstairs"), (101, "b", 3), (102, "b", 0x4B)])
write("useron_fuzz", "ra200", b"\x01" + bytes(214) + ra200_rec)
write("useron_fuzz", "ra11", b"\x00" + record(104, [(0, "t", "ANN"), (72, "b", 1), (101, "b", 0x42)]) * 3)
write("useron_fuzz", "qbbs276", b"\x03" + record(113, [(0, "t", "JOHN SMITH"), (72, "b", 1), (103, "b", 12)]))
write("useron_fuzz", "qbbs275", b"\x02" + record(66, [(0, "b", 200), (36, "b", 1), (39, "t", "Room")]) * 2)
write("useron_fuzz", "qbbs280", b"\x04" + bytes(300))

for name, text in [("decimal", b"123"), ("hex", b"  -$1F"), ("too_big", b"2147483648"),
                   ("junk", b"12x"), ("plus", b"+0"), ("empty", b"")]:
    write("strtonum_fuzz", name, text)

write("ansi_fuzz", "colour", b"[0;1;33;40m")
write("ansi_fuzz", "moves", b"\x1b[10;20H\x1b[5A\x1b[3B\x1b[99C\x1b[2D\x1b[s\x1b[u\x1b[K\x1b[2J")
write("ansi_fuzz", "many_fields", b"[1;5;31;32;33;34;35;36;37;40;41;42m")
write("ansi_fuzz", "far", b"[255;255f")

write("doorwrite_fuzz", "ansi_codes", b"\x11\x00\x0e\x00Hello \x0b[1Fworld\x0b[0A ok\x0b[zz")
write("doorwrite_fuzz", "plain_local", b"\x02\x01\x0f\x01Plain\r\nline\x07\x08")
write("doorwrite_fuzz", "long", b"\x19\x00\x07\x00" + b"x" * 250)

write("inputline_fuzz", "any_remote", b"\x00\x00\x46\x01hello there\r")
write("inputline_fuzz", "upper_echo", b"*\x01\x10\x02search\x08\x08me\r")
write("inputline_fuzz", "digits_local", b"\x00\x02\x05\x00" + b"12ab\x10345678\r")
write("inputline_fuzz", "special", b"\x00\x00\xff\x05\x01\x82\x9c\x00\x3b\r")

write("menu_fuzz", "pick", b"\x03Y4")
write("menu_fuzz", "search", b"\x03YSnumber 1\rN0YY")
write("menu_fuzz", "own", b"\x01YWmy own bad tag\rYN")
write("menu_fuzz", "more_local", b"\x02xyT7")
write("menu_fuzz", "decline", b"\x03N")

tags = crlf(["Tagline %02d of the file" % i for i in range(1, 16)])
write("taglines_fuzz", "plain", tags + SEP + b"file\r\n" + SEP + b"ag\r\n" + SEP + b"Y3")
write("taglines_fuzz", "search", tags + SEP + SEP + b"." + SEP + b"YS0\rY1")
write("taglines_fuzz", "few_lines", b"one\n  two\n\n\x1a" + SEP + b"*\r\n**\r\n" + SEP + b"o\n" + SEP + b"Y0")
write("taglines_fuzz", "empty", b"")
write("taglines_fuzz", "own_tag", tags + SEP + b"bad  \r\n" + SEP + SEP + b"YWbad bad luck\rYY")
# The finding of the ten-minute run: a typed LF split the personal tagline.
write("taglines_fuzz", "personal_tag_with_line_feed",
      crlf(["Tagline %02d of the file" % i for i in (1, 2, 3, 4)] + ["iaglTne 05 of the file",
           "Tagline 06 of theagline 08 of the file", "Tagline 18 of the file",
           "Tagline 18 of the file"] + ["Tagline %02d of the file" % i for i in (11, 12, 13)]
           + ["Tagline 14 of the fil%", "Tagline 15 of the file"])
      + SEP + b"bad  \r\n" + SEP + SEP + b"YWbad\xa0bad \n~~~\nbad  \r\n\n~~~\n\n~~~\nYWbad\xa0bad luck\rYY")

IAC, DO, WILL, SB, SE = 255, 253, 251, 250, 240
write("telnet_fuzz", "negotiation", bytes([7, IAC, WILL, 1, IAC, DO, 3, IAC, WILL, 0, IAC, DO, 24, IAC, SB, 24, 0])
      + b"xterm" + bytes([IAC, SE]) + b"Y")
write("telnet_fuzz", "line_ends", bytes([3]) + b"abc\r\ndef\r\x00ghi\r\rj\n")
write("telnet_fuzz", "iac_data", bytes([1, IAC, IAC]) + b"x" + bytes([IAC, 241, IAC, 246]))
write("telnet_fuzz", "naws", bytes([64, IAC, SB, 31, 0, 80, 0, 25, IAC, SE]) + b"4")

# cursor_report_fuzz: a terminal's answers to the ,auto question among keys.
write("cursor_report_fuzz", "answers", b"\x1b[6;14R\x1b[6;80R\x1b[6;15R")
write("cursor_report_fuzz", "among_keys", b"y\x1b[A\x1b[12;1Rn\xc3\xa9\x1b[12;80R\x1b[13;2R")
write("cursor_report_fuzz", "not_reports", b"\x1b[123456;1R\x1b[;5R\x1b[5;R\x1b[5;5\x1b[05;007R")

# keys_fuzz: the first byte picks the terminal (0 xterm, 1 linux, 2 built-in)
# and the piece size (byte // 3 % 16 + 1).
ESC = b"\x1b"
XTERM_F = [ESC + b"OP", ESC + b"OQ", ESC + b"OR", ESC + b"OS"] + \
    [ESC + b"[" + n + b"~" for n in (b"15", b"17", b"18", b"19", b"20", b"21")]
LINUX_F = [ESC + b"[[" + c for c in (b"A", b"B", b"C", b"D", b"E")] + \
    [ESC + b"[" + n + b"~" for n in (b"17", b"18", b"19", b"20", b"21")]
CURSOR = ESC + b"[A" + ESC + b"[B" + ESC + b"[C" + ESC + b"[D" + ESC + b"OA" + ESC + b"[H" + ESC + b"[F"
write("keys_fuzz", "xterm_f1_f10", bytes([0 + 3 * 15]) + b"".join(XTERM_F))
write("keys_fuzz", "linux_f1_f10", bytes([1 + 3 * 15]) + b"".join(LINUX_F))
write("keys_fuzz", "alt_d", bytes([0]) + ESC + b"d" + ESC + b"D" + b"x")
write("keys_fuzz", "cursor", bytes([1 + 3 * 2]) + CURSOR + ESC + b"[5~" + ESC + b"[6~" + ESC + b"[3~")
write("keys_fuzz", "lone_esc_typed", bytes([2 + 3 * 4]) + b"ab" + ESC + b"\x7f\x08\r\t" + ESC)

# keys_fuzz findings (docs/robustness.md): each once crashed or misread the
# sysop's key decoder.
write("keys_fuzz", "c1_csi_after_ff", b"\x00\x1bt\xed\xe1\r\xed\x1b\x7f\xff\x9b,\x0eD")
write("keys_fuzz", "c1_csi_intermediate", b"\x00\x1bt\x9b,\x0eD")
write("keys_fuzz", "csi_control_inside", b"z\x07\x1b[\x1b/H")
write("keys_fuzz", "csi_gt_unfilled", b"\xff\x1b[>S")
write("keys_fuzz", "csi_intermediate_crash", b"\x07\x1b[/H")
write("keys_fuzz", "csi_u_empty_param", b"h\x1b[;u")
write("keys_fuzz", "csi_u_overflow", b"d\x9b" + b"5" * 23 + b"u")
write("keys_fuzz", "meta_esc_before_dropped", b"\x00\x1b\x1b[;\x0eF[,\x0eF")
write("keys_fuzz", "buffer_full", bytes.fromhex(
    "9d9df50000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000002020202020202020202020202020202020202020202020202020202020202020"
    "20202020202020202020202020202000000000000000000000000000000000000000000000006b65795f6669"
    "6e0000000000000000000000002b000000000000000000000000000000000000000000000000000000000000"
    "00f5f1f57061726d5f75705f6d330000000000000000000000002b0000000000000000000000000000000000"
    "0000000000000000000000000000f5f1f57061726d5f75705f6d33f57061726d5f75705f6d33"))
# A CSI dropped from a character's lead byte on left that character open, so
# the one-byte CSI after it went to libtermkey as a continuation byte.
write("keys_fuzz", "csi_after_dropped_lead", bytes.fromhex(
    "0087878787878787878787878787878787878787878787878787872d1b4f501b4f511b4f521b4f531b5b3135cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd8787878787878787871b749b2c0e44cdcd7e"))

# call_fuzz: whole calls. A first line of options, then the drop file,
# TAGLINES.TXT, FFILTER.TXT, PFILTER.TXT, MSGTMP and the keys (call_fuzz.cpp).
CALL_TAGS = crlf(["Tagline %02d of the file, a bad one" % i for i in range(1, 21)]
                 + ["Luck is what you make of it", "Never say never"])
MESSAGE = b"Hello there.\r\n"


def call(name, options, keys, drop=None, tags=CALL_TAGS, ffilter=b"", pfilter=b"", msg=MESSAGE):
    drop = crlf(DORINFO[:3] + ["COM1"] + DORINFO[4:]) if drop is None else drop
    write("call_fuzz", name, options.encode() + b"\n" + SEP.join([drop, tags, ffilter, pfilter, msg, keys]))


LOCAL = crlf(DORINFO[:3] + ["COM0"] + DORINFO[4:])
call("pick", "", b"Y3")
call("decline", "", b"N")
call("ten_more_then_pick", "gap=50", b"yt7")
call("search", "", b"YSnever\rN0YY")
call("personal", "", b"YWmy own tagline here\rY")
call("filters_confirmed", "", b"Y2YY", ffilter=b"bad\r\n", pfilter=b"ag\r\n")
call("filters_declined", "", b"Y2N5Y", ffilter=b"bad\r\n", pfilter=b"ag\r\n")
# A filter matches the line as it is prepared, its "... " prefix included.
call("filter_masks_the_prefix", "", b"Y0Y", pfilter=b".\r\n")
call("local_console", "console", b"Y1", drop=LOCAL)
call("telnet", "telnet", b"\xff\xfd\x01\xff\xfb\x03Y\r\n\xff\xff4")
call("ctrl_z_message", "", b"Y0", msg=b"Text\r\n\x1a\x1a junk")
call("lf_message", "", b"Y0", msg=b"one\ntwo\n")
call("inactive", "hangup=never", b"Y")
call("midnight", "at=23:59:59.50 gap=700", b"Y8")
call("standing_clock", "pace=0", b"Y3")
call("hang_up_mid_output", "hangout=700", b"Y3")
call("hang_up_after_y", "hangin=1", b"Y3")
call("short_blocks", "block=3", b"Y3")
call("cts_refused", "refuse=65000", b"Y\x08\x08WX\x08\rY")
call("debug_rasem", "debug node=7 rasem=ok", b"Y3")
call("rasem_missing", "rasem=missing", b"Y3")
call("disk_full_at_append", "limit=20", b"Y3")
# Found: a disk that fills while DYRA-ERR.LOG is written left part of the
# entry in the log (the options line alone makes the call).
write("call_fuzz", "log_entry_cut", b"limit=20\n")
# Found: a disk that fills while the lines go over a Ctrl-Z tail longer than
# them. Putting the tail back overwrites the file's own bytes, which takes no
# room on a full disk; the virtual disk once counted it against the limit.
call("disk_full_over_a_long_tail", "limit=20", b"Y3", msg=b"Hello there.\r\n\x1a" + b"x" * 100)
call("write_error", "fault=err:40:3", b"Y3")
call("short_write", "fault=short:45:5", b"Y3")
call("message_vanishes", "fault=vanish:30:msgtmp", b"Y3")
call("taglines_vanish", "fault=vanish:12:taglines", b"YT3")
call("node_vanishes", "fault=vanish:5:node", b"Y3")
call("directory_untold", "fault=untold:1", b"Y3")
call("few_taglines", "", b"Y0", tags=b"one\n  two\n\n\x1a")
# Found: under a standing clock (a local call) the picks of a file come
# round again, one kept between take-backs, and the gathering never ended.
# The input as libFuzzer minimised it.
write("call_fuzz", "picks_come_round",
      b"drop=doorsys console\n\nx\nx\n3\nhn\n~~~\n\n~~W\r\x03Y4e\nTfaul\n\rlt\n\ner\n~~~\n\n~~~\n"
      b"\n~~~\n\x14\x00\n\n~~~\n\x03Y4e\rlt")
call("no_taglines", "", b"Y", tags=b"")
# What an attack from outside found, one seed each (the checker now fails
# every one of them as it was):
# a second door on the same message, letting its lock go after two
# seconds (its lines in place, or in a new file put in the old one's
# place), and one that holds it longer than the door waits (exit 32);
call("two_doors", "twodoor=2000", b"Y3")
call("two_doors_new_file", "twodoor=2000:mv", b"Y3")
call("two_doors_lock_kept", "twodoor=15000", b"Y3")
# a kill in the middle of the append, over a Ctrl-Z tail longer than the
# lines, with the new message renamed in (killed while the new one is
# written) or (no stand-in) written in place (killed after the lines, before
# the cut: found, the check took the tail behind the Ctrl-Z for text);
call("kill_in_the_append", "fault=kill:83", b"Y3", msg=b"Hello there.\r\n\x1a" + b"x" * 100)
call("kill_in_place", "standin=no fault=kill:81", b"Y3", msg=b"Hello there.\r\n\x1a" + b"x" * 100)
# escape sequences and bells in a tagline pack;
call("escape_taglines", "", b"Y0", tags=b"\x1b]0;TITLE\x07\x1b[5m Blink\x1b[2J\x07\r\n")
# a UTF-8 message, with a code page 437 and a UTF-8 tagline file;
call("utf8_message", "", b"Y0", tags=b"Caf\x82 au lait\r\n", msg="Grüße\r\n".encode())
call("utf8_message_utf8_tags", "", b"Y0", tags="Café naïve\r\n".encode(),
     msg="Grüße\r\n".encode())
# a message whose last line has no line end;
call("unended_message", "", b"Y3", msg=b"Hello there...")
# a node directory that cannot be listed (the first look for MSGTMP fails
# with access denied), and a drop file that cannot be opened for too many
# open files: a directory error and a run-time error, never 0 or 4;
call("directory_unreadable", "fault=err:1:0", b"Y3")
call("drop_file_too_many_open", "fault=err:4:10", b"Y3")
# a node number with a sign.
call("node_with_a_sign", "debug node=-7", b"Y3")
call("door32", "drop=door32", b"Y3", drop=b"2\r\n5\r\n38400\r\nFuzz BBS\r\n1\r\nJane Caller\r\nJANE\r\n100\r\n60\r\n1\r\n1\r\n")
# DOOR.SYS in each of its layouts, as the door reads it when it finds no
# DORINFO1.DEF (the old doorsys_fuzz's seeds).
call("door_sys", "drop=doorsys", b"Y3", drop=crlf(gap("COM1:")))
call("door_sys_local", "drop=doorsys console", b"Y3", drop=crlf(gap("COM0:"), b"\n"))
call("door_sys_ra200", "drop=doorsys", b"Y3", drop=crlf(ra200("COM2")))
call("door_sys_ra111", "drop=doorsys", b"Y3", drop=crlf(["PETER PAN", "2", "2400", "15", "G", "ignored"]))

# Each corpus is exactly what this script makes.
for target, names in MADE.items():
    d = os.path.join(HERE, "corpus", target)
    for f in os.listdir(d):
        if f not in names:
            os.remove(os.path.join(d, f))
