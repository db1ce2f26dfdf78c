#pragma once
// What the export benchmarks share: one export run to its end on this thread's message loop.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/export/ExportJob.h"
#include "framework/system/MessageLoop.h"

namespace benchpeer {

// False, with the outcome on standard error, when the export fails.
inline bool exportOnce(ardel::ExportJob& job, const ardel::Sequence& sequence, const ardel::ExportSettings& settings) {
    bool done = false;
    std::string text;
    job.start(sequence, {}, settings, {}, [&](const morvel::String& t) {
        text = t.toStdString();
        done = true;
    });
    while (!done)
        if (morvel::MessageLoop::getInstance().dispatchPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!text.empty())
        std::fprintf(stderr, "export failed: %s\n", text.c_str());
    return text.empty();
}

}  // namespace benchpeer
