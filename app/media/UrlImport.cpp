// One web-address download: the tool runs as a child in a process group of its own, its
// output lines carry progress, title, the finished file and errors, and the outcome is decided
// once its output has ended.
#include "app/media/UrlImport.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/media/internal/UrlImportTools.h"
#include "framework/system/ChildProcess.h"

namespace ardel::urlimport {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgressMarker = "ARDELPROGRESS";
constexpr std::string_view kTitleMarker = "ARDELTITLE ";
constexpr std::string_view kFileMarker = "ARDELFILE ";
constexpr std::string_view kErrorMarker = "ERROR:";
// Folders the tool's own helpers may live in, added to the child's PATH.
constexpr std::string_view kExtraToolFolders = ":/opt/homebrew/bin:/usr/local/bin";

std::string_view withoutTrailingBlanks(std::string_view line) {
    const auto end = line.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

std::string fileNameOf(const morvel::String& path) {
    return fs::path(path.toStdString()).filename().string();
}

}  // namespace

struct Download::Run {
    std::string reportedFile;
    std::string errors;
};

morvel::String findYtDlp() {
    if (const char* tool = std::getenv("ARDEL_YTDLP"); tool != nullptr && *tool != '\0')
        return morvel::String(tool);
    return findTool("yt-dlp", toolSearchFolders());
}

morvel::String findFfmpeg() {
    return findTool("ffmpeg", toolSearchFolders());
}

Tools findTools() {
    return {findYtDlp(), findFfmpeg()};
}

bool looksLikeUrl(const morvel::String& text) {
    const std::string_view bytes = text.toStringView();
    // No web address a site hands out comes near the limit; a longer paste is something else.
    if (bytes.size() > kMaxAddressBytes)
        return false;
    const bool control = std::any_of(bytes.begin(), bytes.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    const std::string lower = text.toLowerCase().toStdString();
    const bool scheme = lower.starts_with("http://") || (lower.size() > 7 && lower.starts_with("https://"));
    return scheme && lower.size() > 10 && lower.find(' ') == std::string::npos && !control;
}

Download::Download(morvel::String address, fs::path targetFolder, Quality quality, Tools tools)
    : url(std::move(address)), quality_(quality), tools_(std::move(tools)) {
    worker_ = std::thread([this, folder = std::move(targetFolder)] { run(folder); });
}

Download::~Download() {
    cancel.store(true);
    if (worker_.joinable())
        worker_.join();
}

morvel::String Download::file() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_;
}

morvel::String Download::title() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return title_;
}

morvel::String Download::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void Download::setText(morvel::String Download::*text, morvel::String value) {
    std::lock_guard<std::mutex> lock(mutex_);
    this->*text = std::move(value);
}

void Download::raiseProgress(float value) {
    if (value > progress.load())
        progress.store(value);
}

void Download::handleLine(Run& state, std::string_view line) {
    if (line.size() > 12 && line.starts_with(kProgressMarker)) {
        if (const auto fraction = progressFraction(line))
            raiseProgress(*fraction * (quality_ == Quality::best ? kBestDownloadShare : kH264DownloadShare));
    } else if (line.size() >= kTitleMarker.size() && line.starts_with(kTitleMarker)) {
        setText(&Download::title_, morvel::String(line.substr(kTitleMarker.size())));
    } else if (line.size() >= kFileMarker.size() && line.starts_with(kFileMarker)) {
        state.reportedFile = std::string(line.substr(kFileMarker.size()));
    } else if (line.starts_with(kErrorMarker)) {
        state.errors.append(line.substr(kErrorMarker.size())).append("\n");
    }
}

void Download::run(const fs::path& targetFolder) {
    const morvel::String& tool = tools_.ytDlp;
    if (tool.isEmpty()) {
        setText(&Download::error_, tr("yt-dlp was not found."));
        done.store(true);
        return;
    }
    // The editor refuses other texts first; a download never fetches another scheme.
    if (!looksLikeUrl(url)) {
        setText(&Download::error_, tr("Only http and https addresses can be downloaded."));
        done.store(true);
        return;
    }
    std::error_code ignored;
    fs::create_directories(targetFolder, ignored);

    morvel::ChildProcess child;
    child.stdinFromDevNull = true;
    if (const char* path = std::getenv("PATH"))
        child.environment = {{"PATH", morvel::String(std::string(path) + std::string(kExtraToolFolders))}};
    const morvel::StringArray arguments = downloadArguments(tool, tools_.ffmpeg, quality_, targetFolder, url);
    log::info("Import from URL: {} ({}, ffmpeg {})", addressForLog(url.toStringView()), fileNameOf(tool),
              tools_.ffmpeg.isEmpty() ? "no" : "yes");
    if (!child.start(arguments, morvel::ChildProcess::stdOutAndErr)) {
        setText(&Download::error_, trf("Could not start {}", tool.toStringView()));
        done.store(true);
        return;
    }

    Run state;
    readChildLines(
        child, cancel, true, kToolExitWaitMs,
        [&](std::string_view line) {
            if (const std::string_view trimmed = withoutTrailingBlanks(line); !trimmed.empty())
                handleLine(state, trimmed);
        },
        [&](std::string_view rest) { handleLine(state, rest); });
    const int exitCode = child.getExitCode();

    morvel::String result;
    if (cancel.load()) {
        setText(&Download::error_, tr("Cancelled"));
    } else if (const auto found =
                   state.reportedFile.empty() ? std::nullopt : fileInsideFolder(state.reportedFile, targetFolder)) {
        result = morvel::String(found->string());
    } else if (!state.reportedFile.empty() && fs::exists(fs::path(state.reportedFile), ignored)) {
        // The reported path echoes remote metadata; only a file the tool wrote into the target
        // folder is imported.
        log::info("Import from URL: refused a file outside the download folder: {}", escapedForLog(state.reportedFile));
        setText(&Download::error_, tr("The download tool reported a file outside the download folder."));
    } else {
        std::string errors = state.errors;
        while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r'))
            errors.pop_back();
        setText(&Download::error_,
                errors.empty() ? trf("yt-dlp stopped (exit code {}).", exitCode) : morvel::String(errors));
    }

    if (result.isNotEmpty()) {
        if (quality_ == Quality::best && tools_.ffmpeg.isNotEmpty())
            convertIfNeeded(result);
        if (cancel.load()) {
            setText(&Download::error_, tr("Cancelled"));
            done.store(true);
            return;
        }
        setText(&Download::file_, result);
        progress.store(1);
    }
    const morvel::String finalFile = file();
    if (finalFile.isEmpty())
        log::info("Import from URL finished: failed: {}", escapedForLog(error().toStringView()));
    else
        log::info("Import from URL finished: {}", escapedForLog(fileNameOf(finalFile)));
    done.store(true);
}

}  // namespace ardel::urlimport
