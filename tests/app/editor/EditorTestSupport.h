#pragma once
// A headless editor (no window, no sound device: the engine runs on its wall clock), a small
// project of linked and grouped clips with transitions, markers and captions, and a listener
// that records what it hears.
#include <memory>
#include <string>
#include <vector>

#include "app/editor/Editor.h"

namespace ardel::test::editor {

// Before the first editor: no display, and the device list of the Null audio type emptied so
// that opening the default output fails and the engine keeps its device-less clock.
void goHeadless();
std::unique_ptr<Editor> headlessEditor(PlaybackEngine::Clock clock = {});
// The same with the engine's and the editor's timers stopped, for benchmarks that tick by hand.
std::unique_ptr<Editor> stoppedHeadlessEditor();

Clip clip(std::int32_t id, ClipKind kind, std::int64_t start, std::int64_t dur, std::int32_t link = 0,
          std::int32_t group = 0);

// V1: 1 | 2 | 3 touching, 4 after a gap; V2: 5 (grouped with 1); A1: 11 | 12 | 13 linked to
// 1, 2, 3; A2: 15 linked to 5. A cross dissolve on the cut 1|2, markers and captions. The
// clips show their 10 s media from 1 s on, so trims stop at both ends. Ids are offset by
// `idBase`.
Sequence smallProject(std::int32_t sequenceId, std::int32_t idBase = 0);

// Every callback it receives, by name, in order.
class Recorder : public Editor::Listener {
public:
    explicit Recorder(Editor& editor);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<std::string> take();

    void sequenceChanged() override { calls_.push_back("sequenceChanged"); }
    void selectionChanged() override { calls_.push_back("selectionChanged"); }
    void playheadMoved() override { calls_.push_back("playheadMoved"); }
    void mediaListChanged() override { calls_.push_back("mediaListChanged"); }
    void thumbnailsChanged() override { calls_.push_back("thumbnailsChanged"); }
    void toolChanged() override { calls_.push_back("toolChanged"); }
    void sourceChanged() override { calls_.push_back("sourceChanged"); }
    void playStateChanged() override { calls_.push_back("playStateChanged"); }
    void renderCacheChanged() override { calls_.push_back("renderCacheChanged"); }
    void exportQueueChanged() override { calls_.push_back("exportQueueChanged"); }
    void renderEngineChanged() override { calls_.push_back("renderEngineChanged"); }
    void trimViewChanged() override { calls_.push_back("trimViewChanged"); }
    void sequencesChanged() override { calls_.push_back("sequencesChanged"); }
    void captureChanged() override { calls_.push_back("captureChanged"); }

private:
    Editor& editor_;
    std::vector<std::string> calls_;
};

}  // namespace ardel::test::editor
