/*
 * Builds what the editor tests share: editors, a sample project and a listener that writes down
 * its callbacks. Editors are made through headlessEditor(), which prepares the process environment
 * before the constructor runs. A Recorder is in the editor's listener list from its construction
 * to its destruction, so the editor has to outlive it.
 */
#include "tests/app/editor/EditorTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "framework/audio/devices/NullAudioDevices.h"

namespace ardel::test::editor {

void goHeadless() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
    ::setenv("MORVEL_NO_GPU", "1", 1);
    morvel::nullaudio::setDevices({}, "", "");
}

std::unique_ptr<Editor> headlessEditor(PlaybackEngine::Clock clock) {
    goHeadless();
    return std::make_unique<Editor>(std::move(clock));
}

std::unique_ptr<Editor> stoppedHeadlessEditor() {
    auto e = headlessEditor();
    e->engine.stopTimer();
    e->stopTimer();
    return e;
}

Clip clip(std::int32_t id, ClipKind kind, std::int64_t start, std::int64_t dur, std::int32_t link, std::int32_t group) {
    Clip c;
    c.id = id;
    c.kind = kind;
    c.media = kind == ClipKind::audio || kind == ClipKind::video ? 1 : 0;
    c.name = kind == ClipKind::audio ? "Sound" : "Picture";
    c.start = start;
    c.dur = dur;
    c.in = 1.0;
    c.srcLen = 10.0;
    c.link = link;
    c.group = group;
    return c;
}

Sequence smallProject(std::int32_t sequenceId, std::int32_t idBase) {
    Sequence s = Sequence::makeDefault();
    s.id = sequenceId;
    s.name = "Sequence " + std::to_string(sequenceId);
    s.fps = 25.0;
    const std::int32_t b = idBase;
    auto& v1 = s.video[0].clips;
    // Linked clips share a link value, which is the picture's id: clips 2 and 12 both carry b + 2.
    // Clip 4 has no link and no group.
    v1 = {clip(b + 1, ClipKind::video, 0, 50, b + 1, b + 1), clip(b + 2, ClipKind::video, 50, 40, b + 2),
          clip(b + 3, ClipKind::video, 90, 60, b + 3), clip(b + 4, ClipKind::video, 200, 30)};
    // The dissolve on the cut is kept by the later clip, as its incoming transition.
    v1[1].tin = {TransitionType::crossDissolve, 10, 5, 5};
    s.video[1].clips = {clip(b + 5, ClipKind::text, 20, 40, b + 5, b + 1)};
    s.audio[0].clips = {clip(b + 11, ClipKind::audio, 0, 50, b + 1), clip(b + 12, ClipKind::audio, 50, 40, b + 2),
                        clip(b + 13, ClipKind::audio, 90, 60, b + 3)};
    s.audio[1].clips = {clip(b + 15, ClipKind::audio, 20, 40, b + 5)};
    s.markers = {{10, "Start", 0xff3cb371, 0, ""}, {120, "Chorus", 0xffff0000, 25, "loud"}};
    s.captions = {{0, 40, "Hello"}, {60, 100, "World"}};
    // New ids start well above the highest one used here, b + 15.
    s.nextId = b + 100;
    return s;
}

Recorder::Recorder(Editor& editor) : editor_(editor) {
    editor_.listeners.push_back(this);
}

Recorder::~Recorder() {
    std::erase(editor_.listeners, this);
}

std::vector<std::string> Recorder::take() {
    // Empties the list as it returns it, so a test sees what was heard since its last call.
    return std::exchange(calls_, {});
}

}  // namespace ardel::test::editor
