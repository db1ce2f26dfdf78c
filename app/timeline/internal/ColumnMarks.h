#pragma once
// The marks of a lane's clips that are too narrow to draw whole: every pixel column a clip
// covers, even by a sliver, shows the clip's label strip and body colours, and neighbouring
// columns of one look go out as one pair of fills. A column is marked once, by the first clip
// that covers it, however many clips share it.
#include <climits>

#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel::timeline {

// Under this many pixels a clip has no room for an inside within its outline.
inline constexpr float kWholeClipWidth = 3.0f;

class ColumnMarks {
public:
    struct Look {
        morvel::Colour strip, body;
        bool operator==(const Look&) const = default;
    };

    // The marks fill the rows of the lane's clips, from top for height, the strip's rows first.
    ColumnMarks(morvel::Graphics& g, float top, float height, float stripHeight);
    ~ColumnMarks() { flush(); }
    ColumnMarks(const ColumnMarks&) = delete;
    ColumnMarks& operator=(const ColumnMarks&) = delete;

    // Marks the columns from floor(x0) to before ceil(x1), at least one, that no clip marked
    // yet; returns the last column marked so far.
    int add(float x0, float x1, const Look& look);
    // Draws the run held back.
    void flush();

private:
    morvel::Graphics& g_;
    float top_, height_, strip_;
    int runFirst_ = 0, runEnd_ = 0;  // the run held back: columns from first to before end
    int marked_ = INT_MIN;           // every column before it is marked
    Look look_;
};

}  // namespace ardel::timeline
