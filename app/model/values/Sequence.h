#pragma once
// One timeline with its tracks, markers, captions, buses and track groups. Plain values: a copy
// never sees a write to another (effect lists are shared until written, EffectStack.h); every
// change is made by the editing operations (ClipEdits.h, TrackEdits.h).
//
// Ids of clips and tracks come from one counter, `nextId`, and are unique within a sequence.
// Lookups by id scan the video tracks, then the audio tracks, each from its first clip, and
// report failure by a null pointer, an empty list or the index -1.
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/model/values/Clip.h"
#include "app/model/values/EffectStack.h"
#include "framework/core/String.h"

namespace ardel {

enum class TrackType : std::int32_t { video = 0, audio = 1 };

// A track named by its list (0 video, any other value audio) and its index; negative = none.
struct TrackRef {
    TrackType type = TrackType::video;
    std::int32_t index = 0;

    bool isVideo() const noexcept { return type == TrackType::video; }

    friend bool operator==(const TrackRef&, const TrackRef&) = default;
};

struct CaptionStyle {
    double size = 54.0;  // text size for a frame 1080 pixels high
    std::uint32_t colour = 0xffffffff;
    std::uint32_t background = 0xa0000000;  // alpha 0 draws no box
    double margin = 0.08;                   // text block's lower edge above the bottom, of the height

    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};

struct Marker {
    std::int64_t frame = 0;
    morvel::String name;
    std::uint32_t colour = 0;
    std::int64_t duration = 0;  // 0 for a point marker
    morvel::String comment;

    friend bool operator==(const Marker&, const Marker&) = default;
};

struct Caption {
    std::int64_t start = 0;
    std::int64_t end = 0;  // exclusive
    morvel::String text;   // lines separated by newline

    friend bool operator==(const Caption&, const Caption&) = default;
};

struct AudioBus {
    morvel::String name;
    EffectStack effects;
    double volume = 0.0;  // dB
    bool muted = false;

    friend bool operator==(const AudioBus&, const AudioBus&) = default;
};

struct TrackGroup {
    std::int32_t id = 0;
    morvel::String name;
    std::uint32_t colour = 0;
    bool collapsed = false;

    friend bool operator==(const TrackGroup&, const TrackGroup&) = default;
};

// A send level at or below this is no send at all.
inline constexpr double kSendOff = -60.0;

struct Track {
    std::int32_t id = 0;
    TrackType type = TrackType::video;  // given by the list the track is in
    morvel::String name;
    bool muted = false;
    bool solo = false;
    bool locked = false;  // editing operations leave a locked track unchanged
    bool targeted = true;
    bool syncLock = true;     // follows ripple edits made on other tracks
    std::int32_t height = 0;  // 0 or less = the timeline's default
    double volume = 0.0;      // dB
    double pan = 0.0;         // -100 .. 100
    EffectStack effects;
    std::vector<double> sends;  // dB per bus, after the fader; missing entry = no send (see kSendOff)
    std::int32_t group = 0;     // TrackGroup id; 0 = none
    std::vector<Clip> clips;    // sorted by start

    // The first clip with start <= frame < end: its index or -1, or a pointer or null.
    int indexOfClipAt(std::int64_t frame) const noexcept;
    Clip* clipAt(std::int64_t frame) noexcept;
    const Clip* clipAt(std::int64_t frame) const noexcept;

    // Stable sort by start: clips with equal starts keep their order.
    void sortClips();

    friend bool operator==(const Track&, const Track&) = default;
};

// Added to a time in frames before it is rounded down, so that a time that is exactly frame n
// but computed a hair below it in binary floating point still reads as frame n.
inline constexpr double kFrameEpsilon = 0.000001;

struct Sequence {
    enum class Colour : std::int32_t { sdr = 0, hlg = 1, pq = 2 };

