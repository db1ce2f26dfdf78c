// The active sequence's In and Out points and its markers.
#include <algorithm>
#include <limits>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"

namespace ardel {

namespace {

constexpr std::uint32_t kMarkerColour = 0xff3cb371;

// Stable, so markers that share a frame keep their relative order.
void sortMarkers(Sequence& s) {
    std::stable_sort(s.markers.begin(), s.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
}

// From the earliest start to the latest end of the clips; nothing without clips.
class Span {
public:
    // Takes the union of the clips, gaps included: clips over 10 to 50 and 80 to 120 give 10 to
    // 120. The end is exclusive, as it comes from the clip's end().
    void add(const Clip& c) {
        first_ = std::min(first_, c.start);
        last_ = std::max(last_, c.end());
    }
    // The bounds start inverted, the largest value in first_ and the smallest in last_, so a span
    // that was given no clip reads as empty. Callers test this before using first() or last().
    bool empty() const { return first_ > last_; }
    std::int64_t first() const { return first_; }
    std::int64_t last() const { return last_; }

private:
    std::int64_t first_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t last_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace

void Editor::markIn() {
    const std::int64_t frame = playhead;
    edit("Mark In", [&](Sequence& s) {
        // An Out at or before the new In would leave an empty range, so it is dropped. With the
        // playhead at 100, an Out of 101 stays as a one-frame range and an Out of 100 becomes -1,
        // which stands for unset.
        s.in = frame;
        if (s.out >= 0 && s.out <= s.in)
            s.out = -1;
    });
}

// Out is exclusive: marking at the playhead keeps the playhead's frame inside the range.
void Editor::markOut() {
    const std::int64_t frame = playhead;
    edit("Mark Out", [&](Sequence& s) {
        // With the playhead at 100, Out becomes 101 and an In of 100 is kept. An In of 101 lies
        // past the playhead and is unset.
        s.out = frame + 1;
        if (s.in >= 0 && frame < s.in)
            s.in = -1;
    });
}

void Editor::clearIn() {
    // Nothing set means nothing to clear, so no edit step is made.
    if (sequence.in < 0)
        return;
    edit("Clear In", [](Sequence& s) { s.in = -1; });
}

void Editor::clearOut() {
    if (sequence.out < 0)
        return;
    edit("Clear Out", [](Sequence& s) { s.out = -1; });
}

void Editor::clearInOut() {
    edit("Clear In/Out", [](Sequence& s) { s.in = s.out = -1; });
}

void Editor::markClip() {
    // As soon as one track is targeted, only targeted tracks count; with none targeted, all video
    // and audio tracks do.
    const bool onlyTargeted = edit::anyTargeted(sequence);
    Span span;
    for (const auto* list : {&sequence.video, &sequence.audio})
        for (const Track& track : *list)
            if (!onlyTargeted || track.targeted)
                if (const Clip* c = track.clipAt(playhead))
                    span.add(*c);
    if (span.empty())
        return;
    edit("Mark Clip", [&](Sequence& s) {
        s.in = span.first();
        s.out = span.last();
    });
}

void Editor::markSelection() {
    Span span;
    // Linked clips count too, so a picture whose sound runs longer is marked to the end of the
    // sound.
    for (const std::int32_t id : selectedWithLinks())
        if (const Clip* c = sequence.clip(id))
            span.add(*c);
    // With no selected clip found in the sequence, the clips under the playhead decide instead.
    if (span.empty()) {
        markClip();
        return;
    }
    edit("Mark Selection", [&](Sequence& s) {
        s.in = span.first();
        s.out = span.last();
    });
}

// A marker on the playhead's frame is replaced, so no frame holds two.
void Editor::addMarker() {
    const std::int64_t frame = playhead;
    edit("Add Marker", [&](Sequence& s) {
        std::erase_if(s.markers, [&](const Marker& m) { return m.frame == frame; });
        // The number is taken after the erase: replacing one of three markers leaves two, so the
        // new one is named 3.
        s.markers.push_back({frame, trf("Marker {}", s.markers.size() + 1), kMarkerColour, 0, {}});
        sortMarkers(s);
    });
}

void Editor::updateMarker(int index, const Marker& marker) {
    if (index < 0 || index >= int(sequence.markers.size()))
        return;
    // The length is fitted to the marker's new frame, before the edit begins. The sort afterwards
    // can move the marker, so the caller's index may then name a different one.
    Marker replacement = marker;  // the caller's marker may be one of the list's
    replacement.duration = markerLengthWithin(sequence, replacement.frame, replacement.duration);
    edit("Edit Marker", [&](Sequence& s) {
        s.markers[std::size_t(index)] = replacement;
        sortMarkers(s);
    });
}

void Editor::deleteMarker(int index) {
    if (index < 0 || index >= int(sequence.markers.size()))
        return;
    edit("Delete Marker", [&](Sequence& s) { s.markers.erase(s.markers.begin() + index); });
}

void Editor::goToMarker(int direction) {
    if (direction == 0)
        return;
    std::optional<std::int64_t> target;
    // One pass finds the nearest frame strictly on the wanted side, so a marker under the playhead
    // is passed over. With markers at 10, 40 and 90 and the playhead at 40, a positive direction
    // gives 90 and a negative one 10.
    for (const Marker& m : sequence.markers) {
        if (direction < 0 && m.frame < playhead && (!target || m.frame > *target))
            target = m.frame;
        if (direction > 0 && m.frame > playhead && (!target || m.frame < *target))
            target = m.frame;
    }
    if (!target)
        return;
    stopPlayback();
    setPlayhead(*target);
}

}  // namespace ardel
