#!/usr/bin/env python3
"""Writes the hand-made seeds of the interface harnesses (fuzz/corpus/editor_ui
and fuzz/corpus/player_ui): event streams, in the byte layout fuzz/ui_events.h
reads, that reach each button, menu, box and dialog of the two programs. Run
again only to change the seeds."""
import os

here = os.path.dirname(os.path.abspath(__file__))

# The event kinds, in the order of EventKind.
KEY, CHAR, HOST_KEY, MOVE, PRESS, RELEASE, CLICK, CLICK_SPOT, DRAG, WAIT, CLOSE, TEXT = range(12)
# Indices into the key table of ui_events.cpp.
ESC, ENTER, TAB, BACKSPACE, SPACE, UP, DOWN, LEFT, RIGHT = range(9)
CTRL_Z, CTRL_Y = 22, 23
# SDL's scan codes of the letters start at 4; the modifier byte's bits: 1 Shift, 2 Ctrl, 4 Alt.
def host_letter(c, mods):
    return [HOST_KEY, ord(c.lower()) - ord("a"), mods]


def text(s):
    out = []
    for k in range(0, len(s), 8):
        part = s[k:k + 8]
        out += [TEXT, len(part) - 1] + [ord(c) - 32 for c in part]
    return out


def key(k):
    return [KEY, k]


def spot(k, right=False):
    return [CLICK_SPOT, k + (192 if right else 0)]


def wait(v):
    return [WAIT, v]


def put(harness, name, events):
    path = os.path.join(here, "corpus", harness, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(bytes(events))


# ---- The editor: spots in the order of editor_ui_fuzz.cpp's table.
LOAD, SAVE, TOTAL, START, END, QUIT, GO, FORMAT, MODE, FLIP = range(10)
TOP_MIDDLE, LEFT_MIDDLE = 18, 20
put("editor_ui", "save.bin", spot(SAVE) + text("M1") + key(ENTER))
put("editor_ui", "save_then_load.bin", spot(SAVE) + text("M1") + key(ENTER) + spot(LOAD) + text("M1") + key(ENTER))
put("editor_ui", "load_missing.bin", spot(LOAD) + text("NONE") + key(ENTER) + wait(200) + key(ESC))
put("editor_ui", "frame_values.bin",
    spot(TOTAL) + text("9") + key(ENTER) + spot(START) + text("2") + key(ENTER) + spot(END) + text("300") + key(ENTER))
put("editor_ui", "go_three_frames.bin", spot(TOTAL) + text("3") + key(ENTER) + spot(GO) + wait(255))
put("editor_ui", "formats_and_mode.bin", spot(FORMAT) + spot(FORMAT) + spot(MODE) + spot(FLIP) + spot(FLIP))
put("editor_ui", "preview.bin", [CHAR, ord("p") - 32] + wait(255) + key(SPACE) + wait(100) + key(ESC))
put("editor_ui", "lines_and_undo.bin",
    spot(TOP_MIDDLE) + spot(LEFT_MIDDLE) + [CLICK, 100, 1, 0] + host_letter("z", 2) + host_letter("y", 2))
put("editor_ui", "point_dragged.bin",
    spot(TOP_MIDDLE) + spot(LEFT_MIDDLE) + [MOVE, 64, 146, PRESS, 1, MOVE, 90, 120, MOVE, 110, 100, RELEASE, 1])
put("editor_ui", "quit_refused.bin", spot(TOP_MIDDLE) + spot(QUIT) + [CHAR, ord("n") - 32] + spot(FLIP))
put("editor_ui", "match_key.bin", [CHAR, ord("a") - 32] + wait(100) + key(ESC))
put("editor_ui", "close_window.bin", [CLOSE])

# ---- The player: the first byte starts it idle (0), on the animation (1) or
# on the script (2); spots in the order of player_ui_fuzz.cpp's table.
IDLE, ANIMATION, SCRIPT = range(3)
PLAYER_TITLE, FILE_TITLE, P_ITEM1, P_ITEM2, P_ITEM3, F_ITEM1, F_ITEM2, F_ITEM3 = range(8)
STRIP = 8
put("player_ui", "fli_load_by_menu.bin",
    [IDLE] + spot(FILE_TITLE) + spot(F_ITEM1) + text("MORPH") + key(ENTER) + key(ENTER) + wait(250) + key(ESC))
put("player_ui", "fli_load_by_letters.bin", [IDLE] + text("ff") + text("morph") + key(ENTER) + key(RIGHT) + key(LEFT))
put("player_ui", "script_load.bin", [IDLE] + text("fs") + text("show.txt") + key(ENTER) + wait(240))
put("player_ui", "gif_load_missing.bin", [IDLE] + text("fg") + text("none") + key(ENTER) + wait(50) + key(ENTER))
put("player_ui", "player_menu.bin", [IDLE] + spot(PLAYER_TITLE) + spot(P_ITEM1) + wait(100) + key(ENTER))
put("player_ui", "selector_tabs.bin", [IDLE] + text("ff") + key(TAB) + key(TAB) + text("*.TXT") + key(ENTER) + key(ESC))
put("player_ui", "strip_buttons.bin",
    [IDLE] + text("ff") + text("morph") + key(ENTER) + sum((spot(STRIP + k) for k in range(20)), []))
put("player_ui", "hide_and_show.bin", [IDLE] + key(SPACE) + spot(28, right=True) + key(SPACE))
put("player_ui", "quit_refused.bin", [IDLE] + text("q") + text("n") + key(ENTER))
put("player_ui", "animation_stopped.bin", [ANIMATION] + wait(240) + key(SPACE))
put("player_ui", "script_stopped.bin", [SCRIPT] + wait(250) + [CLICK, 128, 128, 1])
put("player_ui", "close_window.bin", [IDLE, CLOSE])
