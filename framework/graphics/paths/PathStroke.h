#pragma once
// A stroke's parameters and the builder of the outline it covers: a stroke is never drawn as
// lines but turned into a path (moves, lines and closes, non-zero winding) that is filled.
#include <cstddef>
#include <vector>

#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/paths/Path.h"

namespace morvel {

class PathStroke {
public:
    enum class Join : std::int32_t { mitre = 0, rounded = 1, bevel = 2 };
    enum class Cap : std::int32_t { butt = 0, square = 1, rounded = 2 };

    // Dashes made in one createStrokedPath call at most; the rest of the path is stroked solid.
    static constexpr std::size_t kMaxDashes = 100000;

    float thickness = 1.0f;  // stroke width in path units
    Join join = Join::mitre;
    Cap cap = Cap::butt;
    // The largest ratio of the mitre point's distance from the vertex to half the thickness
    // still drawn as a mitre (1 / sin(θ/2) for a corner of angle θ); sharper corners bevel.
    float mitreLimit = 4.0f;
    std::vector<float> dashes;  // dash and gap lengths in path units, starting with a dash
    float dashOffset = 0.0f;    // how far into the pattern each sub-path begins

    PathStroke() = default;
    // The drawing context's stroke: mitre joins, butt caps, mitre limit 4, no dashes.
    explicit PathStroke(float strokeThickness, Join joinStyle = Join::mitre, Cap capStyle = Cap::butt,
                        float limit = 4.0f)
        : thickness(strokeThickness), join(joinStyle), cap(capStyle), mitreLimit(limit) {}

    // The outline of the stroke in path units. Inner joins do not loop back over the vertex
    // where the segments leave room, so smooth curves cover no area twice. transform is the one the
    // outline will be filled with; it only sets the precision, so that curves, arcs and the dash
    // cut-off aim at `tolerance` device pixels (curves closer still). Negative dash lengths
    // count as 0; a pattern whose total is below the tolerance strokes solid.
    Path createStrokedPath(const Path& path, const AffineTransform& transform, float tolerance) const;

    bool operator==(const PathStroke&) const = default;
};

}  // namespace morvel
