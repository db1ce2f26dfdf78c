#pragma once
// The libraries' own messages. Failures reach callers as values, so the libraries never write
// to standard error: their errors (and worse) go to the framework's current logger, at most
// kMaxLoggedMessages a process so that a damaged file cannot flood the log, and nowhere while
// no logger is current; their warnings and chatter go nowhere.
namespace morvel::ffmpeg {

constexpr int kMaxLoggedMessages = 200;

// Installs that policy; every user of the libraries calls it before its first call into them
// (only the first call in a process does anything).
void routeLogging();

}  // namespace morvel::ffmpeg
