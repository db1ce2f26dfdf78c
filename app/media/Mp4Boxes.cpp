// The MP4 and QuickTime box tree: the top level read box by box from the file, the movie box
// loaded once and its tracks parsed in memory, every read bounded by its box.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <optional>

#include <fmt/format.h>

#include "app/media/ImportDiagnosis.h"
#include "app/media/internal/HeaderReaders.h"

namespace ardel::media {

namespace {

// Seconds from 1904 (the QuickTime epoch) to 1970, and the creation time below which a movie
// says nothing useful (before 1971).
constexpr std::uint64_t kEpochOffset = 2082844800;
constexpr std::uint64_t kEarliestCreation = 2114380800;
// The top-level walk tolerates a last box that claims up to this many bytes past the end.
constexpr std::uint64_t kEndSlack = 8;

struct TrackParse {
    std::string handler;
    MediaStream stream;
    std::uint32_t timescale = 0;
    std::uint64_t mediaDuration = 0;
    std::uint64_t sampleBytes = 0;
    std::uint64_t minDelta = 0, maxDelta = 0;
    double btrtBitrate = 0;
    double esdsBitrate = 0;
};

std::int32_t asInt32(std::uint64_t value) {
    return std::int32_t(std::min<std::uint64_t>(value, INT32_MAX));
}

// Calls `visit(type, payload)` for each box of the range. A box smaller than its header or
// larger than what is left ends the walk; size 0 runs to the end of the range, size 1 has a
// 64-bit size after the type.
template <typename Visit>
void forEachBox(Bytes range, Visit&& visit) {
    std::size_t at = 0;
    while (range.fits(at, 8)) {
        std::uint64_t size = range.be32(at);
        std::size_t header = 8;
        const std::size_t left = range.size() - at;
        if (size == 1) {
            if (!range.fits(at, 16))
                return;
            size = range.be64(at + 8);
            header = 16;
        } else if (size == 0) {
            size = left;
        }
        if (size < header || size > left)
            return;
        visit(range.code(at + 4), range.sub(at + header, std::size_t(size) - header));
        at += std::size_t(size);
    }
}

std::string avcProfile(std::uint32_t profile) {
    switch (profile) {
        case 66:
            return "Baseline";
        case 77:
            return "Main";
        case 88:
            return "Extended";
        case 100:
            return "High";
        case 110:
            return "High 10";
        case 122:
            return "High 4:2:2";
        case 244:
            return "High 4:4:4";
        default:
            return fmt::format("Profile {}", profile);
    }
}

std::string hevcProfile(std::uint32_t profile) {
    switch (profile) {
        case 1:
            return "Main";
        case 2:
            return "Main 10";
        case 3:
            return "Main Still Picture";
        case 4:
            return "Range Extensions";
        default:
            return fmt::format("Profile {}", profile);
    }
}

std::string primariesText(std::uint32_t primaries) {
    switch (primaries) {
        case 0:
            return "";
        case 1:
            return "BT.709";
        case 5:
        case 6:
            return "BT.601";
        case 9:
            return "BT.2020";
        case 11:
            return "DCI-P3";
        case 12:
            return "Display P3";
        default:
            return fmt::format("primaries {}", primaries);
    }
}

std::string aacProfile(std::uint32_t objectType) {
    switch (objectType) {
        case 1:
            return "AAC Main";
        case 2:
            return "AAC LC";
        case 5:
            return "HE-AAC (SBR)";
        case 23:
            return "AAC LD";
        case 29:
            return "HE-AAC v2";
        case 39:
            return "AAC ELD";
        case 42:
            return "xHE-AAC (USAC)";
        default:
            return fmt::format("Object type {}", objectType);
    }
}

void readAvcC(Bytes p, MediaStream& s) {
    const std::uint32_t profile = p.u8(1);
    s.profile = avcProfile(profile) + ", Level " + level10(int(p.u8(3)));
    if ((profile == 110 || profile == 122 || profile == 244) && s.bitDepth < 11)
        s.bitDepth = 10;
}

void readHvcC(Bytes p, MediaStream& s) {
    const std::uint32_t tierAndProfile = p.u8(1), level = p.u8(12);
    const std::string levelText = level % 30 != 0 ? fmt::format("{:.1f}", level / 30.0) : fmt::format("{}", level / 30);
    s.profile = fmt::format("{}, {} Tier, Level {}", hevcProfile(tierAndProfile & 0x1f),
                            (tierAndProfile & 0x20) != 0 ? "High" : "Main", levelText);
    s.bitDepth = 8 + std::int32_t(p.u8(17) & 7);
}

void readAv1C(Bytes p, MediaStream& s) {
    static constexpr const char* kProfiles[] = {"Main", "High", "Professional"};
    const std::uint32_t profile = p.u8(1) >> 5, index = p.u8(1) & 0x1f, depth = p.u8(2);
    s.profile = fmt::format("{}, Level {}.{}", profile < 3 ? kProfiles[profile] : "?", 2 + index / 4, index % 4);
    s.bitDepth = (depth & 0x60) == 0x60 ? 12 : (depth & 0x40) != 0 ? 10 : 8;
}

void readColr(Bytes p, MediaStream& s) {
    const std::string_view type = p.code(0);
    if (type != "nclx" && type != "nclc")
        return;
    std::string text = primariesText(p.be16(4));
    const std::uint32_t transfer = p.be16(6);
    if (transfer == 16)
        text += " PQ (HDR)";
    else if (transfer == 18)
        text += " HLG (HDR)";
    s.color = text;
}

void parseVisualEntry(Bytes entry, TrackParse& track) {
    MediaStream& s = track.stream;
    s.width = std::int32_t(entry.be16(32));
    s.height = std::int32_t(entry.be16(34));
    if (!entry.fits(86, 8))
        return;
    forEachBox(entry.from(86), [&](std::string_view type, Bytes p) {
        if (type == "avcC" && p.size() >= 4) {
            readAvcC(p, s);
        } else if (type == "hvcC" && p.size() >= 19) {
            readHvcC(p, s);
        } else if (type == "av1C" && p.size() >= 3) {
            readAv1C(p, s);
        } else if (type == "vpcC" && p.size() >= 7) {
            s.profile = fmt::format("Profile {}, Level {}", p.u8(4), level10(int(p.u8(5))));
            s.bitDepth = std::int32_t(p.u8(6) >> 4);
        } else if (type == "colr" && p.size() >= 10) {
            readColr(p, s);
        } else if (type == "pasp" && p.size() >= 8) {
            const std::uint32_t h = p.be32(0), v = p.be32(4);
            if (h != 0 && v != 0 && h != v)
                s.pixelAspect = fmt::format("{}:{} ({:.3f})", h, v, double(h) / double(v));
        } else if (type == "btrt" && p.size() >= 12) {
            track.btrtBitrate = p.be32(8);
        }
    });
}

// The MPEG-4 expandable size of a descriptor at `at` (after its tag): up to four bytes, the
// high bit of each saying that another follows. Moves `at` past it.
std::uint32_t descriptorLength(Bytes p, std::size_t& at) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4 && p.fits(at, 1); ++i) {
        const std::uint32_t byte = p.u8(at++);
        length = length << 7 | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            break;
    }
    return length;
}

