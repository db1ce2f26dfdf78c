#include "app/editor/internal/XmlSequence.h"

#include <algorithm>
#include <tuple>

#include "app/editor/Editor.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/values/ClipFactory.h"

namespace ardel::interchange {

namespace {

// The rate at which the item's source range plays over its record range; a document may ask
// for any, the model plays only its own range.
double itemSpeed(const XmlImport::Item& item) {
    if (item.out <= item.in)
        return 1.0;
    const double speed = double(item.out - item.in) / double(item.end - item.start);
    return std::clamp(speed, edit::kMinSpeed, edit::kMaxSpeed);
}

// Only clips with a partner (the picture and the sound of one item) stay linked.
void unlinkSingles(Sequence& s) {
    std::map<std::int32_t, int> carriers;
    forEachClip(s, [&](const Clip& c) {
        if (c.link != 0)
            ++carriers[c.link];
        return true;
    });
    for (auto* tracks : {&s.video, &s.audio})
        for (Track& track : *tracks)
            for (Clip& c : track.clips)
                if (c.link != 0 && carriers[c.link] == 1)
                    c.link = 0;
}

}  // namespace

Sequence sequenceFromXml(const XmlImport& document, const std::map<morvel::String, XmlMedia>& media, std::int32_t id,
                         const morvel::String& fallbackName) {
    Sequence s = Sequence::makeDefault();
    s.id = id;
    s.name = document.name.isNotEmpty() ? document.name : fallbackName;
    s.width = document.width;
    s.height = document.height;
    s.fps = document.fps;

    std::vector<edit::Placement> placements;
    std::map<std::tuple<std::int32_t, std::int64_t, std::int64_t>, std::int32_t> links;
    std::int32_t videoTracks = 0, audioTracks = 0;
    for (const XmlImport::TrackData& track : document.tracks) {
        const TrackType type = track.isAudio ? TrackType::audio : TrackType::video;
        const std::int32_t index = track.isAudio ? audioTracks++ : videoTracks++;
        if (index >= edit::kMaxTracksPerKind)
            continue;
        edit::addTracksThrough(s, type, index);
        for (const XmlImport::Item& item : track.items) {
            const auto file = media.find(item.fileId);
            if (file == media.end())
                continue;
            const XmlMedia& m = file->second;
            Clip c = makeClip(s, track.isAudio ? ClipKind::audio : ClipKind::video);
            c.media = m.id;
            c.name = item.name.isNotEmpty() ? item.name : m.name;
            c.start = item.start;
            c.dur = item.end - item.start;
            // A source time before the file's start shows nothing; the project file repairs it.
            c.in = std::max(0.0, double(item.in) / s.fps);
            c.speed = itemSpeed(item);
            c.srcLen = m.duration;
            c.enabled = item.enabled;
            c.link = links.try_emplace({m.id, item.start, item.end}, std::int32_t(links.size() + 1)).first->second;
            placements.push_back({TrackRef{type, index}, std::move(c)});
        }
    }
    edit::overwriteClips(s, std::move(placements));
    unlinkSingles(s);
    return s;
}

}  // namespace ardel::interchange
