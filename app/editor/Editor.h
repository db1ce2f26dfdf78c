#pragma once
// The one project controller. It owns the open project, the playback engine, the selection,
// the playhead, the undo history and the open gesture, and tells every view about changes
// through Editor::Listener. Everything runs on the message thread.
//
// The state is public so that views can read it; they never write it. Every change of the
// active sequence goes through edit, a gesture or modifyWithoutUndo and ends in
// sequenceDidChange, which keeps these invariants: the selection names existing clips only,
// the gap and transition selections still exist, the read-only copies are empty or equal to
// the state, and `modified` is set.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/analysis/AutoReframe.h"
#include "app/analysis/MaskTracking.h"
#include "app/audio/PlaybackEngine.h"
#include "app/export/ExportJob.h"
#include "app/media/ImportDiagnosis.h"
#include "app/media/MediaPool.h"
#include "app/model/edit/AttributeEdits.h"
#include "app/model/edit/Edge.h"
#include "app/model/values/Clip.h"
#include "app/model/values/ProjectData.h"
#include "app/model/values/Sequence.h"
#include "framework/core/String.h"
#include "framework/system/File.h"
#include "framework/system/Timer.h"

namespace ardel {

namespace editor {
// The history keeps max(undoLevels, kMinUndoLevels) steps.
inline constexpr int kMinUndoLevels = 10;
inline constexpr int kDefaultUndoLevels = 200;
inline constexpr int kIdleTickMilliseconds = 16;
inline constexpr int kPlayingTickMilliseconds = 4;
inline constexpr float kMeterDecay = 0.85f;
inline constexpr double kScrubGrainSeconds = 0.07;
inline constexpr double kMaxShuttleSpeed = 8.0;
inline constexpr double kPlayAroundSeconds = 2.0;
inline constexpr int kDefaultTrackHeight = 46;
inline constexpr int kMinTrackHeight = 26;
inline constexpr int kMaxTrackHeight = 200;
inline constexpr int kTrackHeightStep = 24;
inline constexpr int kMinSequenceSize = 16;
// The most tracks of one kind a command adds to reach a target track.
inline constexpr int kMaxTracksPerKind = 256;
}  // namespace editor

class FrameFingerprint;
class RenderCache;

// The timeline tools, in their stored order.
enum class Tool : std::int32_t {
    selection = 0,
    ripple = 1,
    rolling = 2,
    rateStretch = 3,
    razor = 4,
    slip = 5,
    slide = 6,
    hand = 7,
    type = 8,
    rectangle = 9,
    ellipse = 10,
    pen = 11,
    trackSelectForward = 12,
    trackSelectBackward = 13,
};

class Editor : public MediaPool::Listener, public morvel::Timer {
public:
    // Every callback is empty unless overridden.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void sequenceChanged() {}
        virtual void selectionChanged() {}
        virtual void playheadMoved() {}
        virtual void mediaListChanged() {}
        virtual void thumbnailsChanged() {}
        virtual void toolChanged() {}
        virtual void sourceChanged() {}
        virtual void playStateChanged() {}
        virtual void renderCacheChanged() {}
        virtual void exportQueueChanged() {}
        virtual void renderEngineChanged() {}
        virtual void trimViewChanged() {}
        virtual void sequencesChanged() {}
        virtual void captureChanged() {}
    };
    using Notification = void (Listener::*)();

    // A transition on a clip edge: start is the clip's incoming transition, end its outgoing.
    struct TransitionSel {
        std::int32_t clip = 0;
        edit::Edge edge = edit::Edge::start;
        friend bool operator==(const TransitionSel&, const TransitionSel&) = default;
    };

    // The empty frames [start, end) of a track between the clip before (or 0) and the clip after.
    struct Gap {
        TrackRef track;
        std::int64_t start = 0;
        std::int64_t end = 0;
        friend bool operator==(const Gap&, const Gap&) = default;
    };

    // Two frames the program monitor shows side by side; -1 = unset.
    struct TrimView {
        bool shown = false;
        std::int64_t a = -1;
        std::int64_t b = -1;
        friend bool operator==(const TrimView&, const TrimView&) = default;
    };

