/*
 * Turns what the model and a file's headers tell about a media item into titled sections of rows.
 * The overload taking the Editor gathers the inputs and hands them to the other, which works from
 * its arguments alone. That one puts the file's section first, then one per stream in the order of
 * the headers, then sections made from the model where the headers list no video or no audio
 * stream. Helpers return an empty text for an unknown value and the add method drops such a row,
 * so most rows are added without a test.
 */
#include "app/ui/PropertySections.h"

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/media/ImportDiagnosis.h"
#include "framework/video/VideoReader.h"

namespace ardel {

namespace {

// The codec "H.264" with the tag "avc1" gives "H.264 (avc1)". A tag equal to the codec is not
// repeated, and a tag without a codec is dropped, which leaves the row out.
morvel::String codecWithTag(const morvel::String& codec, const morvel::String& tag) {
    if (codec.isEmpty() || tag.isEmpty() || tag == codec)
        return codec;
    return codec + " (" + tag + ")";
}

morvel::String bitsText(int bits) {
    return bits > 0 ? morvel::String(fmt::format("{}-bit", bits)) : morvel::String();
}

morvel::String hdrText(const morvel::String& transfer) {
    return transfer.isEmpty() ? transfer : transfer + " (HDR)";
}

// A lone stream gets the plain title and leaves the counter alone. With two or more, the counter
// is raised before use, so the titles run "Video 1", "Video 2".
morvel::String numbered(const char* single, const char* pattern, int count, int& counter) {
    return count < 2 ? morvel::String(tr(single)) : trf(pattern, ++counter);
}

// "/a/b.mov" gives "b.mov" and "/a". For "/b.mov" the slash itself is kept as the folder, since
// cutting before it would leave nothing. A path without a slash is all name, and the Folder row
// stays out.
std::pair<morvel::String, morvel::String> splitPath(const morvel::String& path) {
    const std::string text = path.toStdString();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return {path, {}};
    return {morvel::String(text.substr(slash + 1)), morvel::String(text.substr(0, slash == 0 ? 1 : slash))};
}

// Gives the untranslated text; the caller passes it to tr. An image sequence is tested first,
// whatever its kind, and an item of kind video without a picture is called "Audio".
const char* typeText(const MediaInfo& info) {
    if (info.imageSequence)
        return "Image Sequence";
    switch (info.kind) {
        case MediaKind::image:
            return "Still image";
        case MediaKind::audio:
            return "Audio";
        case MediaKind::video:
            if (!info.hasVideo)
                return "Audio";
            return info.hasAudio ? "Video with audio" : "Video (no audio)";
    }
    // Reached only by a kind outside the cases above; the caller then leaves out the Type row.
    return nullptr;
}

PropertySection fileSection(const MediaInfo& info, const MediaProperties& properties) {
    const bool image = info.kind == MediaKind::image;
    PropertySection file{tr("File"), {}};
    const auto [name, folder] = splitPath(info.path);
    file.add("Name", name);
    file.add("Folder", folder);
    // Either sign is enough: the model's offline flag, or headers read from a path where no file
    // was found.
    if (info.offline || !properties.exists)
        file.add("Status", tr("Offline (file not found)"));
    if (const char* type = typeText(info))
        file.add("Type", tr(type));
    file.add("Container", properties.container);
    if (properties.exists)
        file.add("File size", byteSizeText(properties.size));
    // The headers' duration wins; the model's stands in when they give none.
    const double d = properties.duration > 0 ? properties.duration : info.duration;
    if (!image && d > 0)
        file.add("Duration", clockText(d));
    double b = properties.bitrate;
    // Without a bitrate in the headers, the average is worked out from the whole file, all streams
    // and container data included: 10,000,000 bytes over 8 seconds give 10,000,000 bits per
    // second. The test of d keeps the division from meeting zero.
    if (!(b > 0) && d > 0 && properties.size != 0)
        b = double(properties.size) * 8.0 / d;
    if (!image)
        file.add("Overall bitrate", bitrateText(b));
    file.add("Created", properties.created);
    file.add("Modified", properties.modified);
    file.add("Proxy", info.proxy);
    return file;
}

PropertySection videoSection(const MediaInfo& info, const MediaStream& stream, morvel::String title) {
    const bool image = info.kind == MediaKind::image;
    PropertySection s{std::move(title), {}};
    s.add("Codec", codecWithTag(stream.codec, stream.fourcc));
    s.add("Profile", stream.profile);
    const morvel::String display = sizeText(info.width, info.height);
    const morvel::String stored = sizeText(stream.width, stream.height);
    s.add("Frame size", display.isNotEmpty() ? display : stored);
    // The stored size gets a row only when it differs from the displayed one. A displayed 1080 ×
    // 1920 with a stored 1920 × 1080 is the same pair swapped, so it is marked as rotated; any
    // other difference is shown plain.
    if (display.isNotEmpty() && stored.isNotEmpty() && display != stored)
        s.add("Stored size", stored == sizeText(info.height, info.width) ? stored + " " + tr("(rotated)") : stored);
    if (!image) {
        s.add("Frame rate", fpsText(info.fps > 0 ? info.fps : stream.frameRate));
        if (stream.frames >= 1)
            s.add("Frames", morvel::String::fromNumber(stream.frames));
    }
    s.add("Bitrate", bitrateText(stream.bitrate));
    // The stream's own depth comes first. The model's value fills in only for kind video, so a
    // still image without a depth in its headers gets no row.
    s.add("Bit depth",
          bitsText(stream.bitDepth > 0 ? stream.bitDepth : (info.kind == MediaKind::video ? info.bitDepth : 0)));
    s.add("Color", stream.color.isNotEmpty() ? stream.color : hdrText(info.transfer));
    s.add("Pixel aspect", stream.pixelAspect);
    s.add("Language", stream.language);
    return s;
}

PropertySection audioSection(const MediaStream& stream, morvel::String title) {
    PropertySection s{std::move(title), {}};
    s.add("Codec", codecWithTag(stream.codec, stream.fourcc));
    s.add("Profile", stream.profile);
    if (stream.sampleRate > 0)
        s.add("Sample rate", morvel::String(fmt::format("{} Hz", stream.sampleRate)));
    const morvel::String channels = channelsText(stream.channels);
    // An empty text bypasses tr and stays empty, so that add drops the row.
    s.add("Channels", channels.isEmpty() ? channels : tr(channels));
    s.add("Bit depth", bitsText(stream.sampleBits));
    s.add("Bitrate", bitrateText(stream.bitrate));
    if (stream.duration > 0)
        s.add("Duration", clockText(stream.duration));
    s.add("Language", stream.language);
    return s;
}

PropertySection otherSection(const MediaStream& stream) {
    // Any stream that is not timecode is titled as subtitles here; the caller has already taken
    // out video and audio.
    PropertySection s{tr(stream.type == MediaStream::timecode ? "Timecode" : "Subtitles"), {}};
    s.add("Format", stream.codec);
    s.add("Language", stream.language);
    // With neither format nor language known the card would be blank, so one row states that the
    // stream is there.
    if (s.rows.empty())
        s.add("Present", tr("Yes"));
    return s;
}

}  // namespace

// Translates the label but not the value, so callers pass labels untranslated and translate a
// value themselves where it needs it.
void PropertySection::add(const char* label, const morvel::String& value) {
    if (value.isNotEmpty())
        rows.emplace_back(tr(label), value);
}

morvel::String sizeText(int width, int height) {
    if (width < 1 || height < 1)
        return {};
    return morvel::String(fmt::format("{} \u00d7 {}", width, height));
}

morvel::String fpsText(double fps) {
    // Written as a negated test so that NaN is turned away along with zero and negative rates.
    if (!(fps > 0))
        return {};
    std::string text = fmt::format("{:.3f}", morvel::VideoReader::normaliseFrameRate(fps));
    // "29.970" becomes "29.97" and "25.000" becomes "25.", whose point is removed next. The three
    // decimals guarantee a point that stops the loop, so "30.000" ends as "30" and not as "3".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return morvel::String(text + " fps");
}

std::vector<PropertySection> mediaPropertySections(const MediaInfo& info, const MediaProperties& properties,
                                                   double sampleRate) {
    const bool image = info.kind == MediaKind::image;
    std::vector<PropertySection> sections{fileSection(info, properties)};
    // Counted in a pass of its own, because the first stream's title already depends on whether a
    // second one follows.
    int videoCount = 0, audioCount = 0;
    for (const MediaStream& stream : properties.streams) {
        videoCount += stream.type == MediaStream::video;
        audioCount += stream.type == MediaStream::audio;
    }
    int videoIndex = 0, audioIndex = 0;
    for (const MediaStream& stream : properties.streams) {
        if (stream.type == MediaStream::video)
            sections.push_back(
                videoSection(info, stream, numbered(image ? "Image" : "Video", "Video {}", videoCount, videoIndex)));
        else if (stream.type == MediaStream::audio)
            sections.push_back(audioSection(stream, numbered("Audio", "Audio {}", audioCount, audioIndex)));
        else
            sections.push_back(otherSection(stream));
    }
    // The model's knowledge stands in when the headers list no video stream, as they may for a
    // file that cannot be read. The test of the kind keeps an audio item from getting a picture
    // section.
    if (videoCount == 0 && info.hasVideo && info.kind != MediaKind::audio) {
        PropertySection s{tr(image ? "Image" : "Video"), {}};
        if (info.codec.isNotEmpty())
            s.add("Codec", codecWithTag(codecName(info.codec), info.codec));
        s.add("Frame size", sizeText(info.width, info.height));
        if (!image)
            s.add("Frame rate", fpsText(info.fps));
        s.add("Bit depth", bitsText(info.bitDepth));
        s.add("Color", hdrText(info.transfer));
        sections.push_back(std::move(s));
    }
    // Kind audio is enough here even when hasAudio is not set.
    if (audioCount == 0 && (info.hasAudio || info.kind == MediaKind::audio)) {
        PropertySection s{tr("Audio"), {}};
        if (sampleRate > 0)
            s.add("Sample rate", morvel::String(fmt::format("{:.0f} Hz", sampleRate)));
        if (s.rows.empty())
            s.add("Present", tr("Yes"));
        sections.push_back(std::move(s));
    }
    return sections;
}

std::vector<PropertySection> mediaPropertySections(Editor& editor, std::int32_t mediaId) {
    const std::optional<MediaInfo> info = editor.mediaPool.info(mediaId);
    if (!info)
        return {};
    const std::shared_ptr<const AudioData> audio = editor.mediaPool.audio(mediaId);
    // Sound that is not at hand is passed as a rate of 0, which leaves out the sample rate in the
    // model-based audio section.
    return mediaPropertySections(*info, readMediaProperties(info->path), audio ? audio->sampleRate : 0.0);
}

}  // namespace ardel
