"""Makes the synchronisation fixtures in a folder with espeak-ng and sox (repeatable noise):

  reference.wav   48 kHz stereo: speech and noise bursts in silence, about 11 s
  delayed.wav     the same 1.234 s later, 6 dB down, with a noise floor added
  delayed441.wav  delayed.wav resampled to 44.1 kHz
  unrelated.wav   other speech and bursts, laid out differently
  silence.wav     4 s of digital silence

    python3 sync_fixtures.py FOLDER
"""
import os
import subprocess
import sys

folder = sys.argv[1]


def path(name):
    return os.path.join(folder, name)


def sox(*args):
    subprocess.run(["sox", "-R", *args], check=True)


def speech(name, text):
    subprocess.run(["espeak-ng", "-s", "150", "-w", path(name + "-22k.wav"), text], check=True)
    sox(path(name + "-22k.wav"), "-r", "48000", "-c", "1", "-b", "16", path(name + ".wav"))


def silence(seconds):
    name = f"silence-{seconds}.wav"
    sox("-n", "-r", "48000", "-c", "1", "-b", "16", path(name), "trim", "0", str(seconds))
    return path(name)


def burst(seconds, level):
    name = f"burst-{seconds}-{level}.wav"
    sox("-n", "-r", "48000", "-c", "1", "-b", "16", path(name), "synth", str(seconds), "whitenoise", "vol", str(level))
    return path(name)


def stereo(parts, name):
    sox(*parts, path(name + "-mono.wav"))
    sox(path(name + "-mono.wav"), "-c", "2", path(name))


speech("fox", "The quick brown fox jumps over the lazy dog near the river bank.")
speech("camera", "Synchronise the second camera with the sound recorder before the take begins.")
speech("other", "Nothing in this recording sounds like the other one, honestly, not a word.")

stereo([silence(0.5), path("fox.wav"), silence(0.7), burst(0.25, 0.4), silence(0.4), path("camera.wav"),
        silence(0.3), burst(0.15, 0.5), silence(1.1), burst(0.4, 0.3), silence(0.6)], "reference.wav")
stereo([burst(0.6, 0.2), silence(1.5), path("other.wav"), silence(0.2), burst(0.1, 0.5), silence(2.3),
        burst(0.3, 0.4), silence(0.9)], "unrelated.wav")

sox(path("reference.wav"), path("shifted.wav"), "pad", "1.234", "0", "vol", "-6dB")
length = subprocess.run(["soxi", "-D", path("shifted.wav")], check=True, capture_output=True, text=True).stdout
sox("-n", "-r", "48000", "-c", "2", "-b", "16", path("floor.wav"), "synth", length.strip(), "whitenoise", "vol", "0.01")
sox("-m", "-v", "1", path("shifted.wav"), "-v", "1", path("floor.wav"), path("delayed.wav"))
sox(path("delayed.wav"), "-r", "44100", path("delayed441.wav"))
sox("-n", "-r", "48000", "-c", "2", "-b", "16", path("silence.wav"), "trim", "0", "4")