    // One step of the history: its name (English, translated where shown) and the state before it.
    struct UndoEntry {
        morvel::String name;
        Sequence sequence;
        std::set<std::int32_t> selection;
        std::vector<Sequence> sequences;
    };

    using Change = std::function<void(Sequence&)>;

    // The engine runs on `clock` while it has no device (the steady clock by default).
    explicit Editor(PlaybackEngine::Clock clock = {});
    // Cancels the export queue's runner, stops the timer and the engine and leaves the media
    // pool; the members then go in reverse order (the export runners join their workers).
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // --- listeners, read-only copies, the common change step --------------------------------

    // Calls the callback on the listeners registered when it begins, in order; a listener
    // removed meanwhile is not called after its removal, one added is not called this time.
    void notify(Notification callback);
    // A shared copy of the active sequence, made once per change.
    std::shared_ptr<const Sequence> snapshot();
    // Every sequence by id (the active one first, then the others in order, a later id
    // replacing an earlier one), made once per change.
    std::shared_ptr<const SequenceMap> library();
    // Stores the flag and tells the window title when it changed.
    void setDirty(bool dirty);
    // The end of every change of the active sequence.
    void sequenceDidChange(bool rebuild);
    // Hands the engine a new mix of the active sequence (unless the source monitor plays), its
    // loop range and its end time.
    void rebuildMix();

    // Where a background job started: its result applies only while the same project is open
    // and the same sequence active (clip ids count per sequence, pool ids restart per project).
    struct JobTag {
        std::int32_t sequenceId = 0;
        std::uint64_t generation = 0;
    };
    JobTag jobTag() const noexcept { return {sequence.id, projectGeneration}; }
    bool stillCurrent(const JobTag& tag) const noexcept {
        return tag.sequenceId == sequence.id && tag.generation == projectGeneration;
    }

    // --- small setters -----------------------------------------------------------------------

    // Any tool but the pen first finishes a mask being drawn.
    void setTool(Tool newTool);
    void setSnapping(bool on);
    void setLinkedSelection(bool on);
    void zoomToFitRequest();
    // Whether the GPU compositor can run here.
    static bool gpuAvailable();
    // GPU compositing as wanted, where it is available.
    void setGpuRendering(bool wanted);

    // --- undo history and gestures -----------------------------------------------------------

    // One named step: closes an open gesture, records the state, runs the change. A change
    // that throws leaves the state and the history as they were, notifies nothing, and the
    // exception passes on.
    void edit(const morvel::String& name, const Change& change);
    // A drag: the state at the start is kept, every update re-applies the whole change to it,
    // and the end records one step if there was an update.
    void beginGesture(const morvel::String& name);
    void updateGesture(const Change& change);
    void endGesture();
    void cancelGesture();
    // A change that takes no step; the redo history stays.
    void modifyWithoutUndo(const Change& change);
    void undo();
    void redo();
    // The applied step names oldest first, then the undone ones, next redo first; the current
    // position is undoStack.size().
    std::vector<morvel::String> historyNames() const;
    void jumpToHistory(int index);
    // max(undoLevels, kMinUndoLevels).
    int historyLimit() const noexcept;

    // --- selection ---------------------------------------------------------------------------

    void select(const std::vector<std::int32_t>& ids, bool add);
    void toggleSelect(std::int32_t clipId);
    void selectAll();
    void clearSelection();
    void selectGap(std::optional<Gap> gap);
    void selectTransition(std::optional<TransitionSel> transition);
    // The transition on that edge, or null when the clip or the transition does not exist.
    const Transition* transitionOf(const TransitionSel& transition) const;
    // The selection with, under linked selection, every clip linked to it; ascending.
    std::vector<std::int32_t> selectedWithLinks() const;
    // The clip a single-clip command acts on: the primary clip, else the first selected
    // non-audio clip, else the first selected clip.
    const Clip* primarySelectedClip() const;
    // The selected video or audio clip, else the clip under the playhead on the topmost
    // targeted unmuted video track, else on the first targeted audio track.
    const Clip* clipForCommand() const;
    void selectClipsAtPlayhead();
    // The track-select tools: clips ending after the frame (forward) or starting at or before it.
    void selectTracksFrom(std::int64_t frame, bool forward, std::optional<TrackRef> track, bool add);

