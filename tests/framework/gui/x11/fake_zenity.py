#!/usr/bin/python3
# Stands in for zenity: writes its arguments, NUL-separated, to $FAKE_ZENITY_LOG, prints
# $FAKE_ZENITY_OUT and exits with $FAKE_ZENITY_EXIT; when $FAKE_ZENITY_WAIT names a file, only
# once that file exists (a test holds the panel up until it has done what it does meanwhile).
import os
import sys
import time

with open(os.environ["FAKE_ZENITY_LOG"], "wb") as log:
    log.write(b"\0".join(os.fsencode(a) for a in sys.argv[1:]))
wait = os.environ.get("FAKE_ZENITY_WAIT")
deadline = time.monotonic() + 60  # a guard only
while wait and not os.path.exists(wait) and time.monotonic() < deadline:
    time.sleep(0.01)
sys.stdout.buffer.write(os.fsencode(os.environ.get("FAKE_ZENITY_OUT", "")))
sys.exit(int(os.environ.get("FAKE_ZENITY_EXIT", "0")))
