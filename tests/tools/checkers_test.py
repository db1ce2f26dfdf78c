#!/usr/bin/env python3
"""The tree's own checkers run on small fixture checkouts: the words checker refuses references to
design documents and passes identifiers that only look like them; the layout checker, with the
tree's real table, refuses a view including a sibling view and passes the main window gathering
them, and refuses a source file loose on top of a folder it holds to subfolders."""
import os
import subprocess
import sys
import tempfile

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
# Built from pieces so that this file is not itself refused by the checker it tests.
SPEC = "spec"
LONG_NAME = SPEC + "ifi" + "cation"
SECTION = "Pa" + "rt"
PIECE = "pie" + "ce"

failures = []


def checkout(files):
    root = tempfile.mkdtemp(prefix="checkers-")
    subprocess.run(["git", "init", "-q", root], check=True)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)
    return root


def run(tool, root):
    env = dict(os.environ, ARDEL_CHECK_ROOT=root)
    done = subprocess.run([os.path.join(TOOLS, tool)], env=env, capture_output=True, text=True)
    return done.returncode, done.stderr


def expect(name, tool, files, refused, needle=None):
    code, err = run(tool, checkout(files))
    if (code != 0) != refused or (refused and needle and needle not in err):
        failures.append(f"{name}: {tool} exited {code}, wanted {'refusal' if refused else 'pass'}\n{err}")


words = [
    # name, file, text, refused
    ("the word in a comment", "app/a/A.cpp", f"// As the {LONG_NAME} says.\n", True),
    ("capitalised", "tests/a/ATest.cpp", f"// {LONG_NAME.capitalize()}'s cases.\n", True),
    ("prose short form", "app/a/B.cpp", f"// Per the {SPEC}'s table.\n", True),
    ("short form that asks", "app/a/C.cpp", f"// The {SPEC} asks for it.\n", True),
    ("a section number", "app/a/D.h", f"// See {SECTION} 12.345 for the rule.\n", True),
    ("sections", "tools/x.sh", f"# {SECTION}s 3.111-3.116\n", True),
    ("a document name", "README.md", f"From {PIECE}-07.\n", True),
    ("a file name", f"tests/a/{SPEC.capitalize()}Test.cpp", "int x;\n", True),
    ("a file name with a document", f"docs/{PIECE}-03-notes.md", "notes\n", True),
    ("identifiers", "app/a/E.cpp", "itimerspec spec{};\nconst HuffmanSpec& spec = table;\nspec.find('#');\n", False),
    ("a folder that holds the letters", "app/inspectors/Row.cpp", "struct Spec { int min; };\n", False),
    ("a part and a number", "app/a/F.cpp", "// Each part of 1.000 s.\n", False),
]
for name, path, text, refused in words:
    expect("words: " + name, "check-words.sh", {path: text}, refused)

with open(os.path.join(TOOLS, "layout-rules.txt")) as rules_file:
    rules = rules_file.read()
views = ["panels", "inspectors", "timeline", "monitors"]
for view in views:
    for sibling in views:
        if sibling == view:
            continue
        files = {"tools/layout-rules.txt": rules,
                 f"app/{view}/View.cpp": f'#include "app/{sibling}/Header.h"\n'}
        expect(f"layout: {view} including {sibling}", "check-layout.sh", files, True, f'rule "{view}"')
    mirrored = {"tools/layout-rules.txt": rules,
                f"tests/app/{view}/ViewTest.cpp": f'#include "app/mainwindow/MainWindow.h"\n'}
    expect(f"layout: a test of {view} including the main window", "check-layout.sh", mirrored, True)
gathered = {"tools/layout-rules.txt": rules,
            "app/mainwindow/window/Main.cpp": "".join(f'#include "app/{v}/Header.h"\n' for v in views)}
expect("layout: the main window gathering the views", "check-layout.sh", gathered, False)

# Folders grouped by concern: a source file on top is refused, in a subfolder or a test's mirror
# (whose shared helpers stand on top) it passes.
grouping = [
    # name, file, refused
    ("a widget source on top", "framework/widgets/Loose.cpp", True),
    ("a main window header on top", "app/mainwindow/Loose.h", True),
    ("a widget source in its concern", "framework/widgets/menus/Menu.cpp", False),
    ("a private header of a concern", "framework/widgets/text/internal/Bytes.h", False),
    ("a shared test helper on top of the mirror", "tests/framework/widgets/Support.h", False),
    ("a folder that is not grouped", "framework/gui/Loose.cpp", False),
]
for name, path, refused in grouping:
    files = {"tools/layout-rules.txt": rules, path: "int x;\n"}
    expect("layout: " + name, "check-layout.sh", files, refused, "lies loose in")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
