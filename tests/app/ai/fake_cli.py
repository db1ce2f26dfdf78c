#!/usr/bin/python3
"""A stand-in for the claude, codex and gemini command-line agents.

usage: fake_cli.py NAME [ARGS...]   (the test puts small wrappers named claude, codex, gemini
first on PATH that exec this script with their own name)

$FAKE_CLI_DIR/plan.json maps NAME to a list of runs, taken in order (the last one repeats):
{"output": text written to standard output as is, "exit": status, "grandchild": true to leave
a helper holding the output open, "hang": true to wait to be killed after the output}.
Each run records {"argv", "cwd", "env", "pid", "helper"} in $FAKE_CLI_DIR/NAME-N.json.
"""
import json, os, subprocess, sys, time

name = sys.argv[1]
folder = os.environ['FAKE_CLI_DIR']
runs = json.load(open(os.path.join(folder, 'plan.json')))[name]
count = len([f for f in os.listdir(folder) if f.startswith(name + '-')])
run = runs[min(count, len(runs) - 1)]

helper = None
if run.get('grandchild'):
    # Inherits standard output and stays in the agent's process group.
    helper = subprocess.Popen(['sleep', '300']).pid
record = {'argv': [name] + sys.argv[2:], 'cwd': os.getcwd(), 'env': dict(os.environ), 'pid': os.getpid(),
          'helper': helper}
with open(os.path.join(folder, '%s-%d.json' % (name, count)), 'w') as out:
    json.dump(record, out)

sys.stdout.write(run.get('output', ''))
sys.stdout.flush()
if run.get('hang'):
    time.sleep(300)
sys.exit(run.get('exit', 0))