    // --- playhead and transport --------------------------------------------------------------

    void setPlayhead(std::int64_t frame);
    void stopPlayback();
    void togglePlay();
    void setLoopPlayback(bool on);
    void updateLoopRange();
    // J (below 1), K (0) and L (1 and up): speeds 1, 2, 4, 8 either way.
    void shuttle(int direction);
    void step(std::int64_t frames);
    void scrubTo(std::int64_t frame);
    void goToPreviousEdit();
    void goToNextEdit();
    void goToEdit(int direction, bool allTracks);
    void playInToOut();
    void playAround();

    // --- trim mode and the two-up view -------------------------------------------------------

    // Enters trim mode at the cut nearest the playhead; false when there is none.
    bool enterTrimMode();
    void refreshTrimMode();
    void exitTrimMode();
    void cycleTrimSide();
    // Moves the trimmed edit point as one step; returns the frames applied.
    std::int64_t trimModeNudge(std::int64_t frames);
    void setTrimView(TrimView view);
    void setReferenceFrame(std::int64_t frame);
    void toggleComparisonView();

    // --- media: import, relink, replace, remove ----------------------------------------------

    // Imports files and folders in order (a folder: its entries that look like media, by name,
    // byte-wise sorted); one failure text per file not imported. Opens the last imported item
    // in an empty source monitor.
    std::vector<morvel::String> importFiles(const std::vector<morvel::String>& paths);
    // The numbered pictures `path` belongs to, at the active sequence's rate; 0 on failure.
    std::int32_t importImageSequence(const morvel::String& path, morvel::String* error = nullptr);
    // Points the item at the file, then every other offline item at a file of its name in the
    // same folder; the number of items relinked, 0 on failure.
    int relinkMedia(std::int32_t id, const morvel::String& path, morvel::String* error = nullptr);
    // Swaps the file behind the item for one of the same kind, shortening the clips of every
    // sequence that it can no longer feed; only the active sequence's part is undoable.
    bool replaceFootage(std::int32_t id, const morvel::String& path, morvel::String* error = nullptr);
    // Deletes the active sequence's clips of the item as one step, and the item with its
    // subclips, labels and interpreted rate.
    void removeMedia(std::int32_t id);
    // The diagnosed failures of the last import, in order.
    const std::vector<ImportFailure>& importFailures() const noexcept { return importFailures_; }

    // --- tracks, track groups, buses and sequence settings ------------------------------------

    void addTrack(TrackType type);
    void renameTrack(TrackRef ref, const morvel::String& name);
    // Removes the tracks without clips, keeping one of each kind; the number removed.
    int deleteEmptyTracks();
    // Every track of the kind (or all) one height step up or down, without a step.
    void resizeTracks(int direction, std::optional<TrackType> type = std::nullopt);
    // Inverts the flag of the track on it and its group mates (audio ones only when asked).
    void toggleTrackFlag(TrackRef ref, const morvel::String& stepName, bool Track::*flag, bool audioOnly);
    // An audio track's chain and sends; sends that are off at the end are dropped.
    void setTrackAudio(int index, const std::vector<Effect>& effects, const std::vector<double>& sends);
    std::int32_t newTrackGroup(const std::vector<TrackRef>& tracks, const morvel::String& name);
    void addToTrackGroup(TrackRef ref, std::int32_t groupId);
    void removeFromTrackGroup(TrackRef ref);
    void setTrackGroupCollapsed(std::int32_t groupId, bool collapsed);
    void renameTrackGroup(std::int32_t groupId, const morvel::String& name);
    void ungroupTracks(std::int32_t groupId);
    // A bus running the effect fully wet; its index.
    int addBus(EffectType effect);
    void setBus(int index, const AudioBus& bus);
    void removeBus(int index);
    void setSequenceColour(Sequence::Colour colour, bool highPrecision);
    // Name and size; a new rate rescales every frame number of the sequence. False, with no
    // step, for a rate that is not finite and above 0.
    bool setSequenceSettings(const morvel::String& name, int width, int height, double fps);

