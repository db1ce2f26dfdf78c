#pragma once
// The texts of FFmpeg's error codes.
#include <string>

namespace morvel::ffmpeg {

// The libraries' description of an AVERROR code, e.g. "No such file or directory"; "unknown
// error" for a code they cannot describe.
std::string describeError(int code);
// An error tag of four printable characters as "'INDA' (-1094995529)", any other code in
// decimal alone.
std::string statusText(int code);

}  // namespace morvel::ffmpeg
