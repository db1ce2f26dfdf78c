// The export's tests decode and encode movies: FFmpeg's threads hand frames over through C11
// atomics inside libraries that are not built with ThreadSanitizer, so it cannot see them
// synchronise. Races outside those two libraries are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libavcodec.so\nrace:libavutil.so\n";
}
