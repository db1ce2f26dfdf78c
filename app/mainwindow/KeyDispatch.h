#pragma once
// What Escape does when no pen mask was being drawn: the first that applies of leaving trim
// mode, cancelling a download that runs alone, cancelling a running render, closing the
// full-screen output, and clearing the selection with the selection tool.
namespace ardel::keys {

enum class EscapeStep { exitTrimMode, cancelDownload, cancelRender, closeFullscreen, clearSelection };

struct EscapeState {
    bool trimMode = false;
    bool downloadRunning = false;
    bool renderRunning = false;
    bool fullscreenOpen = false;
};

constexpr EscapeStep escapeStep(const EscapeState& s) {
    if (s.trimMode)
        return EscapeStep::exitTrimMode;
    // A render in progress is what the user watches: it goes first, the download after it.
    if (s.downloadRunning && !s.renderRunning)
        return EscapeStep::cancelDownload;
    if (s.renderRunning)
        return EscapeStep::cancelRender;
    if (s.fullscreenOpen)
        return EscapeStep::closeFullscreen;
    return EscapeStep::clearSelection;
}

}  // namespace ardel::keys