    // --- sequences, nesting and multicam ------------------------------------------------------

    struct SequenceInfo {
        std::int32_t id = 0;
        morvel::String name;
        bool active = false;
        bool multicam = false;
        std::int64_t duration = 0;  // frames
        std::int32_t width = 0;
        std::int32_t height = 0;
        double fps = 0.0;
        friend bool operator==(const SequenceInfo&, const SequenceInfo&) = default;
    };

    // Every sequence, sorted by id.
    std::vector<SequenceInfo> sequenceList() const;
    // The active sequence or the first other one with the id; null when none has it.
    const Sequence* findSequence(std::int32_t id) const;
    // A sequence of the active one's format, as a step, then opened; its id.
    std::int32_t newSequence();
    void renameSequence(std::int32_t id, const morvel::String& name);
    // Empty on success; refuses the active sequence and any that a nest clip uses.
    morvel::String deleteSequence(std::int32_t id);
    // Makes another sequence active (no step): the old one goes to the end of the list, the
    // selections and trim mode go, the playhead returns to 0.
    void openSequence(std::int32_t id);
    // Moves the selected clips and their links into a new sequence, leaving a nest clip.
    void nestSelection();
    // Places the sequence as a nest clip (with a linked sound one when it has sound) unless
    // that would nest it in itself.
    void insertSequence(std::int32_t id, std::int64_t frame, TrackRef target, bool insert);
    // A multi-camera source sequence of the video items, one angle per track; its id, or 0.
    std::int32_t createMulticam(const std::vector<std::int32_t>& mediaIds);
    // The topmost nest clip with an angle under the playhead.
    const Clip* multicamClipAtPlayhead() const;
    // Sets the angle of that clip, from the playhead on while playing.
    bool switchAngle(int angle);

    // --- bins, labels, subclips and footage interpretation -----------------------------------
    // Project items: no step; each change sets `modified` and tells mediaListChanged.

    // The first free "Bin {}" name, appended.
    morvel::String newBin();
    void renameBin(const morvel::String& oldName, const morvel::String& newName);
    // The bin's items return to the top level.
    void deleteBin(const morvel::String& name);
    // An empty name is the top level.
    void moveToBin(const std::vector<std::int32_t>& ids, const morvel::String& bin);
    morvel::String binOf(std::int32_t id) const;
    // Labels 1 to 8; any other index removes them.
    void setLabel(const std::vector<std::int32_t>& ids, int label);
    int labelOf(std::int32_t id) const;
    // A subclip of a movie or sound, in its media's bin and label; its id, or 0.
    std::int32_t makeSubclip(std::int32_t mediaId, double in, double out, const morvel::String& name);
    void renameSubclip(std::int32_t id, const morvel::String& name);
    void deleteSubclip(std::int32_t id);
    // A subclip opens its media with its range marked.
    void openItemInSource(std::int32_t id);
    double interpretedFps(std::int32_t mediaId) const;
    // The rate the footage plays at (0 or the native rate: native again); the active
    // sequence's clips of it are retimed as one step.
    void interpretFootage(std::int32_t mediaId, double fps);
    // Interpreted rate / native rate, 1 when not interpreted.
    double interpretedSpeed(std::int32_t mediaId);

    // --- source monitor ----------------------------------------------------------------------

    // Files the marks of the open item and opens `mediaId` (0: none) at its saved In.
    void openInSource(std::int32_t mediaId);
    // Clamped to the media's length; nothing when the media is gone.
    void setSourcePosition(double seconds);

    // --- timeline editing commands ------------------------------------------------------------
    // Each decides its target before it records one named step, or none when there is nothing
    // to do. Unlocked tracks: every video track, then every audio track, whose lock is clear.

