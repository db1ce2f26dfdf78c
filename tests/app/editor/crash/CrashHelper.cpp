// A program for the recovery test to kill: in the autosave folder and recent list it is
// given, it saves a project, imports a file into it, autosaves, says "ready" and waits.
// Usage: ardel_editor_crash_helper PROJECT MEDIA (ARDEL_AUTOSAVE_DIR and ARDEL_RECENT_FILE set)
#include <unistd.h>

#include <cstdio>

#include "tests/app/editor/EditorTestSupport.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    auto e = ardel::test::editor::headlessEditor();
    if (e->saveProject(argv[1]).isNotEmpty() || !e->importFiles({morvel::String(argv[2])}).empty() || !e->autosaveNow())
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