void parseEsds(Bytes p, TrackParse& track) {
    constexpr std::uint32_t kEsTag = 3, kDecoderConfigTag = 4, kDecoderSpecificTag = 5;
    std::size_t at = 4;
    if (p.u8(at++) != kEsTag)
        return;
    descriptorLength(p, at);
    at += 2;  // ES id
    const std::uint32_t flags = p.u8(at++);
    if ((flags & 0x80) != 0)
        at += 2;
    if ((flags & 0x40) != 0)
        at += 1 + p.u8(at);
    if ((flags & 0x20) != 0)
        at += 2;
    if (!p.fits(at, 1) || p.u8(at++) != kDecoderConfigTag)
        return;
    descriptorLength(p, at);
    const std::size_t config = at;
    const std::uint32_t objectType = p.u8(config);
    if (p.fits(config + 9, 4) && p.be32(config + 9) != 0)
        track.esdsBitrate = p.be32(config + 9);
    if (objectType == 0x69 || objectType == 0x6b) {
        track.stream.codec = "MP3";
    } else if (objectType == 0x40 && p.fits(config + 13, 1) && p.u8(config + 13) == kDecoderSpecificTag) {
        std::size_t info = config + 14;
        descriptorLength(p, info);
        if (!p.fits(info, 1))
            return;
        std::uint32_t audioObjectType = p.u8(info) >> 3;
        if (audioObjectType == 31)
            audioObjectType = 32 + ((p.be16(info) >> 5) & 0x3f);
        if (audioObjectType != 0)
            track.stream.profile = aacProfile(audioObjectType);
        // The decoder's channel configuration wins over the sample entry's count, which
        // writers commonly leave at 2 for mono AAC (an escaped object type or rate is not
        // followed further).
        if (audioObjectType < 31 && p.fits(info, 2)) {
            const std::uint32_t bits = p.be16(info);
            const std::uint32_t rateIndex = (bits >> 7) & 0xf, configuration = (bits >> 3) & 0xf;
            if (rateIndex != 15 && configuration >= 1 && configuration <= 7)
                track.stream.channels = std::int32_t(configuration == 7 ? 8 : configuration);
        }
    }
}