    // Removes the selected clips (with their links), else the selected caption, transition or
    // gap, else lifts (extracts with ripple) In to Out.
    void deleteSelection(bool ripple);
    // Clears max(In, 0) to Out (the duration while unset) on every unlocked track, closing up
    // the later material when extracting; In and Out are unset in the same step.
    void liftOrExtract(bool extract);
    // Cuts the selected clips under the playhead, else every unlocked (targeted, unless
    // allTracks) track.
    void addEdit(bool allTracks);
    // Cuts the clip, and its links under linked selection.
    void razorAt(std::int32_t clipId, std::int64_t frame);
    // Removes the material between the previous (or next) edit point and the playhead; false
    // when there is none.
    bool trimToPlayhead(bool previous, bool ripple);
    // Moves the selection sideways, not before frame 0; returns the frames applied.
    std::int64_t nudgeSelection(std::int64_t frames);
    // Moves the selection one track up (direction 1 or more) or down; returns whether it moved.
    bool nudgeSelectionTrack(int direction);
    // Freezes the video clip under the playhead from the playhead on.
    void addFrameHold();
    // Inserts a held piece of `seconds` (at least one frame) at the playhead.
    void insertFrameHoldSegment(double seconds);
    // Ends the hold of every selected held clip.
    void removeFrameHold();
    // Adds Time Remapping to the video clip under the playhead (else the primary selected video
    // clip) unless it has it.
    void enableTimeRemapping();
    // Sets the interpolation of the selected video clips (with their links) that differ.
    void setTimeInterpolation(TimeInterpolation mode);

    // --- transition commands ------------------------------------------------------------------
    // A type fits a clip when it is an audio transition exactly for audio clips. New
    // transitions are transitionSeconds long (at least one frame).

    // Puts the type on the clip's edge and selects it where it is stored.
    void applyTransitionTo(std::int32_t clipId, edit::Edge edge, TransitionType type);
    // Cross dissolves (video) and constant power fades (audio) on both edges of the selected
    // clips, or on the edge nearest the playhead within two seconds on each unlocked targeted
    // track; always one step.
    void applyDefaultTransition(bool video, bool audio);
    void setTransitionType(TransitionSel transition, TransitionType type);
    // At least one frame, at most the clip's length (twice the shorter clip's on a cut); inside
    // an open gesture it updates the gesture.
    void setTransitionDuration(TransitionSel transition, std::int64_t frames);

    // --- clipboard ----------------------------------------------------------------------------
    // `clipboard` holds whole copies of clips whose id field is their track's code: index + 1
    // for a video track, -(index + 1) for an audio track. `clipboardOrigin` lands on the
    // playhead when pasting. Neither is saved; switching projects or sequences keeps them.

    // Copies the selected clips (with their links), else a valid In-Out range.
    void copySelection();
    // Copies what lies in In to Out on every unlocked track; false, with the clipboard kept,
    // when the range is not valid or holds nothing.
    bool copyRange();
    // Copies, then clears the selection or lifts the range.
    void cutSelection();
    // Places the clipboard at the playhead with fresh ids, links and groups, adding the tracks
    // it names; inserting splits and shifts the unlocked tracks first.
    void paste(bool insert);
    // Whether the clipboard holds a non-audio clip (video) or an audio clip.
    bool clipboardHas(bool video) const;
    // Copies the chosen effects from the clipboard onto the selection; how many clips changed.
    int pasteAttributes(const edit::Attributes& chosen);
    // Resets or removes the chosen effects of the selection; how many clips it was given.
    int removeAttributes(const edit::Attributes& chosen);

    // --- grouping, linking, enabling and effects ----------------------------------------------
    // New group and link ids are one above the highest of the sequence.

    // Groups the selection with its links (two clips at least).
    void groupSelection();
    void ungroupSelection();
    // Links or unlinks the selected clips themselves.
    void linkSelection();
    void unlinkSelection();
    // A toggle over the selection: any clip on turns them all off, else all on.
    void setClipEnabled(bool enabled);
    // Appends the effect at its defaults where it applies, and makes the clip the primary one.
    void addEffect(std::int32_t clipId, EffectType type);
    // Removes the effect with the masks right after it that limit it; built-in effects stay.
    void removeEffect(std::int32_t clipId, int index);

