#pragma once
// A Final Cut Pro 7 XML document as a new sequence of the project, once the document's files
// are media items: the part of the editor's XML import that reads no file.
#include <cstdint>
#include <map>

#include "app/model/edit/TrackEdits.h"
#include "app/model/io/FcpXmlImport.h"
#include "app/model/values/Sequence.h"
#include "framework/core/String.h"

namespace ardel::interchange {

// The largest XML document the import reads.
inline constexpr std::uint64_t kMaxXmlFileBytes = 256 * 1024 * 1024;

// What the sequence needs of the media item behind one file of the document.
struct XmlMedia {
    std::int32_t id = 0;
    morvel::String name;
    double duration = 0.0;  // seconds; the clips' source length
};

// The default sequence with the document's name (else `fallbackName`), size and rate, under
// `id`. The n-th video (audio) track of the document fills video (audio) track n, tracks
// being added as needed up to edit::kMaxTracksPerKind of a kind (the rest are left out).
// Each item whose file is in `media` becomes a clip overwriting what lies under it, its speed
// (Out - In) / (end - start) held to the model's range; clips of one file and one range share
// a link id, which a clip without such a partner loses.
Sequence sequenceFromXml(const XmlImport& document, const std::map<morvel::String, XmlMedia>& media, std::int32_t id,
                         const morvel::String& fallbackName);

}  // namespace ardel::interchange
