#!/usr/bin/python3
# Another client's grab (python3-xlib): takes the server's pointer and keyboard grab on a
# window of its own, as another program's open menu would (override-redirect, as a menu is: a
# managed window would be given the focus by the window manager at some moment of its own, and
# a focus lost to another program rightly closes our menu), says so with the root window's
# ARDEL_GRAB_HELD property, and holds it until it is killed (the server then lets go).
import sys
import time

from Xlib import X, Xatom, display


def main():
    d = display.Display()
    root = d.screen().root
    w = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent, override_redirect=True)
    w.map()
    d.sync()
    for _ in range(200):
        pointer = w.grab_pointer(False, X.ButtonPressMask, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                                 X.CurrentTime)
        keyboard = w.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
        if pointer == X.GrabSuccess and keyboard == X.GrabSuccess:
            break
        time.sleep(0.05)
    else:
        sys.exit(1)
    root.change_property(d.intern_atom("ARDEL_GRAB_HELD"), Xatom.CARDINAL, 32, [1])
    d.sync()
    while True:
        time.sleep(1)


main()
