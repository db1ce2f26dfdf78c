#pragma once
// Which clips a frame shows, stacked bottom first, and what each transition does to them at
// that instant; plus the small per-layer decisions both compositors share: the caption layer,
// the blend mode, the track matte and the round iris. Pure functions of a sequence that
// nobody changes meanwhile; any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/values/Clip.h"
#include "app/model/values/Sequence.h"
#include "app/render/cpu/BlendModes.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

// One layer of a frame. Geometry is in pixels of the output size the plan was made for.
struct LayerPlan {
    const Clip* clip = nullptr;     // into the planned sequence, or into owner
    std::shared_ptr<Clip> owner;    // keeps a clip made for this layer alive (the caption)
    float opacity = 1;              // multiplied into the clip's own Opacity
    float offsetX = 0;              // horizontal shift (Push, Slide)
    float zoom = 1;                 // extra scale about the output centre (Cross Zoom)
    std::int32_t blend = -1;        // blend-mode override; -1 = the clip's own mode
    float irisRadius = 0;           // round iris matte radius; 0 = none
    bool morphOut = false;          // the outgoing side of a Morph Cut
    bool morphIn = false;           // the incoming side of a Morph Cut
    float morphProgress = 0;        // 0 .. 1, on the incoming side
    morvel::Rectangle<float> wipe;  // where the layer shows; width or height ≤ 0 = everywhere
    std::uint32_t dipColour = 0;    // ARGB
    float dipAmount = 0;            // 0 .. 1 (more is drawn as 1)
};

// The "Track Matte Key" of a clip at a frame: the matte's video track index (-1 = none),
// and whether it matters by luma and is reversed.
struct TrackMatte {
    std::int32_t track = -1;
    bool luma = false;
    bool reverse = false;
};

// The layers at timeline position t (frames; renderers pass frame + 0.5) for an output of
// width × height, bottom first; the caption layer, when one shows, is last.
std::vector<LayerPlan> planLayers(const Sequence& sequence, double t, int width, int height);

// What one caption shows at most: its first lines, and of them the first bytes (a character is
// never cut). A caption file may hold a cue of any length; a subtitle is a line or two.
inline constexpr std::size_t kMaxCaptionLines = 100;
inline constexpr std::size_t kMaxCaptionBytes = 16 * 1024;

// The caption shown at the frame as a text clip placed above the bottom margin, its text held
// to the limits above; its id is negative (at most -1000) and the same for equal texts.
std::optional<Clip> captionClipAt(const Sequence& sequence, std::int64_t frame);

bool hasMorphCut(const std::vector<LayerPlan>& plan);

// The static "Blend Mode" of the clip's enabled Opacity effect, 0 .. 8 (normal without one).
BlendMode blendModeOf(const Clip& clip);

// The clip's enabled Track Matte Key at a clip-relative frame; none for a track number
// outside the video tracks or for the clip's own track.
TrackMatte trackMatteOf(const Sequence& sequence, const Clip& clip, std::int64_t frame);

// A copy showing only the video track `track`, without captions.
Sequence matteSequence(const Sequence& sequence, int track);

// A white premultiplied disc of the radius about the image centre, with a one-pixel soft edge.
morvel::Image irisMatte(int width, int height, float radius);

}  // namespace ardel
