// Seeded random runs of the editor's commands on random targets and arguments: the timeline,
// transition, clipboard, clip, graphic clip, marker and caption commands; and the media, source
// monitor, placing, sequence, track and bin commands on a project with several sequences and
// items. After every command: a command that records no step leaves the sequences as they were;
// clips stay on tracks of their kind, every track sorted without overlaps; captions stay sorted,
// apart and at least a frame long; markers stay sorted; no sequence nests itself; the project
// loads back equal.
#include <functional>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

// Returns a text for the first broken rule it meets, or an empty string when the sequence holds
// them all, so callers can compare the result with "".
std::string invariantFault(const Sequence& s) {
    if (s.video.empty() || s.audio.empty())
        return "a sequence without a video or an audio track";
    for (const TrackType type : {TrackType::video, TrackType::audio})
        for (const Track& t : s.tracks(type))
            for (std::size_t i = 0; i < t.clips.size(); ++i) {
                const Clip& c = t.clips[i];
                // A nested sequence's sound is a nest clip on an audio track.
                const bool fits = type == TrackType::audio ? c.kind == ClipKind::audio || c.kind == ClipKind::nest
                                                           : c.kind != ClipKind::audio;
                if (!fits)
                    return "clip " + std::to_string(c.id) + " on a track of the other kind";
                if (c.dur < 1 || c.start < 0)
                    return "clip " + std::to_string(c.id) + " has no length or starts before 0";
                // The end is exclusive: after a clip ending at 50 the next may start at 50 but not
                // at 49. As each length is already known to be at least 1, this one comparison
                // proves both the order and the absence of overlaps.
                if (i > 0 && t.clips[i - 1].end() > c.start)
                    return "track " + t.name.toStdString() + " is unsorted or overlaps";
            }
    for (std::size_t i = 0; i < s.captions.size(); ++i) {
        if (s.captions[i].end - s.captions[i].start < 1)
            return "a caption shorter than a frame";
        // Captions may touch in the same way, with one starting on the frame where the one before
        // it ends.
        if (i > 0 && s.captions[i - 1].end > s.captions[i].start)
            return "captions unsorted or overlapping";
    }
    // Two markers may share a frame; only a step backwards is a fault. Starting at 1 gives each
    // marker a predecessor and passes over an empty list.
    for (std::size_t i = 1; i < s.markers.size(); ++i)
        if (s.markers[i - 1].frame > s.markers[i].frame)
            return "markers unsorted";
    return {};
}

// Runs the command; what went wrong: a change of a sequence without a step, a broken sequence.
std::string runChecked(Editor& e, const std::function<void()>& command) {
    // The counter is compared only for being unchanged. A command that moves it may alter the
    // sequences freely, and moving it without an altered text is no fault here.
    const std::uint64_t changes = e.changeCounter;
    // Must be taken before the command runs, since the editor is changed in place and nothing else
    // keeps the old state.
    const std::string before = projectJson(e);
    command();
    if (e.changeCounter == changes && projectJson(e) != before)
        return "a command without a step changed a sequence";
    if (std::string fault = invariantFault(e.sequence); !fault.empty())
        return "the active sequence: " + fault;
    // The active sequence is held apart from this list, so both have to be checked. A command such
    // as nesting or deleting can touch the ones that are not open.
    for (const Sequence& other : e.sequences)
        if (std::string fault = invariantFault(other); !fault.empty())
            return "sequence " + std::to_string(other.id) + ": " + fault;
    return {};
}

// The saved text reads back and writes the same text again.
std::string loadBackFault(const std::string& saved) {
    // Comparing the text after a load and a second save shows a value that loading loses or
    // alters. A field that saving leaves out is absent from both texts and goes unnoticed, so a
    // new field needs a test of its own.
    const auto loaded = projectFromJson(saved);
    if (loaded.failed())
        return loaded.getError().toStdString();
    return projectToJson(loaded.getValue()).toStdString() == saved ? "" : "does not load back equal";
}

