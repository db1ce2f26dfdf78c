// Final Cut Pro 7 XML import as a new sequence: whatever the document says, the sequence
// holds only clips the model could have made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "app/editor/Editor.h"
#include "app/editor/internal/XmlSequence.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/edit/TrackEdits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = ardel::parseFcpXml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed)
        return 0;
    std::map<morvel::String, ardel::interchange::XmlMedia> media;
    std::int32_t id = 0;
    for (const auto& [fileId, path] : parsed.getValue().files)
        media[fileId] = {++id, path, 10.0};
    const ardel::Sequence s = ardel::interchange::sequenceFromXml(parsed.getValue(), media, 2, "fallback");
    if (s.video.size() > std::size_t(ardel::edit::kMaxTracksPerKind) ||
        s.audio.size() > std::size_t(ardel::edit::kMaxTracksPerKind))
        std::abort();
    std::map<std::int32_t, int> links;
    std::set<std::int32_t> ids;
    for (const auto* tracks : {&s.video, &s.audio})
        for (const ardel::Track& track : *tracks) {
            std::int64_t end = 0;
            for (const ardel::Clip& c : track.clips) {
                if (c.start < end || c.dur < 1 ||
                    !(c.speed >= ardel::edit::kMinSpeed && c.speed <= ardel::edit::kMaxSpeed) || !(c.in >= 0.0) ||
                    c.media < 1 || c.media > id || !ids.insert(c.id).second)
                    std::abort();
                end = c.start + c.dur;
                if (c.link != 0)
                    ++links[c.link];
            }
        }
    for (const auto& [link, clips] : links)
        if (clips < 2)
            std::abort();
    return 0;
}
