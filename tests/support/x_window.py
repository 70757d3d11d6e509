#!/usr/bin/env python3
"""A plain X window of W x H in grey, as xscreensaver makes one for its
programs: prints its id (0x hex) and lives until it is killed, which
destroys the window.

With --covered-until-watched the window gets a child that covers it, as a
terminal's text area covers its window, and the child is mapped first: the
window itself is mapped only once another client watches one of the two
for their size (a program has taken the window on), as a terminal comes on
the screen after the program in it started. It prints the window's id,
then the child's."""
import ctypes
import signal
import sys
import time

x = ctypes.CDLL("libX11.so.6")


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


STRUCTURE_NOTIFY_MASK = 1 << 17

x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(WindowAttributes)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("x_window.py: cannot open the display")
width, height = int(sys.argv[1]), int(sys.argv[2])
covered = "--covered-until-watched" in sys.argv[3:]
window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, width, height, 0, 0, 0x808080)
if not covered:
    x.XMapWindow(display, window)
    x.XSync(display, 0)
    print(hex(window), flush=True)
    signal.pause()

child = x.XCreateSimpleWindow(display, window, 0, 0, width, height, 0, 0, 0x808080)
x.XMapWindow(display, child)
x.XSync(display, 0)
print(hex(window), hex(child), flush=True)


def watched():
    for w in (window, child):
        attributes = WindowAttributes()
        if x.XGetWindowAttributes(display, w, ctypes.byref(attributes)) and \
                attributes.all_event_masks & STRUCTURE_NOTIFY_MASK:
            return True
    return False


deadline = time.monotonic() + 20
while not watched() and time.monotonic() < deadline:
    time.sleep(0.02)
x.XMapWindow(display, window)
x.XSync(display, 0)
signal.pause()