    // --- captions ----------------------------------------------------------------------------

    // Removes the caption at the index (none outside the list) and drops the caption selection.
    void deleteCaption(int index);

    // --- background jobs: proxies, the preview render cache, video analyses, masks ---------
    // Each job is a record shared with one worker thread: the worker writes an atomic progress,
    // reads an atomic cancel flag and sets `done` last (release); the timer collects it on the
    // message thread. A job's result applies only while its tag is still current.

    struct ProxyJob {
        std::atomic<float> progress{0.0f};
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::vector<std::pair<std::int32_t, morvel::String>> finished;  // media id, proxy; under mutex
        std::mutex mutex;
        std::thread thread;
        JobTag tag;
    };

    struct RenderJob {
        std::atomic<float> progress{0.0f};
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::atomic<std::int32_t> rendered{0};  // frames stored in the cache
        std::atomic<std::int32_t> failed{0};    // frames that did not render or could not be stored
        std::thread thread;
        JobTag tag;
    };

    enum class SceneAction : std::int32_t { cut = 0, addMarkers = 1 };

    // One video analysis or mask tracking (kind 0 with maskIndex >= 0).
    struct Analysis {
        std::int32_t clipId = 0;  // 0 for auto reframe
        std::int32_t maskIndex = -1;
        std::vector<MaskTrackKey> maskKeys;
        std::atomic<float> progress{0.0f};
        std::atomic<bool> done{false};
        std::atomic<bool> cancel{false};
        std::vector<float> stabilizerData;
        std::int32_t kind = 0;           // 0 stabiliser or mask tracking, 1 scene edits, 2 auto reframe
        std::vector<double> sceneTimes;  // source seconds
        SceneAction sceneAction = SceneAction::cut;
        std::int32_t reframeWidth = 0, reframeHeight = 0;
        std::map<std::int32_t, std::vector<ReframePoint>> reframePoints;
        std::thread thread;
        JobTag tag;

        bool isMaskTracking() const noexcept { return kind == 0 && maskIndex >= 0; }
    };

    // Monitors decode proxies while this is on.
    void setProxiesEnabled(bool on);
    // "Proxies" beside a saved project, else in ARDEL_CACHE_DIR or the cache folder.
    morvel::File proxyFolder() const;
    // 960-pixel-wide H.264 copies of the video items wider than 960 pixels; nothing while a
    // proxy job runs.
    void createProxies(const std::vector<std::int32_t>& mediaIds);
    void pollProxies();
    // The cache of the current project's render folder, shared with a render that uses it.
    std::shared_ptr<RenderCache> previewCache();
    // The frame's fingerprint key (0: nothing shows) and whether it is costly to render.
    std::uint64_t frameKey(std::int64_t frame);
    bool frameHeavy(std::int64_t frame);
    // Renders In to Out (only the heavy frames when there are any) into the preview cache.
    void renderInToOut();
    void cancelRender();
    void pollRender();
    // Stops a render and deletes the cached frames.
    void deleteRenderFiles();

    // Starts the Warp Stabilizer analysis of a video clip.
    void analyzeStabilizer(std::int32_t clipId);
    // Starts scene edit detection on a video clip; false when refused.
    bool detectSceneEdits(std::int32_t clipId, SceneAction action);
    void cancelSceneDetection();
    // Starts auto reframe of the active sequence to width:height; false when refused.
    bool autoReframe(std::int32_t width, std::int32_t height);
    // The clip's running stabiliser analysis, 0 .. 1, or -1.
    float analysisProgress(std::int32_t clipId) const;
    // Running work as a percentage, else the last result for 6 s, else empty.
    morvel::String backgroundStatus() const;
    void pollAnalyses();
    // Markers or cuts at the scene changes (source seconds) as one step; the number used.
    std::int32_t applySceneEdits(std::int32_t clipId, const std::vector<double>& times, SceneAction action);
    // A reframed copy of the active sequence, added and opened; its id.
    std::int32_t buildReframedSequence(std::int32_t width, std::int32_t height,
                                       const std::map<std::int32_t, std::vector<ReframePoint>>& points);

