#pragma once
// The properties reports of a media item, a sequence and a timeline clip: titled sections of
// label/value rows, built on demand from the model and the file's headers. Titles and labels
// are translated; a row appears only when its value is not empty. Message thread (the media
// report reads the file's headers on the calling thread).
#include <cstdint>
#include <utility>
#include <vector>

#include "app/media/MediaProperties.h"
#include "app/model/values/MediaInfo.h"
#include "app/model/values/Sequence.h"
#include "framework/core/String.h"

namespace ardel {

class Editor;

struct PropertySection {
    morvel::String title;
    std::vector<std::pair<morvel::String, morvel::String>> rows;  // label, value

    // Adds the row when the value is not empty.
    void add(const char* label, const morvel::String& value);
    friend bool operator==(const PropertySection&, const PropertySection&) = default;
};

// "1920 × 1080"; empty when either side is below 1.
morvel::String sizeText(int width, int height);
// "25 fps", "29.97 fps", "12.5 fps" after snapping to the usual rates; empty when not positive.
morvel::String fpsText(double fps);

// The report of one media item; `sampleRate` is that of its decoded sound, 0 when none.
std::vector<PropertySection> mediaPropertySections(const MediaInfo& info, const MediaProperties& properties,
                                                   double sampleRate);
// The item of the Editor's media pool with the file's headers; empty for an id it lacks.
std::vector<PropertySection> mediaPropertySections(Editor& editor, std::int32_t mediaId);

std::vector<PropertySection> sequencePropertySections(const Sequence& sequence);
// The clip of the active sequence, then its media's or nested sequence's report; empty for an
// id the sequence lacks.
std::vector<PropertySection> clipPropertySections(Editor& editor, std::int32_t clipId);

}  // namespace ardel
