// Seeded random runs of the timeline, transition, clipboard, clip, graphic clip, marker and
// caption commands on random targets and arguments. After every command: a command that records
// no step leaves the project as it was; clips stay on tracks of their kind, every track sorted
// without overlaps; captions stay sorted, apart and at least a frame long; markers stay sorted;
// the project loads back equal.
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

std::string invariantFault(const Sequence& s) {
    if (s.video.empty() || s.audio.empty())
        return "a sequence without a video or an audio track";
    for (const TrackType type : {TrackType::video, TrackType::audio})
        for (const Track& t : s.tracks(type))
            for (std::size_t i = 0; i < t.clips.size(); ++i) {
                const Clip& c = t.clips[i];
                if ((c.kind == ClipKind::audio) != (type == TrackType::audio))
                    return "clip " + std::to_string(c.id) + " on a track of the other kind";
                if (c.dur < 1 || c.start < 0)
                    return "clip " + std::to_string(c.id) + " has no length or starts before 0";
                if (i > 0 && t.clips[i - 1].end() > c.start)
                    return "track " + t.name.toStdString() + " is unsorted or overlaps";
            }
    for (std::size_t i = 0; i < s.captions.size(); ++i) {
        if (s.captions[i].end - s.captions[i].start < 1)
            return "a caption shorter than a frame";
        if (i > 0 && s.captions[i - 1].end > s.captions[i].start)
            return "captions unsorted or overlapping";
    }
    for (std::size_t i = 1; i < s.markers.size(); ++i)
        if (s.markers[i - 1].frame > s.markers[i].frame)
            return "markers unsorted";
    return {};
}