    // The clip's active Mask effect (the chosen one, else its last), or -1.
    int activeMask(std::int32_t clipId) const;
    void setActiveMask(std::int32_t clipId, int index);
    // Adds a mask (0 ellipse, 1 rectangle, 2 Bezier with `path`), limiting the effect at
    // `limitIndex` where that is a pixel effect; its index, or -1.
    int addMask(std::int32_t clipId, int shape, const std::vector<float>& path, int limitIndex);
    // Closes the mask being drawn with the pen, or removes it below 3 points; false when none.
    bool finishMaskDrawing();
    // Tracks the mask from the playhead to the clip's end (forward) or start, in the background.
    void trackMask(std::int32_t clipId, int maskIndex, bool forward);
    void cancelMaskTrack(std::int32_t clipId);
    // The clip's running mask tracking, 0 .. 1, or -1.
    float maskTrackProgress(std::int32_t clipId) const;

    // Grades the clip under the playhead towards the reference frame with RGB Curves; true
    // when the step was recorded.
    bool colorMatchToReference();

    // --- overrides ---------------------------------------------------------------------------

    void mediaChanged(std::int32_t id) override;
    void thumbnailReady(std::int32_t id) override;
    // Follows playback into the playhead and ends timed playback.
    void timerCallback() override;

    // --- state -------------------------------------------------------------------------------

    MediaPool mediaPool;
    PlaybackEngine engine;
    std::int32_t primaryClip = 0;
    bool scrubAudio = true;
    bool snapping = true;
    bool overlapTransitions = false;
    bool linkedSelection = true;
    bool loopPlayback = false;
    double sourceIn = -1.0, sourceOut = -1.0;
    ExportJob queueJob{mediaPool};  // runs the export queue
    // Handed to the queue's callbacks; false from the first step of destruction.
    std::shared_ptr<bool> queueAlive = std::make_shared<bool>(true);
    std::int32_t selectedCaption = -1;
    std::function<void(const morvel::String& title, const morvel::String& text)> onMessage;
    std::function<void()> onZoomToFit;
    morvel::File projectPath;
    bool modified = false;
    std::vector<morvel::String> bins;
    std::map<std::int32_t, morvel::String> binItems;
    ProjectItems projectItems;
    std::function<void()> onTitleChanged;
    ExportJob exportJob{mediaPool};  // runs the export dialog's exports
    double stillSeconds = 5.0;
    double transitionSeconds = 1.0;
    bool showDroppedFrames = true;
    bool mcpServer = true;
    int mcpPort = 47800;
    morvel::String mcpEndpoint;
    std::function<void()> onMcpSettingsChanged;
    int undoLevels = editor::kDefaultUndoLevels;
    double aiTextSize = 18.0;
    int projectView = 0;
    Sequence sequence;
    std::shared_ptr<const Sequence> snapshotCache;
    std::vector<Sequence> sequences;
    std::int32_t nextSequenceId = 2;
    std::shared_ptr<const SequenceMap> libraryCache;
    std::deque<UndoEntry> undoStack;
    std::deque<UndoEntry> redoStack;
    bool gestureActive = false;
    bool gestureChanged = false;
    UndoEntry gestureStart;
    std::set<std::int32_t> selection;
    std::optional<Gap> selectedGap;
    std::optional<TransitionSel> selectedTransition;
    TrimView trimView;
    bool comparisonView = false;
    std::int64_t referenceFrame = -1;
    bool trimMode = false;
    std::int32_t trimOut = 0, trimIn = 0;
    int trimSide = 0;  // 0 rolling, 1 the outgoing clip's end, 2 the incoming clip's start
    std::int64_t trimTotal = 0;
    Tool tool = Tool::selection;
    std::int64_t playStopFrame = -1;
    std::int64_t playReturnFrame = -1;
    std::map<std::int32_t, std::pair<double, double>> savedSourceMarks;
    bool gpuRendering = false;
    bool gpuPreferred = true;
    std::int64_t playhead = 0;
    std::vector<Listener*> listeners;
    std::int32_t sourceMedia = 0;
    double sourcePosition = 0.0;
    bool sourcePlaying = false;
    std::vector<Clip> clipboard;
    std::uint64_t changeCounter = 0;
    // Raised by newProject and openProject: a background job started under another generation
    // (or on another sequence) applies nothing when it ends.
    std::uint64_t projectGeneration = 0;
    std::uint64_t autosavedChange = 0;
    double autosaveSeconds = 120.0;
    double lastAutosave = 0.0;
    morvel::String runTag;
    std::int64_t clipboardOrigin = 0;

