#include "app/model/io/FcpXmlExport.h"

#include <cmath>
#include <set>
#include <string>

#include <fmt/format.h>

#include "app/model/io/FileFrames.h"
#include "app/model/io/internal/ClipExport.h"
#include "framework/core/Saturating.h"
#include "framework/core/Unicode.h"
#include "framework/core/XmlElement.h"

namespace ardel {

namespace {

using morvel::String;
using morvel::XmlElement;

// The name as XML 1.0 character data: no control characters (C0, DEL, C1), no
// non-characters U+FFFE and U+FFFF, U+FFFD for each malformed byte.
String xmlName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const char32_t c = morvel::unicode::decodeUTF8(name, at);
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xfffe || c == 0xffff)
            continue;
        morvel::unicode::appendUTF8(out, c);
    }
    return String(std::move(out));
}

XmlElement* text(XmlElement& parent, std::string_view tag, String value) {
    XmlElement* child = parent.createNewChildElement(String(tag));
    child->addTextElement(std::move(value));
    return child;
}

void num(XmlElement& parent, std::string_view tag, std::int64_t value) {
    text(parent, tag, String::fromNumber(value));
}

void addRate(XmlElement& parent, double fps) {
    XmlElement* rate = parent.createNewChildElement("rate");
    const std::int64_t timebase = morvel::roundToInt64(fps);
    num(*rate, "timebase", timebase);
    text(*rate, "ntsc", std::fabs(fps - double(timebase)) > 0.01 ? "TRUE" : "FALSE");
}

// State of one export: the running clip item number and the media whose file is described.
struct Export {
    const Sequence& sequence;
    const std::vector<MediaInfo>& media;
    int clipItem = 1;
    std::set<std::int32_t> describedMedia;
    std::vector<FcpLeftOut>* leftOut;

    void addFile(XmlElement& item, const MediaInfo& m) {
        XmlElement* file = item.createNewChildElement("file");
        file->setAttribute("id", fmt::format("file-{}", m.id));
        if (!describedMedia.insert(m.id).second)
            return;
        const double fps = sequence.fps;
        text(*file, "name", xmlName(detail::fileNameOf(m.path)));
        text(*file, "pathurl", fileUrl(m.path));
        addRate(*file, m.fps > 0.0 ? m.fps : fps);
        num(*file, "duration", morvel::roundToInt64(m.duration * fps));
        XmlElement* fileMedia = file->createNewChildElement("media");
        if (m.hasVideo) {
            XmlElement* characteristics =
                fileMedia->createNewChildElement("video")->createNewChildElement("samplecharacteristics");
            num(*characteristics, "width", m.width);
            num(*characteristics, "height", m.height);
        }
        if (m.hasAudio)
            num(*fileMedia->createNewChildElement("audio"), "channelcount", 2);
    }

    void addClipItem(XmlElement& track, const Clip& clip, const MediaInfo& m, bool audio) {
        const double fps = sequence.fps;
        XmlElement* item = track.createNewChildElement("clipitem");
        item->setAttribute("id", fmt::format("clipitem-{}", clipItem++));
        text(*item, "name", xmlName(clip.name.isNotEmpty() ? clip.name : m.name));
        text(*item, "enabled", clip.enabled ? "TRUE" : "FALSE");
        num(*item, "duration", morvel::roundToInt64(m.duration * fps));
        addRate(*item, fps);
        num(*item, "start", clip.start);
        num(*item, "end", morvel::addSaturated(clip.start, clip.dur));
        const detail::SourceRange source = detail::sourceRange(clip, fps);
        num(*item, "in", source.in);
        num(*item, "out", source.out);
        addFile(*item, m);
        if (audio) {
            XmlElement* sourceTrack = item->createNewChildElement("sourcetrack");
            text(*sourceTrack, "mediatype", "audio");
            num(*sourceTrack, "trackindex", 1);
        }
    }

    void addTrack(XmlElement& parent, const Track& t, TrackRef ref) {
        XmlElement* track = parent.createNewChildElement("track");
        const bool audio = !ref.isVideo();
        const ClipKind kind = audio ? ClipKind::audio : ClipKind::video;
        for (const Clip& clip : t.clips)
            if (clip.kind == kind) {
                if (const MediaInfo* m = detail::mediaOf(clip, media))
                    addClipItem(*track, clip, *m, audio);
                else if (leftOut != nullptr)
                    leftOut->push_back(FcpLeftOut{ref, clip.id});
            }
    }
};

}  // namespace

String fileUrl(std::string_view path) {
    std::string url = "file://localhost";
    url.reserve(url.size() + path.size());
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '/' || byte == '_' ||
                           byte == '~';
        if (plain)
            url += c;
        else
            url += fmt::format("%{:02X}", byte);
    }
    return String(std::move(url));
}

String sequenceToFcpXml(const Sequence& s, const std::vector<MediaInfo>& media, std::vector<FcpLeftOut>* leftOut) {
    XmlElement root("xmeml");
    root.setAttribute("version", "5");
    XmlElement* sequence = root.createNewChildElement("sequence");
    sequence->setAttribute("id", "sequence-1");
    text(*sequence, "name", xmlName(s.name));
    num(*sequence, "duration", s.duration());
    addRate(*sequence, s.fps);
    XmlElement* sequenceMedia = sequence->createNewChildElement("media");
    XmlElement* video = sequenceMedia->createNewChildElement("video");
    XmlElement* characteristics =
        video->createNewChildElement("format")->createNewChildElement("samplecharacteristics");
    addRate(*characteristics, s.fps);
    num(*characteristics, "width", s.width);
    num(*characteristics, "height", s.height);
    XmlElement* audio = sequenceMedia->createNewChildElement("audio");

    Export state{s, media, 1, {}, leftOut};
    for (std::size_t i = 0; i < s.video.size(); ++i)
        state.addTrack(*video, s.video[i], TrackRef{TrackType::video, std::int32_t(i)});
    for (std::size_t i = 0; i < s.audio.size(); ++i)
        state.addTrack(*audio, s.audio[i], TrackRef{TrackType::audio, std::int32_t(i)});

    XmlElement::TextFormat format;
    format.prologue = "<!DOCTYPE xmeml>";
    return root.toString(format);
}

}  // namespace ardel