// Eight runs of 400 commands each, 3200 in all, every run on a new editor. State builds up within
// a run, so a command meets whatever the earlier ones left behind, including their undo history
// and clipboard.
TEST(CommandRandomRun, KeepsTheProjectSound) {
    ardel::test::TempDir dir;
    const std::filesystem::path captionFile = dir / "in.srt";
    ardel::test::writeFile(captionFile,
                           "1\n00:00:01,000 --> 00:00:03,000\nOne\n\n2\n00:00:07,500 --> 00:00:09,000\nTwo\n");
    for (unsigned seed = 1; seed <= 8; ++seed) {
        // The seed is the loop number, so a failure can be repeated by running that seed alone.
        // This holds as long as the draws and the command list stay as they are.
        std::mt19937 rng(seed);
        auto e = headlessEditor();
        e->sequence = smallProject(1);
        // Gives 0 to n - 1, so pick(41) - 20 ranges from -20 to 20. A count of 0 would divide by
        // zero, and callers have to rule it out. Where one call takes several picks, the order in
        // which they are drawn is up to the compiler, so a seed may run differently in another
        // build.
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // Collects the ids anew at each call, because commands add and remove clips all the time.
        // With no clip left it gives 0, which also keeps pick from being called with 0.
        const auto someClip = [&]() -> std::int32_t {
            std::vector<std::int32_t> ids;
            for (const auto* list : {&e->sequence.video, &e->sequence.audio})
                for (const Track& t : *list)
                    for (const Clip& c : t.clips)
                        ids.push_back(c.id);
            return ids.empty() ? 0 : ids[std::size_t(pick(int(ids.size())))];
        };
        // The entries capture by reference and draw their arguments when they run, not when the
        // list is built. A command's number in a failure text is its position here counted from 0,
        // so inserting an entry shifts the later numbers and changes what every seed does.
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
                // Durations run from -10 to 109, so zero and negative requests are tried as well.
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
                // The corner can lie outside a 1920 by 1080 frame on any side, and the size can be
                // zero. Dividing by 3 and 7 gives fractional sizes: a draw of 100 for the width
                // becomes 33.33, which saving and loading must bring back exactly.
                const morvel::Rectangle<double> rect(pick(2000) - 40, pick(1100) - 10, pick(800) / 3.0,
                                                     pick(600) / 7.0);
                e->newShape(ShapeType(pick(3)), pick(300) - 20, pick(2) == 0 ? std::nullopt : std::optional(rect));
            },
            [&] { e->newColorMatte(0xff000000u | unsigned(rng())); },
            [&] { e->newAdjustmentLayer(); },
            [&] { e->applyPreset(GraphicPreset(pick(5))); },
            [&] { pick(2) == 0 ? e->markIn() : e->markOut(); },
            [&] {
                // Drawn once and kept, as a second draw inside the chain would make the three
                // cases unequal.
                const int which = pick(3);
                which == 0 ? e->clearIn() : which == 1 ? e->clearOut() : e->clearInOut();
            },
            [&] { pick(2) == 0 ? e->markClip() : e->markSelection(); },
            [&] { e->addMarker(); },
            [&] {
                // With three markers this gives -1 to 3, so one index below the list and one past
                // its end are tried too. Deleting a marker and editing or deleting a caption draw
                // theirs the same way, while selecting a caption stays between -1 and the last
                // one.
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
                // Works on a copy so that only the size changes, to 40, 47 or 54, and the rest of
                // the style goes back as it was.
                CaptionStyle style = e->sequence.captionStyle;
                style.size = 40 + pick(3) * 7;
                e->setCaptionStyle(style);
            },
            [&] { e->undo(); },
            [&] { e->redo(); },
        };
        // Each round first moves the target and then runs one command. The target changes happen
        // outside runChecked, so they are not taken for a command that changed a sequence without
        // a step.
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
                    // The draws from 0 to 19 all end as -1, an unset In, and the others give 0 to
                    // 179. With In at 30 and a last draw of 9, Out becomes 40; with In unset the
                    // earliest Out is 1. One time in three Out is unset instead.
                    e->modifyWithoutUndo([&](Sequence& s) {
                        // As the marks allow them: Out after In, either may be unset.
                        s.in = std::max(-1, pick(200) - 20);
                        s.out = pick(3) == 0 ? -1 : std::max<std::int64_t>(s.in, 0) + 1 + pick(100);
                    });
                    break;
                case 3: {
                    auto& tracks = e->sequence.tracks(TrackType(pick(2)));
                    if (!tracks.empty()) {
                        // The index is drawn before the change and is valid in it, since the type
                        // read from the first track leads back to the same list.
                        const std::size_t t = std::size_t(pick(int(tracks.size())));
                        // Locks with a chance of one in three and otherwise unlocks, so that
                        // locked tracks don't pile up until most commands are refused.
                        e->modifyWithoutUndo([&](Sequence& s) { s.tracks(tracks[0].type)[t].locked = pick(3) == 0; });
                    }
                    break;
                }
                // Takes the two remaining draws, so the playhead moves in a third of the rounds.
                default:
                    e->setPlayhead(pick(300));
                    break;
            }
            const int which = pick(int(commands.size()));
            const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(i) + ", command " +
                                      std::to_string(which) + ": ";
            // An assertion here ends the whole test at the first fault, because later steps would
            // only build on a broken project. The message gives the seed, the step and the
            // command's number.
            ASSERT_EQ(runChecked(*e, commands[std::size_t(which)]), "") << where;
            ASSERT_EQ(loadBackFault(projectJson(*e)), "") << where;
        }
    }
}

}  // namespace

