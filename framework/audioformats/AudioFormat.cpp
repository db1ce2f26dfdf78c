#include "framework/audioformats/AudioFormat.h"

#include <algorithm>

#include "framework/core/AsciiCase.h"
#include "framework/system/InputStream.h"
#include "framework/system/OutputStream.h"

namespace morvel {

bool AudioFormat::canRead(const std::uint8_t*, std::size_t) const {
    return false;
}

bool AudioFormat::readsFilesByPathOnly() const {
    return false;
}

AudioReaderResult AudioFormat::createReaderForFile(const std::filesystem::path&) const {
    return AudioReaderResult::fail(name() + ": cannot open files by path");
}

bool AudioFormat::canWrite() const {
    return false;
}

std::vector<int> AudioFormat::possibleBitDepths() const {
    return {};
}

bool AudioFormat::canWriteFloat() const {
    return false;
}

std::vector<std::string> AudioFormat::qualityOptions() const {
    return {};
}

int AudioFormat::defaultQuality() const {
    return -1;
}

AudioWriterResult AudioFormat::createWriter(std::unique_ptr<formats::OutputStream>, const WriterOptions&) const {
    return AudioWriterResult::fail(name() + ": writing is not supported");
}

bool AudioFormat::handlesExtension(std::string_view extension) const {
    if (extension.starts_with('.'))
        extension.remove_prefix(1);
    const std::string folded = toLowerAscii(extension);
    const auto known = extensions();
    return std::find(known.begin(), known.end(), folded) != known.end();
}

std::vector<String> AudioFormat::getQualityOptions() const {
    std::vector<String> out;
    for (auto& option : qualityOptions())
        out.emplace_back(std::move(option));
    return out;
}

std::unique_ptr<AudioFormatReader> AudioFormat::createReaderFor(morvel::InputStream* stream, bool) const {
    if (stream == nullptr)
        return {};
    auto result =
        createReader(std::make_unique<formats::CoreInputStreamAdapter>(std::unique_ptr<morvel::InputStream>(stream)));
    return result ? result.takeValue() : nullptr;
}

std::unique_ptr<AudioFormatWriter> AudioFormat::createWriterFor(std::unique_ptr<morvel::OutputStream>& stream,
                                                                const WriterOptions& options) const {
    if (stream == nullptr || !canWrite())
        return {};
    auto result = createWriter(std::make_unique<formats::CoreOutputStreamAdapter>(std::move(stream)), options);
    return result ? result.takeValue() : nullptr;
}

}  // namespace morvel
