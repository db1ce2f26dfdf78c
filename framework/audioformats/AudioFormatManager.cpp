#include "framework/audioformats/AudioFormatManager.h"

#include <cstring>
#include <new>

#include "framework/audioformats/CoreAudioFormat.h"
#include "framework/audioformats/MovieAudioFormat.h"
#include "framework/audioformats/aiff/AiffFormat.h"
#include "framework/audioformats/flac/FlacFormat.h"
#include "framework/audioformats/mp3/Mp3Format.h"
#include "framework/audioformats/vorbis/OggVorbisFormat.h"
#include "framework/audioformats/wav/WavFormat.h"
#include "framework/core/AsciiCase.h"
#include "framework/system/File.h"
#include "framework/system/InputStream.h"
#include "framework/system/OutputStream.h"

namespace morvel {

namespace {

// The extension part of a name or path: after the last separator, then after the last dot.
std::string_view extensionOf(std::string_view text) {
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string_view::npos)
        text.remove_prefix(slash + 1);
    const size_t dot = text.rfind('.');
    if (dot != std::string_view::npos)
        text.remove_prefix(dot + 1);
    return text;
}

// An ID3v2 tag's size after its 10-byte header: 28 bits, 7 in each byte, plus a footer.
std::uint64_t id3TagSize(const std::uint8_t* header) {
    std::uint64_t size = std::uint64_t(header[6] & 0x7F) << 21 | std::uint64_t(header[7] & 0x7F) << 14 |
                         std::uint64_t(header[8] & 0x7F) << 7 | std::uint64_t(header[9] & 0x7F);
    if ((header[5] & 0x10) != 0)
        size += 10;
    return size;
}

// Runs a factory call; running out of memory on the way is a failure like any other.
template <typename ResultType, typename Call>
ResultType guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ResultType::fail("out of memory");
    }
}

}  // namespace

void AudioFormatManager::registerFormat(std::unique_ptr<AudioFormat> format) {
    if (format != nullptr)
        formats_.push_back(std::move(format));
}

void AudioFormatManager::registerBasicFormats() {
    // Content is tested in this order: WAV, AIFF, FLAC, Ogg Vorbis, MP3, then the platform's
    // readers where it has them.
    registerFormat(std::make_unique<WavFormat>());
    registerFormat(std::make_unique<AiffFormat>());
    registerFormat(std::make_unique<FlacFormat>());
    registerFormat(std::make_unique<OggVorbisFormat>());
    registerFormat(std::make_unique<Mp3Format>());
    if (CoreAudioFormat::isAvailable())
        registerFormat(std::make_unique<CoreAudioFormat>());
    if (MediaFoundationFormat::isAvailable())
        registerFormat(std::make_unique<MediaFoundationFormat>());
    if (MovieAudioFormat::isAvailable())
        registerFormat(std::make_unique<MovieAudioFormat>());
}

AudioFormat* AudioFormatManager::findFormatForExtension(std::string_view text) const {
    const std::string_view extension = extensionOf(text);
    for (const auto& format : formats_)
        if (format->handlesExtension(extension))
            return format.get();
    return nullptr;
}

AudioFormat* AudioFormatManager::findFormatByName(std::string_view text) const {
    for (const auto& format : formats_)
        if (equalsIgnoringAsciiCase(format->name(), text))
            return format.get();
    return nullptr;
}

std::string AudioFormatManager::wildcardForAllFormats() const {
    std::string out;
    for (const auto& format : formats_)
        for (const auto& extension : format->extensions()) {
            if (!out.empty())
                out += ';';
            out += "*.";
            out += extension;
        }
    return out;
}

AudioReaderResult AudioFormatManager::createReaderFor(std::unique_ptr<formats::InputStream> stream,
                                                      std::string_view extensionHint) const {
    return guarded<AudioReaderResult>([&]() -> AudioReaderResult {
        if (stream == nullptr)
            return AudioReaderResult::fail("no stream");
        const std::uint64_t start = stream->position();
        std::uint8_t header[kSniffBytes];
        size_t n = stream->read(header, sizeof header);
        if (n >= 10 && std::memcmp(header, "ID3", 3) == 0) {
            const std::uint64_t skip = 10 + id3TagSize(header);
            if (skip >= kSniffBytes && stream->seek(start + skip))
                n = stream->read(header, sizeof header);
        }
        stream->seek(start);

        const AudioFormat* chosen = nullptr;
        for (const auto& format : formats_)
            if (format->canRead(header, n)) {
                chosen = format.get();
                break;
            }
        if (chosen == nullptr && !extensionHint.empty())
            chosen = findFormatForExtension(extensionHint);
        if (chosen == nullptr)
            return AudioReaderResult::fail("unrecognised audio format");
        return chosen->createReader(std::move(stream));
    });
}

AudioReaderResult AudioFormatManager::createReaderFor(std::unique_ptr<morvel::InputStream> stream,
                                                      std::string_view extensionHint) const {
    if (stream == nullptr)
        return AudioReaderResult::fail("no stream");
    return guarded<AudioReaderResult>([&] {
        return createReaderFor(std::make_unique<formats::CoreInputStreamAdapter>(std::move(stream)), extensionHint);
    });
}

AudioReaderResult AudioFormatManager::createReaderFor(const std::filesystem::path& path) const {
    return guarded<AudioReaderResult>([&]() -> AudioReaderResult {
        auto stream = std::make_unique<formats::FileInputStream>(path);
        if (!stream->isOpen())
            return AudioReaderResult::fail("cannot open " + path.string());
        const std::string extension = path.extension().string();
        auto result = createReaderFor(std::unique_ptr<formats::InputStream>(std::move(stream)), extension);
        if (result)
            return result;
        for (const auto& format : formats_)
            if (format->readsFilesByPathOnly() && format->handlesExtension(extension))
                if (auto byPath = format->createReaderForFile(path))
                    return byPath;
        return result;
    });
}

std::unique_ptr<AudioFormatReader> AudioFormatManager::createReaderFor(const File& file) const {
    if (!file.existsAsFile())
        return {};
    auto result = createReaderFor(std::filesystem::path(file.getFullPathName().toStdString()));
    return result ? result.takeValue() : nullptr;
}

AudioWriterResult AudioFormatManager::createWriterFor(const std::filesystem::path& path,
                                                      const WriterOptions& options) const {
    return guarded<AudioWriterResult>([&]() -> AudioWriterResult {
        const AudioFormat* format = findFormatForExtension(path.extension().string());
        if (format == nullptr)
            return AudioWriterResult::fail("no format for " + path.string());
        if (!format->canWrite())
            return AudioWriterResult::fail(format->name() + " cannot be written");
        auto stream = std::make_unique<formats::FileOutputStream>(path);
        if (!stream->isOpen())
            return AudioWriterResult::fail("cannot create " + path.string());
        return format->createWriter(std::move(stream), options);
    });
}

AudioWriterResult AudioFormatManager::createWriterFor(std::unique_ptr<morvel::OutputStream> stream,
                                                      std::string_view extension, const WriterOptions& options) const {
    return guarded<AudioWriterResult>([&]() -> AudioWriterResult {
        const AudioFormat* format = findFormatForExtension(extension);
        if (format == nullptr)
            return AudioWriterResult::fail("no format for extension " + std::string(extension));
        if (!format->canWrite())
            return AudioWriterResult::fail(format->name() + " cannot be written");
        if (stream == nullptr)
            return AudioWriterResult::fail("no stream");
        return format->createWriter(std::make_unique<formats::CoreOutputStreamAdapter>(std::move(stream)), options);
    });
}

}  // namespace morvel