TEST(CommandRandomRun, KeepsTheProjectSound) {
    ardel::test::TempDir dir;
    const std::filesystem::path captionFile = dir / "in.srt";
    ardel::test::writeFile(captionFile,
                           "1\n00:00:01,000 --> 00:00:03,000\nOne\n\n2\n00:00:07,500 --> 00:00:09,000\nTwo\n");
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        auto e = headlessEditor();
        e->sequence = smallProject(1);
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        const auto someClip = [&]() -> std::int32_t {
            std::vector<std::int32_t> ids;
            for (const auto* list : {&e->sequence.video, &e->sequence.audio})
                for (const Track& t : *list)
                    for (const Clip& c : t.clips)
                        ids.push_back(c.id);
            return ids.empty() ? 0 : ids[std::size_t(pick(int(ids.size())))];
        };
        const std::vector<std::function<void()>> commands = {
            [&] { e->deleteSelection(pick(2) == 0); },
            [&] { e->liftOrExtract(pick(2) == 0); },
            [&] { e->addEdit(pick(2) == 0); },
            [&] { e->razorAt(someClip(), pick(300)); },
            [&] { e->trimToPlayhead(pick(2) == 0, pick(2) == 0); },
            [&] { e->nudgeSelection(pick(41) - 20); },
            [&] { e->nudgeSelectionTrack(pick(3) - 1); },
            [&] { e->addFrameHold(); },
            [&] { e->insertFrameHoldSegment(pick(100) / 25.0); },
            [&] { e->removeFrameHold(); },
            [&] { e->setTimeInterpolation(TimeInterpolation(pick(3))); },
            [&] { e->applyTransitionTo(someClip(), edit::Edge(pick(2)), TransitionType(pick(14))); },
            [&] { e->applyDefaultTransition(pick(2) == 0, pick(2) == 0); },
            [&] {
                e->setTransitionType({someClip(), edit::Edge(pick(2))}, TransitionType(pick(14)));
            },
            [&] {
                e->setTransitionDuration({someClip(), edit::Edge(pick(2))}, pick(120) - 10);
            },
            [&] { e->enableTimeRemapping(); },
            [&] { e->groupSelection(); },
            [&] { e->ungroupSelection(); },
            [&] { pick(2) == 0 ? e->linkSelection() : e->unlinkSelection(); },
            [&] { e->setClipEnabled(true); },
            [&] { e->addEffect(someClip(), EffectType(pick(40))); },
            [&] { e->removeEffect(someClip(), pick(3)); },
            [&] { e->copySelection(); },
            [&] { e->cutSelection(); },
            [&] { e->paste(pick(2) == 0); },
            [&] { e->newTitle(pick(300) - 20, pick(200) - 100, pick(200) - 100); },
            [&] {
                const morvel::Rectangle<double> rect(pick(2000) - 40, pick(1100) - 10, pick(800) / 3.0,
                                                     pick(600) / 7.0);
                e->newShape(ShapeType(pick(3)), pick(300) - 20, pick(2) == 0 ? std::nullopt : std::optional(rect));
            },
            [&] { e->newColorMatte(0xff000000u | unsigned(rng())); },
            [&] { e->newAdjustmentLayer(); },
            [&] { e->applyPreset(GraphicPreset(pick(5))); },
            [&] { pick(2) == 0 ? e->markIn() : e->markOut(); },
            [&] {
                const int which = pick(3);
                which == 0 ? e->clearIn() : which == 1 ? e->clearOut() : e->clearInOut();
            },
            [&] { pick(2) == 0 ? e->markClip() : e->markSelection(); },
            [&] { e->addMarker(); },
            [&] {
                e->updateMarker(pick(int(e->sequence.markers.size()) + 2) - 1,
                                {pick(300), "Moved", 0xff0000ffu, pick(3) * 10, "note"});
            },
            [&] { e->deleteMarker(pick(int(e->sequence.markers.size()) + 2) - 1); },
            [&] { e->goToMarker(pick(3) - 1); },
            [&] { e->addCaption("Said"); },
            [&] { e->selectCaption(pick(int(e->sequence.captions.size()) + 1) - 1); },
            [&] { e->deleteCaption(pick(int(e->sequence.captions.size()) + 2) - 1); },
            [&] { e->setCaptionText(pick(int(e->sequence.captions.size()) + 2) - 1, pick(2) == 0 ? "Said" : "Hello"); },
            [&] { e->importCaptions(morvel::File(captionFile.string())); },
            [&] { e->exportCaptions(morvel::File((dir / (pick(2) == 0 ? "out.vtt" : "out.srt")).string())); },
            [&] { e->setCaptionsVisible(pick(2) == 0); },
            [&] {
                CaptionStyle style = e->sequence.captionStyle;
                style.size = 40 + pick(3) * 7;
                e->setCaptionStyle(style);
            },
            [&] { e->undo(); },
            [&] { e->redo(); },
        };
        for (int i = 0; i < 400; ++i) {
            // A new target for the next command: a selection, a range, a playhead, a lock.
            switch (pick(6)) {
                case 0:
                    e->select({someClip()}, pick(2) == 0);
                    break;
                case 1:
                    e->clearSelection();
                    break;
                case 2:
                    e->modifyWithoutUndo([&](Sequence& s) {
                        // As the marks allow them: Out after In, either may be unset.
                        s.in = std::max(-1, pick(200) - 20);
                        s.out = pick(3) == 0 ? -1 : std::max<std::int64_t>(s.in, 0) + 1 + pick(100);
                    });
                    break;
                case 3: {
                    auto& tracks = e->sequence.tracks(TrackType(pick(2)));
                    if (!tracks.empty()) {
                        const std::size_t t = std::size_t(pick(int(tracks.size())));
                        e->modifyWithoutUndo([&](Sequence& s) { s.tracks(tracks[0].type)[t].locked = pick(3) == 0; });
                    }
                    break;
                }
                default:
                    e->setPlayhead(pick(300));
                    break;
            }
            const std::uint64_t changes = e->changeCounter;
            const std::string before = projectJson(*e);
            const int which = pick(int(commands.size()));
            commands[std::size_t(which)]();
            const std::string after = projectJson(*e);
            const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(i) + ", command " +
                                      std::to_string(which) + ": ";
            if (e->changeCounter == changes) {
                ASSERT_TRUE(after == before) << where << "a command without a step changed the project";
            }
            const std::string fault = invariantFault(e->sequence);
            ASSERT_EQ(fault, "") << where;
            const auto loaded = projectFromJson(after);
            ASSERT_FALSE(loaded.failed()) << where << loaded.getError().toStdString();
            ASSERT_TRUE(projectToJson(loaded.getValue()).toStdString() == after) << where << "does not load back equal";
        }
    }
}

}  // namespace
