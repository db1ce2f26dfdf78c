#!/usr/bin/python3
# Stands in for zenity: writes its arguments, NUL-separated, to $FAKE_ZENITY_LOG, prints
# $FAKE_ZENITY_OUT and exits with $FAKE_ZENITY_EXIT, after $FAKE_ZENITY_SLEEP seconds if set,
# and once the file $FAKE_ZENITY_GATE exists if that is set (for $FAKE_ZENITY_GATE_SECONDS at
# most, a minute unless set). Just before it ends it creates the file $FAKE_ZENITY_ENDED, if
# that is set.
import os
import sys
import time

with open(os.environ["FAKE_ZENITY_LOG"], "wb") as log:
    log.write(b"\0".join(os.fsencode(a) for a in sys.argv[1:]))
time.sleep(float(os.environ.get("FAKE_ZENITY_SLEEP", "0")))
gate = os.environ.get("FAKE_ZENITY_GATE")
deadline = time.monotonic() + float(os.environ.get("FAKE_ZENITY_GATE_SECONDS", "60"))
while gate and not os.path.exists(gate) and time.monotonic() < deadline:
    time.sleep(0.01)
sys.stdout.buffer.write(os.fsencode(os.environ.get("FAKE_ZENITY_OUT", "")))
sys.stdout.flush()
ended = os.environ.get("FAKE_ZENITY_ENDED")
if ended:
    open(ended, "w").close()
sys.exit(int(os.environ.get("FAKE_ZENITY_EXIT", "0")))
