#pragma once
// Import from a web address: the outside tool yt-dlp fetches the video (joined into one MP4 by
// ffmpeg when it is present) as a child process, and its output gives progress, title, the
// finished file and errors. A best-quality download whose codec is neither H.264 nor HEVC is
// converted to HEVC afterwards. The address never reaches a shell and always follows "--", so
// it cannot be read as an option; only http and https addresses are fetched, and the finished
// file is accepted only inside the target folder.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <thread>

#include "framework/core/String.h"

namespace ardel::urlimport {

enum class Quality {
    h264 = 0,  // an H.264 stream in MP4 with M4A sound: quick and widely playable
    best = 1,  // the best streams up to 2160 lines, converted to HEVC unless H.264 or HEVC
};

// The download tool: $ARDEL_YTDLP when set and not empty, else found by the tool search;
// empty when missing.
morvel::String findYtDlp();
// ffmpeg by the tool search; empty when missing.
morvel::String findFfmpeg();
inline constexpr std::size_t kMaxAddressBytes = 8192;
// An http or https address (the scheme in any case) of 11 to kMaxAddressBytes bytes without a
// blank or a control character (a tab included).
bool looksLikeUrl(const morvel::String& text);

// Where the child's tools are; found once when the download is made.
struct Tools {
    morvel::String ytDlp;   // empty: the download fails with "yt-dlp was not found."
    morvel::String ffmpeg;  // empty: single-stream downloads, no conversion
};
Tools findTools();

// One download, run by a worker thread from construction until `done`. The owner polls
// `done`, `progress` and `converting`, may set `cancel`, and reads the texts at any time.
class Download {
public:
    // Starts the worker at once; a thread that cannot be made throws std::system_error.
    Download(morvel::String address, std::filesystem::path targetFolder, Quality quality, Tools tools = findTools());
    // Cancels and waits for the worker, which ends the tool and everything it started.
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    const morvel::String url;
    std::atomic<float> progress{0};  // 0 to 1; only ever raised, 1 on success
    std::atomic<bool> done{false};   // set last: everything else is final from then on
    std::atomic<bool> cancel{false};
    std::atomic<bool> converting{false};

    morvel::String file() const;   // the finished file; empty unless it succeeded
    morvel::String title() const;  // as the tool reported it; empty until then
    morvel::String error() const;  // empty when nothing went wrong

private:
    struct Run;

    void run(const std::filesystem::path& targetFolder);
    void handleLine(Run& state, std::string_view line);
    void raiseProgress(float value);
    // The codec check after a successful best-quality download; may replace the file by its
    // converted copy or leave a notice in the error text.
    void convertIfNeeded(morvel::String& file);
    bool convertToHevc(const morvel::String& input, const morvel::String& output);
    void setText(morvel::String Download::*text, morvel::String value);

    const Quality quality_;
    const Tools tools_;
    mutable std::mutex mutex_;
    morvel::String file_;
    morvel::String error_;
    morvel::String title_;
    std::thread worker_;
};

}  // namespace ardel::urlimport