void parseSoundEntry(Bytes entry, TrackParse& track) {
    MediaStream& s = track.stream;
    const std::uint32_t version = entry.be16(16);
    s.channels = std::int32_t(entry.be16(24));
    s.sampleBits = std::int32_t(entry.be16(26));
    s.sampleRate = std::int32_t(entry.be16(32));
    std::size_t children = 36;
    if (version == 1) {
        children = 52;
    } else if (version == 2) {
        if (entry.size() >= 48) {
            double rate = 0;
            const std::uint64_t bits = entry.be64(40);
            std::memcpy(&rate, &bits, sizeof rate);
            if (rate > 0 && rate < 10'000'000)
                s.sampleRate = std::int32_t(std::lround(rate));
            s.channels = asInt32(entry.fits(48, 4) ? entry.be32(48) : 0);
            s.sampleBits = asInt32(entry.fits(56, 4) ? entry.be32(56) : 0);
        } else {
            s.channels = 0;
            s.sampleBits = 0;
        }
        children = 72;
    }
    if (entry.size() >= children) {
        forEachBox(entry.from(children), [&](std::string_view type, Bytes p) {
            if (type == "esds") {
                parseEsds(p, track);
            } else if (type == "wave") {
                forEachBox(p, [&](std::string_view inner, Bytes q) {
                    if (inner == "esds")
                        parseEsds(q, track);
                });
            } else if (type == "btrt" && p.size() >= 12) {
                track.btrtBitrate = p.be32(8);
            } else if (type == "dfLa" && p.size() >= 26) {
                const StreamInfo info = readStreamInfo(p.sub(18, 8));
                s.sampleRate = info.sampleRate;
                s.channels = info.channels;
                s.sampleBits = info.bits;
            }
        });
    }
    const morvel::String& code = s.fourcc;
    if (code == "in24")
        s.sampleBits = 24;
    else if (code == "in32" || code == "fl32")
        s.sampleBits = 32;
    else if (code != "lpcm" && code != "sowt" && code != "twos" && code != "fl64" && code != "raw " && code != "alac" &&
             code != "fLaC")
        s.sampleBits = 0;
}

void readMdhd(Bytes p, TrackParse& track) {
    const bool wide = p.u8(0) == 1;
    track.timescale = p.be32(wide ? 20 : 12);
    track.mediaDuration = wide ? p.be64(24) : p.be32(16);
    const std::uint32_t packed = p.be16(wide ? 32 : 20) & 0x7fff;
    constexpr std::uint32_t kUndetermined = 0x55c4;
    if (packed == 0 || packed == kUndetermined) {
        track.stream.language = {};
        return;
    }
    const char letters[3] = {char(0x60 + (packed >> 10 & 0x1f)), char(0x60 + (packed >> 5 & 0x1f)),
                             char(0x60 + (packed & 0x1f))};
    track.stream.language = morvel::String(letters, 3);
}

void readStsd(Bytes p, TrackParse& track) {
    if (p.size() < 12 || p.be32(4) == 0)
        return;
    const std::size_t length = std::min<std::size_t>(p.be32(8), p.size() - 8);
    if (length <= 15)
        return;
    track.stream.fourcc = morvel::String(p.code(12));
    const Bytes entry = p.sub(8, length);
    if (track.handler == "vide")
        parseVisualEntry(entry, track);
    else if (track.handler == "soun")
        parseSoundEntry(entry, track);
}

void readStts(Bytes p, TrackParse& track) {
    const std::uint32_t entries = p.be32(4);
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < entries && p.fits(std::size_t(8 + 8 * i), 8); ++i) {
        const std::size_t at = std::size_t(8 + 8 * i);
        const std::uint32_t count = p.be32(at), delta = p.be32(at + 4);
        total += count;
        // Entries of one sample in a longer table (often the last frame) say nothing of the rate.
        if (delta != 0 && (entries == 1 || count > 1)) {
            track.minDelta = track.minDelta == 0 ? delta : std::min<std::uint64_t>(track.minDelta, delta);
            track.maxDelta = std::max<std::uint64_t>(track.maxDelta, delta);
        }
    }
    track.stream.frames = std::int64_t(total);
}

void readStsz(Bytes p, TrackParse& track) {
    if (p.size() < 8)
        return;
    const std::uint64_t sampleSize = p.be32(4);
    const bool counted = p.size() >= 12;
    const std::uint64_t count = counted ? p.be32(8) : 0;
    if (sampleSize != 0) {
        track.sampleBytes = sampleSize * count;
        return;
    }
    for (std::uint64_t i = 0; i < count && p.fits(std::size_t(12 + 4 * i), 4); ++i)
        track.sampleBytes += p.be32(std::size_t(12 + 4 * i));
}