    std::int32_t id = 1;
    bool multicam = false;
    morvel::String name = "Sequence 01";
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    double fps = 30.0;
    std::int32_t audioRate = 48000;
    double master = 0.0;  // dB
    std::vector<AudioBus> buses;
    std::vector<TrackGroup> trackGroups;
    Colour colour = Colour::sdr;
    bool highPrecision = false;
    std::vector<Track> video;  // index 0 is V1, the bottom layer
    std::vector<Track> audio;
    std::vector<Marker> markers;
    std::vector<Caption> captions;  // sorted by start, non-overlapping
    CaptionStyle captionStyle;
    bool captionsVisible = true;
    std::int64_t in = -1;  // In point in frames; -1 = not set
    std::int64_t out = -1;
    std::int32_t srcV = 0;  // source patching targets; negative = that side off
    std::int32_t srcA = 0;
    std::int32_t nextId = 1;

    // Three video tracks V1-V3, then three audio tracks A1-A3, with ids 1 to 6.
    static Sequence makeDefault();

    // The list a ref selects (video for type 0, audio otherwise).
    std::vector<Track>& tracks(TrackType type) noexcept { return type == TrackType::video ? video : audio; }
    const std::vector<Track>& tracks(TrackType type) const noexcept { return type == TrackType::video ? video : audio; }

    // The track named by the ref, or null when its index is negative or past the list.
    Track* track(TrackRef ref) noexcept;
    const Track* track(TrackRef ref) const noexcept;

    // Where the first clip with that id lies; index -1 (and the ref of V1) when none has it.
    std::pair<TrackRef, std::int32_t> find(std::int32_t clipId) const noexcept;

    // The first clip with that id, or null.
    Clip* clip(std::int32_t clipId) noexcept;
    const Clip* clip(std::int32_t clipId) const noexcept;

    // Ids of the clips sharing the clip's link (or group) id, in search order, the clip
    // included; just the clip when its id is 0; empty when no clip has that id.
    std::vector<std::int32_t> linkedClipIds(std::int32_t clipId) const;
    std::vector<std::int32_t> groupedClipIds(std::int32_t clipId) const;

    // The first track group with that id, or null.
    const TrackGroup* trackGroup(std::int32_t groupId) const noexcept;

    // The tracks of the ref's track group (video first, then audio, the ref included), or just
    // the ref when it names no track, the track has no group, or the group does not exist.
    std::vector<TrackRef> groupMates(TrackRef ref) const;

    // The latest end over the last clip of every track; 0 without clips.
    std::int64_t duration() const noexcept;

    // floor(seconds x fps + kFrameEpsilon), saturated to the 64-bit range (NaN gives 0).
    std::int64_t secondsToFrame(double seconds) const noexcept;

    // The first caption with start <= frame < end: its index or -1, or a pointer or null.
    int captionIndexAt(std::int64_t frame) const noexcept;
    const Caption* captionAt(std::int64_t frame) const noexcept;

    friend bool operator==(const Sequence&, const Sequence&) = default;
};

// A project's sequences by id.
using SequenceMap = std::map<std::int32_t, Sequence>;

// Calls visit on every clip (const for a const sequence), video tracks first, each in clip
// order, while it returns true; false when a visit stopped it.
template <typename AnySequence, typename Visit>
requires std::is_same_v<std::remove_const_t<AnySequence>, Sequence>
bool forEachClip(AnySequence& s, Visit&& visit) {
    for (auto* list : {&s.video, &s.audio})
        for (auto& track : *list)
            for (auto& clip : track.clips)
                if (!visit(clip))
                    return false;
    return true;
}

namespace detail {
// Hands out the sequence's next clip or track id and advances the counter (which stops at the
// largest 32-bit value instead of overflowing).
std::int32_t takeId(Sequence& s) noexcept;
}  // namespace detail

// A marker's length at `frame`, held to 0 .. what remains of the sequence after it.
std::int64_t markerLengthWithin(const Sequence& s, std::int64_t frame, std::int64_t length) noexcept;

}  // namespace ardel