namespace {

// The whole project as saved: media, sequences, bins, items and source marks.
std::string savedProject(Editor& e) {
    // Fills the project by hand so that bins, items and source marks take part in the load-back
    // check as well. A new part of the saved project has to be added here, or these runs will not
    // cover it.
    ProjectData data;
    data.media = e.mediaPool.all();
    data.sequence = e.sequence;
    data.sequences = e.sequences;
    data.bins = e.bins;
    data.binItems = e.binItems;
    data.items = e.projectItems;
    data.sourceMarks = e.allSourceMarks();
    return projectToJson(data).toStdString();
}

// Sequence ids are unique, and no sequence reaches itself through its nest clips.
std::string libraryFault(Editor& e) {
    const std::shared_ptr<const SequenceMap> library = e.library();
    // The library is keyed by id, so two sequences with the same id fall into one entry and leave
    // it too small. The added 1 is the active sequence, which the list leaves out.
    if (library->size() != e.sequences.size() + 1)
        return "two sequences share an id";
    std::map<std::int32_t, int> state;  // 1 on the walk, 2 done
    // A depth-first walk through the nest clips. Meeting a sequence that is still marked 1 means
    // the path has come back to it: if 1 nests 2 and 2 nests 1, the walk enters 1, then 2, and
    // finds 1 still open.
    std::function<bool(std::int32_t)> cycles = [&](std::int32_t id) {
        int& mark = state[id];
        // A finished sequence reports no cycle, because one found below it was already returned to
        // whoever walked it first.
        if (mark != 0)
            return mark == 1;
        mark = 1;
        const auto found = library->find(id);
        bool cycle = false;
        // A nest clip may name a sequence that is not in the library. That ends the path and is
        // not counted as a fault here.
        if (found != library->end())
            for (const auto* tracks : {&found->second.video, &found->second.audio})
                for (const Track& t : *tracks)
                    for (const Clip& c : t.clips)
                        cycle = cycle || (c.kind == ClipKind::nest && cycles(c.sequence));
        state[id] = 2;
        return cycle;
    };
    // The marks are kept between these calls, so each sequence is walked once however many others
    // nest it.
    for (const auto& [id, s] : *library)
        if (cycles(id))
            return "sequence " + std::to_string(id) + " nests itself";
    return {};
}

// Six runs of 200 commands each. Here the checks also cover the other sequences' nesting and the
// full saved project, not just the sequences.
TEST(CommandRandomRun, MediaSequenceTrackAndBinCommandsKeepTheProjectSound) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto e = headlessEditor();
        e->sequence = smallProject(1);
        e->sequences = {smallProject(2, 100)};
        // Ids 1 and 2 are taken above, so the next has to be 3 or a new sequence would share one.
        e->nextSequenceId = 3;
        // Offline records are enough: placing reads only the pool's record.
        std::vector<std::int32_t> media;
        // Adds a record without a file behind it and keeps its id. Images get no duration and the
        // rest 12 seconds, while a size is given only to records with video.
        const auto addMedia = [&](const char* name, MediaKind kind, bool video, bool audio, double fps) {
            MediaInfo record;
            record.path = morvel::String("/nowhere/") + name;
            record.name = name;
            record.kind = kind;
            record.duration = kind == MediaKind::image ? 0.0 : 12.0;
            record.fps = fps;
            record.width = video ? 640 : 0;
            record.height = video ? 360 : 0;
            record.hasVideo = video;
            record.hasAudio = audio;
            media.push_back(e->mediaPool.addOffline(record));
        };
        addMedia("camera.mov", MediaKind::video, true, true, 25.0);
        addMedia("silent.mov", MediaKind::video, true, false, 50.0);
        addMedia("voice.wav", MediaKind::audio, false, true, 0.0);
        addMedia("still.png", MediaKind::image, false, false, 0.0);
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // One draw in eight gives 0 in place of an id. The list is never shortened, so ids of
        // media removed earlier in the run keep being tried.
        const auto someMedia = [&] { return pick(8) == 0 ? 0 : media[std::size_t(pick(int(media.size())))]; };
        // With the next id at 3 this gives 0 to 3, so ids not yet used and ids of deleted
        // sequences come up alongside the real ones.
        const auto someSequence = [&] { return pick(int(e->nextSequenceId) + 1); };
        // The index runs from -1 to 3, which can miss the existing tracks on either side.
        const auto someTrack = [&] { return TrackRef{TrackType(pick(2)), pick(5) - 1}; };
        // One draw in six gives -1; the others run from 0 to 12.9 in tenths and so can pass the
        // end of the 12 second media.
        const auto seconds = [&] { return pick(6) == 0 ? -1.0 : pick(130) / 10.0; };
        const std::vector<std::function<void()>> commands = {
            [&] { e->openInSource(someMedia()); },
            [&] { e->setSourcePosition(seconds()); },
            [&] { pick(2) == 0 ? e->markSourceIn() : e->markSourceOut(); },
            [&] { e->clearSourceMarks(); },
            [&] { e->matchFrame(); },
            [&] {
                e->sourceToTimeline(pick(2) == 0, pick(2) == 0 ? 0 : someMedia(), pick(300) - 20, pick(5) - 1,
                                    pick(5) - 1, pick(4) == 0, pick(4) == 0);
            },
            [&] {
                // The two times are drawn separately, so the second may be the earlier one. Starts
                // run from -20 to 279 and so can fall before the timeline.
                e->placeMedia(someMedia(), seconds(), seconds(), pick(300) - 20, pick(5) - 1, pick(5) - 1, pick(2) == 0,
                              pick(4) == 0, pick(4) == 0);
            },
            [&] {
                // The subclip id may be asked for before any subclip exists, or after it was
                // deleted.
                e->dropMedia(pick(5) == 0 ? kFirstSubclipId : someMedia(), pick(300) - 20, someTrack(), pick(2) == 0);
            },
            [&] { e->replaceClipMedia(pick(120), someMedia()); },
            [&] { e->replaceFromSource(); },
            [&] { e->interpretFootage(someMedia(), pick(3) == 0 ? 0.0 : 12.5 * (1 + pick(4))); },
            [&] { e->makeSubclip(someMedia(), seconds(), seconds(), ""); },
            [&] { e->deleteSubclip(kFirstSubclipId + pick(3)); },
            [&] { pick(2) == 0 ? (void)e->newBin() : e->moveToBin({someMedia()}, pick(2) == 0 ? "" : "Bin 1"); },
            [&] {
                e->setLabel({someMedia(), kFirstSubclipId}, pick(10));
            },
            [&] { e->addTrack(TrackType(pick(2))); },
            [&] { e->deleteEmptyTracks(); },
            [&] { e->renameTrack(someTrack(), "Renamed"); },
            [&] {
                // Both draws can give the same track, or one that doesn't exist.
                e->newTrackGroup({someTrack(), someTrack()}, "Group");
            },
            [&] { e->ungroupTracks(pick(4)); },
            [&] { pick(2) == 0 ? (void)e->addBus(EffectType::reverb) : e->removeBus(pick(3) - 1); },
            [&] {
                // The last rate is 0, to try a setting that is no frame rate. Width and height are
                // drawn apart, so 640 by 1080 can occur as well as 1920 by 1080.
                const double rates[] = {23.976, 24.0, 25.0, 30.0, 50.0, 0.0};
                e->setSequenceSettings("Settings", 640 + pick(3) * 640, 360 + pick(3) * 360, rates[pick(6)]);
            },
            [&] { e->newSequence(); },
            [&] { e->openSequence(someSequence()); },
            [&] { e->deleteSequence(someSequence()); },
            [&] { e->renameSequence(someSequence(), "Renamed"); },
            [&] { e->nestSelection(); },
            [&] { e->insertSequence(someSequence(), pick(300) - 20, someTrack(), pick(2) == 0); },
            [&] {
                // These are the two movies, so the order of the addMedia calls matters. They can
                // already be gone, but removal gets a real id in fewer than one of twenty tries,
                // which leaves most runs with media to work on.
                e->createMulticam({media[0], media[1]});
            },
            [&] { e->switchAngle(pick(3)); },
            [&] { e->removeMedia(pick(20) == 0 ? someMedia() : 0); },
            [&] { e->undo(); },
            [&] { e->redo(); },
        };
        // Gathers step names over the whole run, since undoing and then running another command
        // can drop a step from the history. Each seed must reach the four names checked at the
        // end, so a change to the draws or the list may call for other seeds.
        std::set<std::string> stepsSeen;
        for (int i = 0; i < 200; ++i) {
            switch (pick(4)) {
                case 0:
                    // Ids from 0 to 129 are drawn blind, so a selection may name a clip that the
                    // active sequence doesn't have.
                    e->select({pick(130)}, pick(2) == 0);
                    break;
                case 1:
                    e->clearSelection();
                    break;
                default:
                    e->setPlayhead(pick(300));
                    break;
            }
            const int which = pick(int(commands.size()));
            const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(i) + ", command " +
                                      std::to_string(which) + ": ";
            ASSERT_EQ(runChecked(*e, commands[std::size_t(which)]), "") << where;
            ASSERT_EQ(libraryFault(*e), "") << where;
            ASSERT_EQ(loadBackFault(savedProject(*e)), "") << where;
            for (const morvel::String& name : e->historyNames())
                stepsSeen.insert(name.toStdString());
        }
        // The run reached the placing and the sequence commands, not only their refusals.
        for (const char* name : {"Insert", "Overwrite", "Sequence Settings", "New Sequence"})
            EXPECT_EQ(stepsSeen.count(name), 1u) << "seed " << seed << ": no " << name;
    }
}

}  // namespace