    // --- background jobs ---------------------------------------------------------------------
    bool proxiesEnabled = false;
    std::int32_t penMaskAfter = -1;
    std::optional<std::pair<std::int32_t, std::int32_t>> penMask;  // clip id, effect index
    morvel::String maskTrackMessage;
    std::shared_ptr<RenderCache> renderCache;  // shared with the render worker that fills it
    morvel::String renderCacheFolder;
    std::unique_ptr<FrameFingerprint> fingerprint;
    std::int64_t fingerprintChange = -1;
    std::unique_ptr<RenderJob> renderJob;
    std::unique_ptr<ProxyJob> proxyJob;
    std::int32_t activeMaskClip = 0, activeMaskEffect = -1;
    std::vector<std::unique_ptr<Analysis>> analyses;
    morvel::String jobMessage;
    double jobMessageTime = 0.0;  // steady seconds

private:
    // Restores the state at the start of the open gesture and closes it, as cancelGesture does.
    void dropGesture();
    // Takes the newest entry of `from` as the state, and records the state it replaces in `to`,
    // moving both (undo and redo copy nothing).
    void stepAcross(std::deque<UndoEntry>& from, std::deque<UndoEntry>& to);
    void trimHistory();
    // sequenceDidChange; a state restored from the history brings a selection that names its
    // clips, so then the clips need not be looked at.
    void afterChange(bool rebuild, bool selectionFromHistory);
    // The selection as a step records it: without ids of missing clips, which the restored
    // state would drop anyway, so that a restore need not look.
    std::set<std::int32_t> selectionToRecord() const;
    // Leaves trim mode when its two clips no longer touch.
    void checkTrimMode();
    void setLoopRange();
    // The expansion of one clip under linked selection, added to the set.
    void expandInto(std::set<std::int32_t>& into, std::int32_t clipId) const;

    // Marks the project modified and tells mediaListChanged.
    void projectItemsChanged();
    // --- media ---
    // One folder's entries that pass the filter, byte-wise sorted, each folder (by its
    // canonical path) once per outermost import so that links back up cannot loop.
    void importInto(const std::vector<morvel::String>& paths, std::vector<morvel::String>& failures);
    void importFolder(const morvel::String& folder, std::vector<morvel::String>& failures);
    std::vector<ImportFailure> importFailures_;
    int importDepth_ = 0;
    std::set<std::string> importedFolders_;

    // --- background jobs ---
    // The timer's step for every job that exists, and the destructor's: cancel and join all.
    void pollBackgroundJobs();
    void stopBackgroundJobs();
    void setJobMessage(const morvel::String& text);
    // A record of the kind tagged with where it starts; the jobs `which` picks are cancelled.
    std::unique_ptr<Analysis> newAnalysis(std::int32_t kind, std::int32_t clipId,
                                          const std::function<bool(const Analysis&)>& which);
    // Appends a started job and tells selectionChanged.
    void startAnalysis(std::unique_ptr<Analysis> job);
    void collectStabilizer(const Analysis& job);
    void collectMaskTracking(const Analysis& job);
    // Builds the fingerprint again when the active sequence or its media changed.
    void refreshFingerprint();
    // The sequence copy the fingerprint reads.
    std::shared_ptr<const Sequence> fingerprintSequence_;
    double lastAnalysisRefresh_ = 0.0;
    double lastRenderRefresh_ = 0.0;

    bool wasPlaying_ = false;
    // The selection names existing clips only. Recorded steps hold a verified selection, so an
    // undo or redo of a large project touches no clip to check it.
    bool selectionVerified_ = true;
};

}  // namespace ardel
