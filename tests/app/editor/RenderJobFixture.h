#pragma once
// A Render In to Out job that runs until a test finishes it: it renders nothing, and its
// thread ends at once so that the editor can join it whenever it collects the job.
#include <memory>
#include <thread>

#include "app/editor/internal/JobRecords.h"

namespace ardel::test::editor {

inline void holdRender(Editor& e) {
    if (e.renderJob != nullptr && e.renderJob->thread.joinable())
        e.renderJob->thread.join();
    e.renderJob = std::make_unique<Editor::RenderJob>();
    e.renderJob->thread = std::thread([] {});
}

inline void finishRender(Editor& e) {
    e.renderJob->done.store(true, std::memory_order_release);
}

inline bool renderCancelRequested(const Editor& e) {
    return e.renderJob != nullptr && e.renderJob->cancel.load(std::memory_order_acquire);
}

}  // namespace ardel::test::editor
