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
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/audio/PlaybackEngine.h"
#include "app/audio/SoundControls.h"
#include "app/audio/VoiceoverRecorder.h"
#include "app/audio/dsp/LoudnessMeter.h"
#include "app/editor/CaptureBackend.h"
#include "app/editor/ProjectLock.h"
#include "app/export/ExportJob.h"
#include "app/media/ImportDiagnosis.h"
#include "app/media/MediaPool.h"
#include "app/media/UrlImport.h"
#include "app/model/edit/AttributeEdits.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/Edge.h"
#include "app/model/values/Clip.h"
#include "app/model/values/ClipFactory.h"
#include "app/model/values/ProjectData.h"
#include "app/model/values/Sequence.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/system/File.h"
#include "framework/system/Timer.h"
#include "framework/video/ScreenRecorder.h"

namespace ardel {

struct ReframePoint;  // app/analysis/AutoReframe.h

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
// Every item id above it names a subclip.
inline constexpr std::int32_t kLastMediaId = 999999;
}  // namespace editor

class AnyCompositor;
class FrameFingerprint;
class MediaAccess;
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

    // The trim mode's side: both clips (rolling), the outgoing clip's end or the incoming
    // clip's start.
    struct TrimSide {
        enum : int { rolling = 0, outgoingEnd = 1, incomingStart = 2, count = 3 };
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
    // The front that renders single frames asked for by number (the MCP frame tool and
    // resource), kept so that its readers stay open from one call to the next; made anew when
    // the GPU choice or the project changes. Message thread.
    AnyCompositor& frameRenderer();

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
    // Forgets every step, undone ones too, and the open gesture; the project stays as it is.
    void clearHistory();
    // max(undoLevels, kMinUndoLevels).
    int historyLimit() const noexcept;
    // How many steps have been recorded so far; with joinStepsSince, what one outside call
    // records (an MCP tool that adds tracks and then places a clip) undoes as one step.
    std::uint64_t historyMark() const noexcept { return stepsRecorded; }
    enum class JoinedName { first, last };
    // The steps recorded since `mark` become one, named as the first or the last of them.
    void joinStepsSince(std::uint64_t mark, JoinedName name);

    // --- selection ---------------------------------------------------------------------------

    void select(const std::vector<std::int32_t>& ids, bool add);
    void toggleSelect(std::int32_t clipId);
    // A press on a clip already selected: it becomes the primary clip; the selection stays and
    // no listener is told. An unselected id changes nothing.
    void makePrimary(std::int32_t clipId);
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
    // step, for a rate that is not finite and above 0, or one at which the sequence would not
    // fit a project file.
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
    // A new mark at the position clears the other one when it is not after it (Out) or not
    // before it (In); the marks are saved with the project, so the project is modified.
    void markSourceIn();
    void markSourceOut();
    // For callers that set sourceIn or sourceOut themselves.
    void markSourceChanged();
    void clearSourceMarks();
    // The open item's current marks, another item's saved ones, else (-1, -1).
    std::pair<double, double> sourceMarks(std::int32_t mediaId) const;
    // What the project saves: every item's marks, the open one's current, of items still in the pool.
    std::map<std::int32_t, std::pair<double, double>> allSourceMarks();
    // Plays the source item's sound alone, from the In mark again once at the end, up to the
    // Out mark; or stops it.
    void toggleSourcePlay();
    // Opens the media of the clip for the command in the source monitor at the playhead's
    // source time (the clip's last frame when the playhead is past it).
    void matchFrame();

    // --- three-point editing ------------------------------------------------------------------
    // Ranges are source seconds (negative: unset, the whole item); a negative frame is the
    // playhead, a negative track the source patch. New clips become the selection.

    // Places the source item (media 0) or another item with its marks.
    void sourceToTimeline(bool overwrite, std::int32_t mediaId, std::int64_t frame, std::int32_t videoTrack,
                          std::int32_t audioTrack, bool noVideo, bool noAudio);
    // One "Insert" or "Overwrite" step, adding the tracks it needs; an empty sequence first takes
    // a movie's size and rate. The new ids, video first; empty, with no step, when nothing is placed.
    std::vector<std::int32_t> placeMedia(std::int32_t mediaId, double in, double out, std::int64_t frame,
                                         std::int32_t videoTrack, std::int32_t audioTrack, bool overwrite, bool noVideo,
                                         bool noAudio);
    // The clips placeMedia would place (a linked picture and sound part, or one still) with the
    // ids the active sequence hands out next, which is left as it was; empty for a missing item.
    std::vector<edit::Placement> clipsForMedia(std::int32_t mediaId, double in, double out, std::int64_t frame,
                                               std::int32_t videoTrack, std::int32_t audioTrack, bool noVideo,
                                               bool noAudio);
    // A project-panel item (media or subclip; 0: the source item) dropped on a track: the other
    // part goes to the nearest track of its kind.
    void dropMedia(std::int32_t itemId, std::int64_t frame, TrackRef track, bool insert);
    struct ItemRange {
        std::int32_t media = 0;
        double in = -1.0, out = -1.0;
        friend bool operator==(const ItemRange&, const ItemRange&) = default;
    };
    // A subclip's media and range, else the item with its current or saved marks.
    ItemRange itemRange(std::int32_t itemId) const;
    std::optional<Subclip> subclip(std::int32_t itemId) const;
    // Points the clip and its linked picture (and, for media with sound, sound) clips at the
    // item from its start; positions, lengths and effects stay. Sound-only items are refused.
    void replaceClipMedia(std::int32_t clipId, std::int32_t mediaId);
    // The same with the source item from its In mark (else the position), for the clip for the command.
    void replaceFromSource();

    // --- web downloads and generated media -----------------------------------------------------

    // $ARDEL_DOWNLOAD_DIR (or $ARDEL_GENERATED_DIR) when set and not empty, else "<stem>
    // Downloads" ("<stem> Generated") beside a saved project, else "Ardel Downloads" ("Ardel
    // Generated") in the videos folder. Not created here.
    morvel::File downloadsFolder() const;
    morvel::File generatedFolder() const;
    // The saved project's folder, else the home folder: where the file choosers open, and what a
    // relative path the user types is read against.
    morvel::File projectFolder() const;
    // Starts the one background download of a web address into downloadsFolder; false, with the
    // reason in `error`, while one runs, for an address that is not http(s), or without yt-dlp
    // (then the error is the tool's name).
    bool importFromUrl(const morvel::String& address, morvel::String* error = nullptr,
                       urlimport::Quality quality = urlimport::Quality::h264);
    // The title, the address until the tool names one, or empty without a download.
    morvel::String downloadTitle() const;
    void cancelDownload();
    // The timer's check: progress repaints while it runs; once done the file is imported and
    // the outcome goes to the status line (a failure also to onMessage).
    void pollDownload();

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

    // --- graphic clips: titles, shapes, colour mattes, adjustment layers ---------------------
    // Each new clip is one step and then the whole selection. Titles and shapes are 5 seconds
    // long, on the first free unlocked video track from V2 up (V1 with one track); mattes and
    // adjustment layers last stillSeconds from the playhead.

    // A "New Title" text whose centre lies (x, y) pixels from the frame's centre.
    void newTitle(std::int64_t frame, double x, double y);
    // Without a rectangle: centred, 35 % of the width wide and, but for an ellipse (a circle),
    // 18 % of the height high. With one (top-left corner and size in sequence pixels): filling it.
    void newShape(ShapeType type, std::int64_t frame, std::optional<morvel::Rectangle<double>> rect = std::nullopt);
    // On V1, cutting away what lies there, locked or not.
    void newColorMatte(std::uint32_t argb);
    // Directly above the highest video track with content in its span.
    void newAdjustmentLayer();
    // Writes the preset's keyframes on the selected clips that are not sound, as one step.
    void applyPreset(GraphicPreset preset);

    // --- In and Out points and markers ------------------------------------------------------
    // In is the first frame of the range, Out the frame after its last; -1 = unset. Markers
    // stay sorted by frame.

    // In at the playhead; an Out at or before it goes.
    void markIn();
    // Out after the playhead; an In after the playhead goes.
    void markOut();
    // Nothing when the point is unset.
    void clearIn();
    void clearOut();
    // Always one step.
    void clearInOut();
    // The span of the clips under the playhead on the targeted tracks (all when none is).
    void markClip();
    // The span of the selection with its links, else markClip.
    void markSelection();
    // A "Marker {}" at the playhead, replacing one already there.
    void addMarker();
    // Replaces the marker at the index (of the sorted list) and sorts again.
    void updateMarker(int index, const Marker& marker);
    void deleteMarker(int index);
    // Stops playback at the nearest marker before (negative) or after (positive) the
    // playhead; nothing when there is none. No step.
    void goToMarker(int direction);

    // --- captions ----------------------------------------------------------------------------

    // A caption of 3 seconds at the playhead (ending where the next one starts), selected; when
    // a caption covers the playhead, that one is selected instead and nothing is added.
    void addCaption(const morvel::String& text);
    // -1 for none; a caption selected empties the clip selection.
    void selectCaption(int index);
    // Removes the caption at the index (none outside the list) and drops the caption selection.
    void deleteCaption(int index);
    // Nothing when the index is outside the list or the text is the same.
    void setCaptionText(int index, const morvel::String& text);
    // Merges a SubRip or WebVTT file's captions, each replacing those it overlaps, as one step;
    // the reader's error text, or empty.
    morvel::String importCaptions(const morvel::File& file);
    // WebVTT for ".vtt" (any case), else SubRip. The file is replaced only once the whole text
    // is on the disk; on failure the earlier file stays. An error text, or empty. No step.
    morvel::String exportCaptions(const morvel::File& file) const;
    void setCaptionsVisible(bool visible);
    void setCaptionStyle(const CaptionStyle& style);

    // --- project files: new, open, save, autosave and recovery ---------------------------------
    // None is a step; new and open empty both histories. Texts are translated, empty on success.

    // One autosave offered for recovery.
    struct Recovery {
        morvel::File file;
        morvel::String projectPath;  // the project it was made for; empty for an untitled one
        std::int64_t savedAt = 0;    // seconds since 1970
    };

    // A fresh untitled project. The export queue and background jobs go on as they are.
    void newProject();
    // The load error with nothing changed, else empty or the missing-media notice: media that
    // cannot be imported stay in the pool offline, under their ids.
    // With takeLock false the file opens read-only: the lock stays with whoever holds it.
    morvel::String openProject(const morvel::String& path, bool takeLock = true);
    // The writer's error with nothing changed, else empty. A file another running editor has
    // open (its lock beside the file) is refused with heldElsewhereText unless overrideLock.
    morvel::String saveProject(const morvel::String& path, bool overrideLock = false);
    // The other running editor that has the file open, if any (ProjectLock.h). While a project
    // with a file is open this editor holds that file's lock; open and save take it, new and
    // the end of the Editor give it back.
    std::optional<LockHolder> projectHeldElsewhere(const morvel::String& path) const;
    // The same without waiting for the disk: the project as it is now is taken at the call and
    // written on a worker (saves in the order asked); `done` hears the writer's error (empty on
    // success) on the message thread, after the project is marked saved. Edits made meanwhile
    // keep the project modified.
    void saveProjectInBackground(const morvel::String& path, std::function<void(const morvel::String&)> done,
                                 bool overrideLock = false);
    // Writes the file for both saves, on the thread that writes (a test holds it there); empty:
    // the project file writer.
    using ProjectWriter = std::function<morvel::Result<void>(const morvel::File&, const ProjectData&)>;
    ProjectWriter projectWriter;
    // "Ardel - " and the project's name, with " *" while modified.
    morvel::String title() const;

    // $ARDEL_AUTOSAVE_DIR when set and not empty, else "Autosave" in the application-data folder.
    static morvel::File defaultAutosaveDir();
    // "{name}-{hash:016x}.ardel" in autosaveDir: the hash of runTag while untitled, else of the
    // project path, a line feed and runTag, so two editors on one project never share one.
    morvel::File autosavePath() const;
    // Writes the autosave and its ".pid" companion when something changed since the last save
    // or autosave; false when it wrote nothing (a failure is retried by the next due check).
    bool autosaveNow();
    // Removes the autosave and its companion when the companion names this process; one that a
    // crashed run left under the same name stays for its recovery. Errors are ignored.
    void discardAutosave();
    // The autosaves that load and that no other running process owns, newest first.
    std::vector<Recovery> findRecoveries() const;
    // Opens the autosave as the project it was made for, modified, and removes it; an autosave
    // that did not open stays.
    morvel::String recover(const Recovery& recovery);
    // Removes a recovery's autosave and its companion (errors ignored).
    void discardRecovery(const Recovery& recovery);
    // What a session without a window offers its clients for recovery: its start-up fills it
    // from findRecoveries; recover and discardRecovery take their entry out.
    std::vector<Recovery> offeredRecoveries;

    morvel::File autosaveDir = defaultAutosaveDir();
    // Seconds of a steady clock for the autosave interval; empty: std::chrono::steady_clock.
    std::function<double()> autosaveClock;
    // Raised by every setDirty(true): project items change without a step, so changeCounter
    // alone would not show them to the autosave.
    std::uint64_t dirtyMarks = 0;
    std::uint64_t autosavedDirtyMarks = 0;

    // --- export queue --------------------------------------------------------------------------
    // Items run one at a time on queueJob, in order, each on the sequences as they were queued. A
    // failed or cancelled item leaves the file that was at its output as it was.

    struct QueueItem {
        enum class State : std::int32_t { Waiting = 0, Running = 1, Done = 2, Failed = 3, Cancelled = 4 };
        morvel::String label;
        ExportSettings settings;
        std::shared_ptr<const Sequence> sequence;
        std::shared_ptr<const SequenceMap> library;
        State state = State::Waiting;
        double progress = 0.0;
        morvel::String message;
    };

    // Appends an item (labelled "{sequence} -> {file name}" when the label is empty) and starts
    // it when nothing runs.
    void addToQueue(const ExportSettings& settings, const morvel::String& label);
    // Removes a waiting item or cancels the running one; an index outside the queue does nothing.
    void removeFromQueue(int index);
    // Removes every finished item, unless an export runs.
    void clearFinishedExports();
    // Starts the first waiting item when queueJob is idle.
    void startNextExport();

    std::vector<QueueItem> exportQueue;

    // --- interchange: EDL and Final Cut Pro XML --------------------------------------------------

    // The active sequence, written through a temporary sibling; empty, "Could not write the
    // file: {}" or "Write error".
    morvel::String exportEdl(const morvel::String& path);
    morvel::String exportFcpXml(const morvel::String& path);
    // The document's first sequence as a new sequence (one step "Import XML"), then opened; its
    // files are imported, or added offline and listed after "Missing files (offline):".
    morvel::String importFcpXml(const morvel::String& path);

    // --- background jobs: proxies, the preview render cache, video analyses, masks ---------
    // Each job is a record shared with one worker thread: the worker writes an atomic progress,
    // reads an atomic cancel flag and sets `done` last (release); the timer collects it on the
    // message thread. A job's result applies only while its tag is still current.

    // The records are defined in internal/JobRecords.h, which only the editor's own files
    // and its tests include.
    struct ProxyJob;
    struct RenderJob;
    enum class SceneAction : std::int32_t { cut = 0, addMarkers = 1 };
    // One video analysis or mask tracking.
    struct Analysis;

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
    // A render job exists and has not finished.
    bool renderRunning() const;
    void pollRender();
    // The same at a steady-clock reading (seconds) the caller already took.
    void pollRender(double now);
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
    void pollAnalyses(double now);
    // Markers or cuts at the scene changes (source seconds) as one step; the number used.
    std::int32_t applySceneEdits(std::int32_t clipId, const std::vector<double>& times, SceneAction action);
    // A reframed copy of the active sequence, added and opened; its id.
    std::int32_t buildReframedSequence(std::int32_t width, std::int32_t height,
                                       const std::map<std::int32_t, std::vector<ReframePoint>>& points);

    // The clip's active Mask effect (the chosen one, else its last), or -1.
    int activeMask(std::int32_t clipId) const;
    void setActiveMask(std::int32_t clipId, int index);
    // Adds a mask of a MaskShape (app/analysis/MaskShapes.h; a Bezier one along `path`),
    // limiting the effect at `limitIndex` where that is a pixel effect; its index, or -1.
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
    // Follows playback into the playhead and ends timed playback, polls the jobs and the
    // recordings, decays the meters and autosaves when due; then scheduleTick.
    void timerCallback() override;
    // The tick runs only while it has something to follow: every 4 ms while the engine plays,
    // every 16 ms while a job or a recording runs, source playback goes on, the engine has not
    // settled or its meters fall to rest; otherwise once, when the next autosave check of
    // unsaved changes is due; and not at all at rest. What starts such work calls this.
    void scheduleTick();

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
    std::uint64_t stepsRecorded = 0;
    std::set<std::int32_t> selection;
    std::optional<Gap> selectedGap;
    std::optional<TransitionSel> selectedTransition;
    TrimView trimView;
    bool comparisonView = false;
    std::int64_t referenceFrame = -1;
    bool trimMode = false;
    std::int32_t trimOut = 0, trimIn = 0;
    int trimSide = TrimSide::rolling;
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
    // --- web downloads ---
    std::unique_ptr<urlimport::Download> download;  // the running or last, unpolled download

    // --- sound: loudness, roles, repair controls, ducking, audio sync ------------------------
    // Each command works on the selected audio clips (the selection with its links) of the
    // active sequence and makes one step, or none when there is nothing to change.

    // The audio clips of selectedWithLinks, in its order.
    std::vector<std::int32_t> selectedAudioClips() const;
    // Sets each measurable clip's Gain so that it reaches the target (LUFS), within ±30 dB of
    // where its Volume leaves it; the number of clips set. Silent or undecoded clips are left out.
    int normalizeClipLoudness(double targetLufs);
    // The same with each clip's target taken from its role.
    int autoMatchLoudness();
    // The whole active sequence's mix, measured on this thread.
    dsp::Loudness measureSequenceLoudness();
    void setAudioRole(AudioRole role);
    // The role all selected audio clips share; nothing when there are none or they differ.
    std::optional<AudioRole> selectedAudioRole() const;
    // On the first selected audio clip; 0 without one.
    double soundControl(sound::Control control) const;
    // Inside an open gesture the change updates the gesture, so that a slider drag is one step.
    void setSoundControl(sound::Control control, double amount);
    // 50 or 60 (Hz) on the first selected audio clip; 0 for off or no clip.
    int deHum() const;
    void setDeHum(int hertz);
    // Where the clip's sound is active, in timeline seconds, from its level in 30 ms windows.
    std::vector<sound::Region> clipActiveRegions(const Clip& clip, double sensitivity);
    // Ducks the Music clips (the selected ones, else all) under the active regions of the clips
    // of the trigger roles on unmuted tracks; the number of clips that received keyframes.
    int generateDucking(const std::vector<AudioRole>& triggers, const sound::DuckOptions& options);
    // Lines the selected clips up by their sound; with merge links them into one group and
    // silences a camera's sound beside a separate recording. The text for the user (the skip
    // reasons), empty when there is nothing to say; the moved count through `moved`.
    morvel::String synchronizeSelection(bool merge, std::int32_t* moved = nullptr);

    // --- screen recording and voice-over -----------------------------------------------------

    // The Editor records through this back end from now on.
    void setCaptureBackendForTests(std::unique_ptr<CaptureBackend> backend);
    // Records onto the first free tracks at the playhead (adding tracks when none is free);
    // empty when the recording started, else the error.
    morvel::String startScreenRecording(morvel::ScreenRecorder::Options options);
    // The file is imported and placed once the back end reports back.
    void stopScreenRecording();
    // Posted by the back end's completion: imports and places the recording.
    void finishScreenRecording(const morvel::String& error);
    double screenRecordingSeconds() const;
    morvel::Image screenRecordingPreview() const;
    // Moves the playhead along with a running recording.
    void updateScreenRecording();
    morvel::File voiceoverFolder() const;
    // Records the input while the sequence plays from the playhead; empty when recording
    // started (or already runs), else the error. Stopping playback ends the take.
    morvel::String startVoiceover(bool reopenDevice);
    // Places the take on its audio track; the new clip's id, 0 when none was made.
    std::int32_t stopVoiceover();
    bool voiceoverRecording() const { return voiceover && voiceover->isRecording(); }

    struct ActiveCapture {
        std::int64_t startFrame = 0;
        std::int32_t videoTrack = -1;  // the tracks that receive the recording; -1 none
        std::int32_t audioTrack = -1;
        morvel::File path;
        bool stopping = false;
        JobTag tag;  // placed only into the project and sequence it was started on
    };
    std::unique_ptr<CaptureBackend> capture;     // made on first use and kept
    std::optional<ActiveCapture> activeCapture;  // present while a recording runs
    // Handed to the back end's callbacks; false from the first step of destruction.
    std::shared_ptr<bool> captureAlive = std::make_shared<bool>(true);
    // The capture panel's message: an error, the reason of an unexpected stop, the saved file.
    morvel::String captureError;
    // Made on the first take and kept; the engine feeds it on the audio thread while it records.
    std::unique_ptr<VoiceoverRecorder> voiceover;
    std::int64_t voiceoverStart = 0;
    std::int32_t voiceoverTrack = 0;
    bool voiceoverReopen = false;
    JobTag voiceoverTag;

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
    // --- three-point editing ---
    // clipsForMedia on `s` for an item already looked up.
    std::vector<edit::Placement> clipsFor(Sequence& s, const MediaInfo& item, double in, double out, std::int64_t frame,
                                          std::int32_t videoTrack, std::int32_t audioTrack, bool noVideo, bool noAudio);
    // replaceClipMedia's step for an item already looked up, from `in` seconds.
    void replaceLinkedSource(const char* stepName, std::int32_t clipId, const MediaInfo& item, double in);

    // --- project files ---
    // The project as a file holds it, with `active` as the active sequence.
    ProjectData projectData(const Sequence& active);
    // After a save of the project as it was at (change, marks) to `file`.
    void projectSaved(const morvel::File& file, std::uint64_t change, std::uint64_t marks);
    // The latest background save: the next one and the destructor wait for it.
    std::shared_future<void> lastSave_;
    std::unique_ptr<AnyCompositor> frameRenderer_;
    bool frameRendererGpu_ = false;
    std::uint64_t frameRendererGeneration_ = 0;
    // The load error, else the missing-media notice (maybe empty); `remember` puts the path in
    // the recent list.
    morvel::Result<morvel::String> openProjectFile(const morvel::String& path, bool remember);
    // Takes the file's lock, giving back the one held before (none for an empty file).
    void holdProjectLock(const morvel::File& file);
    morvel::File lockedProject_;
    // The timer's autosave check at the tick's steady-clock reading (unless autosaveClock is set).
    void autosaveIfDue(double now);
    // Unsaved changes that an autosave would write.
    bool autosavePending() const;
    // Milliseconds until the next autosave check. A check that comes while nothing is pending
    // finds nothing to write, so those that no tick made since the last are counted as made.
    int autosaveDelayMs();
    // The tick's work apart from the autosave: playback, jobs, recordings, meters.
    bool needsFollowing() const;
    // engine.play, with the tick that follows it.
    void playEngine(double speed);
    // Moves an autosave that an ended run left at the target to a name of its own.
    void keepLeftAutosave(const morvel::File& target);
    // --- export queue ---
    void queueProgress(int index, double fraction, const morvel::String& text);
    void queueDone(int index, const ExportOutcome& outcome);
    // --- sound and recordings ---
    // The timer's part: ends a voice-over whose playback stopped, follows a screen recording.
    void pollRecordings();
    // Takes the recorder back from the engine, once no device callback can still be feeding it.
    void withdrawVoiceover();
    // The engine's end time: the sequence's end, none while a voice-over records.
    double playbackEnd() const;
    // Lays the imported recording on its tracks as one step, and selects it.
    void placeCapture(const ActiveCapture& record, const MediaInfo& media, bool hasSound);

    // --- background jobs ---
    // The timer's step for every job that exists at the tick's steady-clock reading, and the
    // destructor's: cancel and join all.
    void pollBackgroundJobs(double now);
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
    // The sequence copy, media and library the fingerprint reads when a key first needs a clip.
    std::shared_ptr<const Sequence> fingerprintSequence_;
    std::shared_ptr<MediaAccess> fingerprintMedia_;
    std::shared_ptr<const SequenceMap> fingerprintLibrary_;
    double lastAnalysisRefresh_ = 0.0;
    double lastRenderRefresh_ = 0.0;

    bool wasPlaying_ = false;
    // The tick is armed for an autosave check that is still to come (or overdue in a gesture).
    bool autosaveArmed_ = false;
    // The selection names existing clips only. Recorded steps hold a verified selection, so an
    // undo or redo of a large project touches no clip to check it.
    bool selectionVerified_ = true;
};

}  // namespace ardel
