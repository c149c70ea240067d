#!/usr/bin/env python3
"""Moves the pointer and clicks on the X display named by DISPLAY, through XTest, as a real mouse
would: the press goes to whatever window lies under the pointer.

    xpointer.py click X Y        move to (X, Y) on the root window, press and release button 1
    xpointer.py move X Y         only move there
"""
import ctypes
import ctypes.util
import sys
import time


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("click", "move"):
        sys.exit(__doc__)
    x, y = int(sys.argv[2]), int(sys.argv[3])
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("xpointer: cannot open the display")
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    xlib.XFlush(display)
    if sys.argv[1] == "click":
        # Apart by more than a frame, so the program sees the press and the release in two frames.
        time.sleep(0.05)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xlib.XFlush(display)
        time.sleep(0.08)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        xlib.XFlush(display)
    xlib.XCloseDisplay(display)


if __name__ == "__main__":
    main()
