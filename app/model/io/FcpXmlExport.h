#pragma once
// Final Cut Pro 7 XML ("xmeml" version "5") of one sequence: its format, its video and audio
// tracks, and for every video clip on a video track and audio clip on an audio track whose
// media record exists its place, source range, enabled flag and source file. Effects,
// transitions, titles, other clip kinds, speed, levels, markers and captions are not written.
//
// Names are written as valid XML 1.0 text: control characters are left out (XML 1.0 has no
// form for most of them), and bytes that are not UTF-8 become U+FFFD.
#include <string_view>
#include <vector>

#include "app/model/values/MediaInfo.h"
#include "app/model/values/Sequence.h"
#include "framework/core/String.h"

namespace ardel {

// A video or audio clip the document could not describe, its media record being gone.
struct FcpLeftOut {
    TrackRef track;
    std::int32_t clip = 0;
};

// The whole document: declaration, "<!DOCTYPE xmeml>", the tree indented by two spaces,
// "\n" line breaks, ending with a line break. The clips without a media record are added to
// `leftOut` when given, in track order.
morvel::String sequenceToFcpXml(const Sequence& sequence, const std::vector<MediaInfo>& media,
                                std::vector<FcpLeftOut>* leftOut = nullptr);

// "file://localhost" followed by the path's bytes, with every byte other than ASCII letters,
// digits and "-", ".", "/", "_", "~" written as "%XX" (upper-case hexadecimal).
morvel::String fileUrl(std::string_view path);

}  // namespace ardel
