#pragma once
// The key dispatch's two tables: the key rows that name the command a default key stands for,
// and the order in which Escape (the "cancel" command) looks for something to end.
#include "app/ui/ShortcutMap.h"
#include "framework/gui/KeyPress.h"

namespace ardel::keys {

// The command a key stands for once the shortcut map has translated it to a default key; null
// for a key no row names. While the source monitor is current, Option with Left or Right steps
// the source rather than nudging the clips.
const char* commandFor(const morvel::KeyPress& key, bool sourceActive);
// Whether the key is only a variant of the command's default key (Option+M of M, Control+S of
// S) while the user has moved that command to another key: it then runs nothing.
bool standsForMovedCommand(const morvel::KeyPress& key, const char* command, const ShortcutMap& shortcuts);

// What Escape does when no pen mask was being drawn: the first that applies of leaving trim
// mode, cancelling a download that runs alone, cancelling a running render, closing the
// full-screen output, and clearing the selection with the selection tool. A step that must come
// before them all goes at the front here.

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
