#pragma once
// The timeline panel: the Editor's active sequence as lanes under a top bar and a ruler, the
// surface every timeline tool works on. It reads the Editor and calls its operations; every
// drag is one Editor gesture re-applied from its start state, so each leaves one step or none.
//
// Panel coordinates: x(f) = 168 + (f - scrollX) x zoom; the header column is x 0 to 167, the
// top bar y 0 to 33, the ruler 34 to 57, the captions lane 58 to 83 while there are captions,
// then the video lanes from the highest index down to V1, a 6-pixel divider and A1 downward.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/editor/Editor.h"
#include "app/model/edit/Edge.h"
#include "app/model/values/Sequence.h"
#include "app/ui/IconButton.h"
#include "app/ui/TimecodeField.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/gui/Component.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/gui/PointerGrabListener.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace ardel {

namespace timeline {
inline constexpr int kHeaderWidth = 168;
inline constexpr int kTopBarHeight = 34;
inline constexpr int kRulerBottom = 58;  // lanes or captions start here
inline constexpr int kCaptionsHeight = 26;
inline constexpr int kZoomBarHeight = 14;
inline constexpr int kDividerHeight = 6;
inline constexpr int kDefaultLaneHeight = 46;
inline constexpr int kCollapsedLaneHeight = 14;
inline constexpr int kScrollBarWidth = 10;
inline constexpr int kFollowMargin = 20;
inline constexpr double kMinZoom = 0.01;
inline constexpr double kMaxZoom = 60.0;
inline constexpr double kDefaultZoom = 4.0;
inline constexpr double kFrameSnapPixels = 8.0;
inline constexpr double kGroupSnapPixels = 14.0;
inline constexpr int kDragThreshold = 2;

// The drag modes the panel's gestures run in (0 none).
enum DragMode : std::int32_t {
    none = 0,
    scrub = 1,
    move = 2,
    trim = 3,
    slip = 4,
    slide = 5,
    rolling = 6,
    rateStretch = 7,
    hand = 8,
    marquee = 9,
    zoomBarThumb = 10,
    zoomBarStart = 11,
    zoomBarEnd = 12,
    verticalScroll = 13,
    range = 14,
    trackHeight = 15,
    rubberLevel = 17,
    rubberKeyframe = 18,
    transitionLength = 19,
};
}  // namespace timeline