void walkTrack(Bytes range, TrackParse& track) {
    forEachBox(range, [&](std::string_view type, Bytes p) {
        if (type == "mdia" || type == "minf" || type == "stbl")
            walkTrack(p, track);
        else if (type == "hdlr" && track.handler.empty() && p.size() >= 12)
            track.handler = std::string(p.code(8));
        else if (type == "mdhd")
            readMdhd(p, track);
        else if (type == "stsd")
            readStsd(p, track);
        else if (type == "stts")
            readStts(p, track);
        else if (type == "stsz")
            readStsz(p, track);
    });
}

// The stream type of a track by its handler; none for tracks that are not listed (hints,
// metadata, ...).
std::optional<MediaStream::Type> typeOfHandler(std::string_view handler) {
    if (handler == "vide")
        return MediaStream::video;
    if (handler == "soun")
        return MediaStream::audio;
    if (handler == "tmcd")
        return MediaStream::timecode;
    if (handler == "text" || handler == "sbtl" || handler == "subt" || handler == "clcp")
        return MediaStream::subtitles;
    return std::nullopt;
}

void addTrack(TrackParse& track, MediaProperties& record) {
    const auto type = typeOfHandler(track.handler);
    if (!type)
        return;
    MediaStream& s = track.stream;
    s.type = *type;
    if (track.timescale != 0)
        s.duration = double(track.mediaDuration) / track.timescale;
    if (s.duration > 0 && track.sampleBytes != 0)
        s.bitrate = double(track.sampleBytes) * 8 / s.duration;
    if (!(s.bitrate > 0))
        s.bitrate = track.btrtBitrate > 0 ? track.btrtBitrate : track.esdsBitrate;
    if (s.codec.isEmpty() && s.fourcc.isNotEmpty())
        s.codec = codecName(s.fourcc);
    if (s.type == MediaStream::video) {
        if (s.duration > 0 && s.frames >= 1)
            s.frameRate = double(s.frames) / s.duration;
        if (track.minDelta != 0 && track.maxDelta > track.minDelta + track.minDelta / 20)
            s.profile += s.profile.isEmpty() ? "variable frame rate" : ", variable frame rate";
    }
    record.streams.push_back(std::move(s));
}

// "YYYY-MM-DD hh:mm:ss UTC" of a time in seconds since 1904; empty before 1971 or past what
// the calendar functions can hold.
morvel::String creationText(std::uint64_t created) {
    if (created <= kEarliestCreation || created - kEpochOffset > std::uint64_t(std::numeric_limits<std::time_t>::max()))
        return {};
    const std::time_t unix = std::time_t(created - kEpochOffset);
    std::tm calendar{};
    if (gmtime_r(&unix, &calendar) == nullptr)
        return {};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", calendar.tm_year + 1900LL, calendar.tm_mon + 1,
                       calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
}

void readMovie(Bytes movie, MediaProperties& record) {
    forEachBox(movie, [&](std::string_view type, Bytes p) {
        if (type == "mvhd") {
            const bool wide = p.u8(0) == 1;
            record.created = creationText(wide ? p.be64(4) : p.be32(4));
            const std::uint32_t timescale = p.be32(wide ? 20 : 12);
            const std::uint64_t duration = wide ? p.be64(24) : p.be32(16);
            if (timescale != 0)
                record.duration = double(duration) / timescale;
        } else if (type == "trak") {
            TrackParse track;
            walkTrack(p, track);
            addTrack(track, record);
        }
    });
}

}  // namespace

std::string level10(int tenths) {
    return fmt::format("{}.{}", tenths / 10, tenths % 10);
}

void readMp4(const MediaFile& file, MediaProperties& record) {
    const std::uint64_t fileSize = record.size;
    std::uint64_t at = 0;
    while (fileSize - at >= 8) {
        std::uint8_t bytes[16] = {};
        const Bytes head(bytes, file.readAt(at, bytes, sizeof bytes));
        std::uint64_t size = fileSize - at;
        std::uint64_t header = 8;
        std::string_view type;
        if (head.size() >= 4) {
            size = head.be32(0);
            type = head.code(4);
            if (size == 1) {
                if (head.size() < 16)
                    return;
                size = head.be64(8);
                header = 16;
            } else if (size == 0) {
                size = fileSize - at;
            }
        }
        if (size < header || size > fileSize - at + kEndSlack)
            return;
        if (type == "ftyp") {
            record.brand = head.size() >= 12 ? morvel::String(head.code(8)) : morvel::String();
        } else if (type == "moov") {
            const std::uint64_t payload = std::min(size - header, kMaxMovieBox);
            const std::vector<std::uint8_t> movie = file.read(at + header, std::size_t(payload));
            if (movie.size() >= 8)
                readMovie(Bytes(movie), record);
            return;
        }
        if (size > fileSize - at)
            return;
        at += size;
    }
}

}  // namespace ardel::media
