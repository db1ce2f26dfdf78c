#include "app/model/edit/CaptionEdits.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "app/model/edit/internal/EditPrimitives.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

namespace {

// The end of the last caption: no bound, and room for sums without overflow.
constexpr std::int64_t kNoBound = detail::kUnlimitedSpare;

void sortCaptions(Sequence& s) {
    std::stable_sort(s.captions.begin(), s.captions.end(),
                     [](const Caption& a, const Caption& b) { return a.start < b.start; });
}

bool validIndex(const Sequence& s, int index) noexcept {
    return index >= 0 && std::size_t(index) < s.captions.size();
}

// Removes the captions overlapping the new one, then appends it (unsorted).
void place(Sequence& s, Caption caption) {
    caption.end = std::max(caption.end, morvel::addSaturated(caption.start, 1));
    std::erase_if(s.captions, [&](const Caption& c) { return c.start < caption.end && c.end > caption.start; });
    s.captions.push_back(std::move(caption));
}

// Captions added one by one, asked whether any of them overlaps a caption: by start, each slot
// of a Fenwick tree holds the latest end among the captions whose starts it covers, so that the
// latest end of those starting before a caption's end is found in log n steps.
class PlacedCaptions {
public:
    // The starts that will be added.
    explicit PlacedCaptions(const std::vector<Caption>& captions) {
        starts_.reserve(captions.size());
        for (const Caption& c : captions)
            starts_.push_back(c.start);
        std::sort(starts_.begin(), starts_.end());
        starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
        latestEnds_.assign(starts_.size(), std::numeric_limits<std::int64_t>::min());
    }

    void add(const Caption& c) {
        for (std::size_t slot =
                 std::size_t(std::lower_bound(starts_.begin(), starts_.end(), c.start) - starts_.begin()) + 1;
             slot <= latestEnds_.size(); slot += slot & (0 - slot))
            latestEnds_[slot - 1] = std::max(latestEnds_[slot - 1], c.end);
    }

    // Whether an added caption starts before c ends and ends after c starts.
    bool overlaps(const Caption& c) const {
        std::int64_t latestEnd = std::numeric_limits<std::int64_t>::min();
        for (std::size_t slot = std::size_t(std::lower_bound(starts_.begin(), starts_.end(), c.end) - starts_.begin());
             slot > 0; slot -= slot & (0 - slot))
            latestEnd = std::max(latestEnd, latestEnds_[slot - 1]);
        return latestEnd > c.start;
    }

private:
    std::vector<std::int64_t> starts_;
    std::vector<std::int64_t> latestEnds_;
};

}  // namespace

int addCaption(Sequence& s, Caption caption) {
    place(s, std::move(caption));
    const Caption added = s.captions.back();
    sortCaptions(s);
    const auto it = std::find(s.captions.begin(), s.captions.end(), added);
    return it != s.captions.end() ? int(it - s.captions.begin()) : -1;
}

void removeCaption(Sequence& s, int index) {
    if (validIndex(s, index))
        s.captions.erase(s.captions.begin() + index);
}

void setCaptionTiming(Sequence& s, int index, std::int64_t start, std::int64_t end) {
    if (!validIndex(s, index))
        return;
    const auto i = std::size_t(index);
    const std::int64_t lower = i > 0 ? s.captions[i - 1].end : 0;
    const std::int64_t upper = i + 1 < s.captions.size() ? s.captions[i + 1].start : kNoBound;
    // No frame between the neighbours (captions before frame 0 can leave none for the first).
    if (upper - lower < 1)
        return;
    Caption& c = s.captions[i];
    c.start = std::max(lower, std::min(start, upper - 1));
    c.end = end <= c.start ? c.start + 1 : std::min(end, upper);
}

void setCaptionText(Sequence& s, int index, const morvel::String& text) {
    if (validIndex(s, index))
        s.captions[std::size_t(index)].text = text;
}

void insertCaptions(Sequence& s, const std::vector<Caption>& captions, std::int64_t offset) {
    // Placing the captions one after another leaves each caption that no caption placed after
    // it overlaps: the sequence's own are kept unless one of the list overlaps them, each of the
    // list unless a later one does. That is found in one pass from the end of the list, with
    // the placed captions kept by start (n log n, where removing the overlapped ones for each
    // caption in turn would be quadratic).
    std::vector<Caption> placed = captions;  // may be the sequence's own list
    for (Caption& c : placed) {
        c.start = morvel::addSaturated(c.start, offset);
        c.end = std::max(morvel::addSaturated(c.end, offset), morvel::addSaturated(c.start, 1));
    }
    PlacedCaptions later(placed);
    std::vector<bool> kept(placed.size());
    for (std::size_t i = placed.size(); i-- > 0;) {
        kept[i] = !later.overlaps(placed[i]);
        later.add(placed[i]);
    }
    std::erase_if(s.captions, [&](const Caption& c) { return later.overlaps(c); });
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (kept[i])
            s.captions.push_back(std::move(placed[i]));
    sortCaptions(s);
}

}  // namespace ardel::edit