class TimelinePanel : public morvel::Component,
                      public Editor::Listener,
                      public morvel::DragAndDropTarget,
                      public morvel::FileDragAndDropTarget,
                      public morvel::PointerGrabListener {
public:
    struct Lane {
        TrackRef track;
        std::int32_t y = 0;
        std::int32_t height = 0;
    };
    // The parameter a clip's rubber band shows: its Opacity (Volume for sound) effect's first.
    struct Rubber {
        std::int32_t effect = -1;
        double lo = 0.0;
        double hi = 1.0;
    };
    struct Hit {
        std::int32_t clip = 0;
        edit::Edge edge = edit::Edge::start;
        bool onEdge = false;
        TrackRef track;
    };
    struct TransitionHit {
        std::int32_t clip = 0;
        std::int32_t edge = 0;  // 0 head, 1 tail
        morvel::Rectangle<float> rect;
        bool grabLeft = false;
        bool grabRight = false;
        bool centred = false;
        std::int64_t cutFrame = 0;
    };

    explicit TimelinePanel(Editor& editor);
    ~TimelinePanel() override;

    // The window's command layer: the Snap and marker buttons and the header menu's track
    // heights run their commands through it and show the user's keys.
    void useCommands(const Commands& layer);
    const Commands* commands = &Commands::unbound();

    // ---- Geometry (nothing cached: every call reads the live sequence) ----
    int lanesTop() const;
    int viewportHeight() const;
    double xOf(double frame) const { return timeline::kHeaderWidth + (frame - scrollX) * zoom; }
    double frameAt(double x) const { return scrollX + (x - timeline::kHeaderWidth) / zoom; }
    std::vector<Lane> lanes() const;
    std::optional<Lane> laneAt(int y) const;
    std::optional<Lane> laneFor(TrackRef track) const;
    int trackHeight(const Track& track) const;
    std::int64_t tracksContentHeight() const;
    int dividerY() const;
    int maxScrollY() const;
    void setScrollY(int value);
    morvel::Rectangle<float> vScrollTrack() const;
    morvel::Rectangle<float> vScrollThumb() const;
    morvel::Point<float> positionOf(std::int64_t frame, TrackRef track) const;
    morvel::Rectangle<float> clipRect(const Clip& clip, TrackRef track) const;
    morvel::Rectangle<float> transitionRect(const Track& track, const Clip& clip, edit::Edge edge,
                                            morvel::Rectangle<float> r, bool* centred = nullptr) const;
    static Rubber rubberFor(const Clip& clip);
    static morvel::Rectangle<float> rubberArea(morvel::Rectangle<float> r);
    static float rubberY(morvel::Rectangle<float> area, const Rubber& rubber, double value);

    // ---- Zoom and scroll ----
    void setZoom(double newZoom, double anchorFrame);
    void zoomToFit();
    void zoomIn();
    void zoomOut();
    void ensurePlayheadVisible();
    void refreshSequenceBox();
    // The chooser lists every sequence under its name and shows the active one.
    bool sequenceBoxIsCurrent() const;

    // ---- Hit testing and snapping ----
    Hit hitClip(morvel::Point<float> p) const;
    std::optional<TransitionHit> hitTransition(morvel::Point<float> p) const;
    std::int64_t snapFrame(double frame, const std::vector<std::int32_t>& excluded, bool* snapped = nullptr) const;
    std::int64_t snapDelta(std::int64_t delta, const std::vector<std::int32_t>& dragged);

    // ---- Component ----
    void paint(morvel::Graphics& g) override;
    void resized() override;
    void mouseMove(const morvel::MouseEvent& e) override;
    void mouseExit(const morvel::MouseEvent& e) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void mouseWheelMove(const morvel::MouseEvent& e, const morvel::MouseWheelDetails& wheel) override;
    void mouseMagnify(const morvel::MouseEvent& e, float scale) override;
    bool captionMouseDown(const morvel::MouseEvent& e);
    // Ends a press's drag as if it had not run: an open gesture is cancelled (the model as at
    // the press, no step) and the rest of the drag and its release do nothing. False when no
    // drag is in progress. Escape and a lost pointer grab call it.
    bool cancelDrag();
    void pointerGrabLost() override { cancelDrag(); }
    // A press on a clip's rubber band: a keyframe or level drag, or Command adds a keyframe.
    bool rubberMouseDown(const morvel::MouseEvent& e, const Hit& hit);

    // ---- Ruler, navigation and the track header ----
    void startRange(const morvel::MouseEvent& e);
    bool headerClick(const morvel::MouseEvent& e);
    // The header's context menu for a track, as a popup click there shows it.
    morvel::PopupMenu headerMenu(TrackRef ref);
    // The ruler's In / Out menu, a clip's (none for an id that names no clip) and the empty
    // area's at a panel point, as popup clicks show them.
    morvel::PopupMenu rangeMenu();
    std::optional<morvel::PopupMenu> clipMenu(std::int32_t clipId);
    morvel::PopupMenu emptyMenu(morvel::Point<float> at);
    void showRangeMenu();
    void showClipMenu(std::int32_t clipId);
    void showEmptyMenu(const morvel::MouseEvent& e);
    void renameTrackDialog(TrackRef ref);
    void renameGroupDialog(std::int32_t groupId);
    void applyTrackName(TrackRef ref, const morvel::String& text);

    // ---- Drops: items from the panels and files from the system ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool isInterestedInFileDrag(const std::vector<morvel::String>& files) override;
    void fileDragMove(const std::vector<morvel::String>& files, int x, int y) override;
    void fileDragExit(const std::vector<morvel::String>& files) override;
    // A lane whose track is locked refuses the files, and its preview says why.
    bool acceptsFileDropAt(const std::vector<morvel::String>& files, int x, int y) override;
    void filesDropped(const std::vector<morvel::String>& files, int x, int y) override;
    // Hides the preview (and repaints) when it is shown; the window calls it when a drag ends.
    void clearDropPreview();
    // The preview of an internal drag's description at a panel point with the drag's keys,
    // made from scratch.
    void updateDropPreview(const morvel::Var& description, morvel::Point<int> position, morvel::ModifierKeys mods);
    // The hover's clearing of a preview that no running internal drag holds any more.
    void clearStaleDropPreview();

    // ---- Editor::Listener ----
    void sequenceChanged() override;
    void selectionChanged() override { repaint(); }
    void mediaListChanged() override { repaint(); }
    void thumbnailsChanged() override { repaint(); }
    void renderCacheChanged() override;
    void playheadMoved() override;
    void toolChanged() override;
    void playStateChanged() override;
    void sequencesChanged() override;

    // ---- Painting (each a layer of paint) ----
    void paintTopBar(morvel::Graphics& g);
    // Where the top bar shows the sequence's name, size, rate and duration.
    morvel::Rectangle<int> summaryArea() const;
    void paintRuler(morvel::Graphics& g);
    void paintRenderBar(morvel::Graphics& g);
    void paintLanes(morvel::Graphics& g);
    void paintRecording(morvel::Graphics& g);
    void paintHeaders(morvel::Graphics& g);
    void paintCaptions(morvel::Graphics& g);
    void paintZoomBar(morvel::Graphics& g);
    void paintVScroll(morvel::Graphics& g);
    // One clip at least timeline::kWholeClipWidth wide; narrower ones only mark their columns.
    void paintClip(morvel::Graphics& g, const Track& track, const Clip& clip, morvel::Rectangle<float> r);

    // ---- State (public for reading; only the panel writes it) ----
    Editor& editor;
    double zoom = timeline::kDefaultZoom;
    double scrollX = 0.0;
    std::int32_t scrollY = 0;
    std::int32_t dragMode = timeline::none;
    morvel::Rectangle<float> marquee;
    double downFrame = 0.0;
    double pressScrollX = 0.0;
    std::int32_t pressScrollY = 0;
    std::int64_t snapIndicatorFrame = 0;
    bool snapIndicatorShown = false;
    float razorGuideX = -1.0f;
    bool dropPreviewShown = false;
    morvel::Rectangle<float> dropRect, dropRect2;
    morvel::String dropLabel;
    std::int32_t captionDragKind = 0;
    std::int32_t captionIndex = -1;
    Caption captionOriginal;
    std::int32_t rubberClip = 0;
    std::int32_t rubberEffect = -1;
    double rubberLo = 0.0, rubberHi = 1.0;
    Param rubberStart;
    std::int64_t rubberKeyFrame = 0;
    float rubberAreaHeight = 1.0f;

    // Gesture bookkeeping.
    std::int32_t pressClip = 0;
    TrackRef pressTrack;
    bool pressOnVideo = true;
    morvel::Point<int> pressPoint;
    std::vector<std::int32_t> dragClips;
    edit::Edge dragEdge = edit::Edge::start;
    std::int32_t rollClip = 0;
    TransitionHit pressTransition;
    std::vector<std::int32_t> snapExcluded;  // besides the dragged clips: what a roll moves
    bool duplicating = false;
    std::vector<std::int32_t> duplicatedClips;
    std::int32_t pressVideoTracks = 0;
    std::int64_t rangeAnchor = 0;
    bool rangeStarted = false;
    TrackRef heightTrack;
    std::int32_t heightAtPress = 0;

    TimecodeField timecode{18.0f};
    IconButton snapButton, linkButton, markerButton, settingsButton, voiceoverButton, newSequenceButton;
    morvel::ComboBox sequenceBox;

private:
    struct RenderBarSpan {
        std::int64_t frame = 0;
        std::int64_t step = 1;
        std::uint32_t colour = 0;
    };
    const std::vector<RenderBarSpan>& renderBarSpans();
    // The press in its steps: the reset, the zones above and beside the lanes, the popup
    // click, and each tool's own press from a table keyed by the tool.
    using ToolPress = void (TimelinePanel::*)(const morvel::MouseEvent&, const Hit&);
    void resetForPress(const morvel::MouseEvent& e);
    bool zonePress(const morvel::MouseEvent& e);
    void popupPress(const morvel::MouseEvent& e, const Hit& hit);
    static ToolPress toolPress(Tool tool);
    bool onLockedTrack(const Hit& hit) const;
    void selectionPress(const morvel::MouseEvent& e, const Hit& hit);
    void ripplePress(const morvel::MouseEvent& e, const Hit& hit);
    void rollingPress(const morvel::MouseEvent& e, const Hit& hit);
    void rateStretchPress(const morvel::MouseEvent& e, const Hit& hit);
    void razorPress(const morvel::MouseEvent& e, const Hit& hit);
    void slipPress(const morvel::MouseEvent& e, const Hit& hit);
    void slidePress(const morvel::MouseEvent& e, const Hit& hit);
    void handPress(const morvel::MouseEvent& e, const Hit& hit);
    void trackSelectForwardPress(const morvel::MouseEvent& e, const Hit& hit);
    void trackSelectBackwardPress(const morvel::MouseEvent& e, const Hit& hit);
    void noPress(const morvel::MouseEvent& e, const Hit& hit);
    void slipOrSlidePress(const Hit& hit, timeline::DragMode mode, const char* step);
    void trackSelectPress(const morvel::MouseEvent& e, bool forward);
    void transitionPress(const morvel::MouseEvent& e, const TransitionHit& hit);
    void trimPress(const Hit& hit, bool option, bool ripple);
    void bodyPress(const morvel::MouseEvent& e, const Hit& hit);
    void emptyPress(const morvel::MouseEvent& e);
    void rulerPress(const morvel::MouseEvent& e);
    void zoomBarPress(const morvel::MouseEvent& e);
    void scrollBarPress(const morvel::MouseEvent& e);
    // The branches of mouseDrag that do not edit clips; false when the mode is not one of them.
    bool navigationDrag(const morvel::MouseEvent& e, double f);
    bool rubberDrag(const morvel::MouseEvent& e, double f);
    void selectInMarquee(bool adding);
    // Over a locked lane: the preview names the track and the drop is refused; false otherwise.
    bool showLockedLane(const Lane& lane, int x);
    void zoomAround(double z, float x);
    void dragMove(const morvel::MouseEvent& e, double f);
    void dragTrim(double f);
    void dragRoll(double f);
    void updateTrimView();
    std::vector<std::int32_t> linkedPartners(std::int32_t clipId, edit::Edge edge) const;
    std::vector<std::int32_t> selectionInOrder() const;
    const Sequence& snapBase() const;
    // Puts the razor's guide under the pointer of a move (none without one), repainting its columns.
    void moveRazorGuide(const morvel::MouseEvent* e);
    void selectWithoutLinks(const std::vector<std::int32_t>& ids);

    // The render bar's look-ups, made again only when what they depend on changes.
    struct RenderBarKey {
        std::uint64_t change = ~std::uint64_t(0);
        double scrollX = -1.0, zoom = -1.0;
        int width = -1;
        std::uint64_t cacheEpoch = 0;
        friend bool operator==(const RenderBarKey&, const RenderBarKey&) = default;
    };
    // What one paint asks the media pool once per item, not once per clip.
    struct MediaLook {
        bool known = false;
        MediaKind kind = MediaKind::video;
        std::shared_ptr<const AudioData> audio;
        bool audioPending = false;
    };
    const MediaLook& mediaLook(std::int32_t id);
    // A clip's colour by its kind, label and state, and its label strip's and body's shades as
    // its selection shows them.
    struct ClipShades {
        morvel::Colour base, strip, body;
    };
    ClipShades clipShades(const Clip& clip);
    struct ClipPainter;                             // paintClip's steps
    std::map<std::int32_t, MediaLook> mediaLooks_;  // emptied at the start of each paint
    bool moveRefused_ = false;                      // the last move or duplicate step was refused by the model
    static constexpr int kNoPlayhead = -1000000;
    int paintedPlayheadX_ = kNoPlayhead;  // where the last paint drew the playhead
    RenderBarKey renderBarKey_;
    std::uint64_t cacheEpoch_ = 0;
    std::vector<RenderBarSpan> renderBar_;
};

}  // namespace ardel
