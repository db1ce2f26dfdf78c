// What each command of the layer does and when it can, registered once by the main window: the
// key dispatch, the menus' items and the panels' buttons all run these.
#include <algorithm>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/mainwindow/commands/KeyDispatch.h"
#include "app/mainwindow/window/MainComponent.h"

namespace ardel {

namespace {

using Scope = CommandScope;
using Action = Commands::Action;

// An action that does the same wherever it is given, enabled while `enabled` holds.
template <class Perform>
Action plain(Perform perform, std::function<bool()> enabled = {}) {
    // The scope is dropped here, so the wrapped callable never learns which panel was current.
    Action action{[perform](Scope) { perform(); }, {}};
    // An empty test must stay empty: wrapped in a lambda it would look like a real one and throw
    // std::bad_function_call when asked.
    if (enabled)
        action.enabled = [enabled](Scope) { return enabled(); };
    return action;
}

// For the commands that look at the scope, only the source scope reaches the source player; the
// project scope acts on the sequence, just as the sequence scope does.
void addPlayback(Commands& c, MainComponent& m) {
    Editor& e = m.editor;
    c.add("play", {[&e](Scope s) { s == Scope::source ? e.toggleSourcePlay() : e.togglePlay(); }, {}});
    // On the source this is the same toggle as plain play.
    c.add("playInOut", {[&e](Scope s) { s == Scope::source ? e.toggleSourcePlay() : e.playInToOut(); }, {}});
    c.add("playAround", plain([&e] { e.playAround(); }));
    // The sign gives the direction and 0 stops, so the three shuttle commands share one call.
    c.add("shuttleBack", plain([&e] { e.shuttle(-1); }));
    c.add("shuttleStop", plain([&e] { e.shuttle(0); }));
    c.add("shuttleFwd", plain([&e] { e.shuttle(1); }));
    // In trim mode the sequence's steps move the trimmed edit; the source steps by its own frames.
    const auto step = [&e](std::int64_t frames) {
        // The frame count is copied into the action, which is kept long after this factory has
        // returned. The sign carries the direction, so one body serves all four step commands.
        return Action{[&e, frames](Scope s) {
                          if (s == Scope::source) {
                              // Without media information the step assumes 30 frames per second.
                              const std::optional<MediaInfo> media = e.mediaPool.info(e.sourceMedia);
                              const double rate = media ? media->fps : 30.0;
                              // The source position is in seconds, so frames are divided by the
                              // rate: 5 frames at 25 fps move it by 0.2. A rate below 1, zero
                              // included, counts as 1, which rules out a division by zero.
                              e.setSourcePosition(e.sourcePosition + double(frames) / std::max(rate, 1.0));
                          } else if (e.trimMode) {
                              e.trimModeNudge(frames);
                          } else {
                              e.step(frames);
                          }
                      },
                      {}};
    };
    c.add("stepBack", step(-1));
    c.add("stepFwd", step(1));
    c.add("stepBack5", step(-5));
    c.add("stepFwd5", step(5));
}

void addNavigation(Commands& c, MainComponent& m) {
    Editor& e = m.editor;
    // The first argument is the direction; the second is what separates these two from the "Any"
    // variants below.
    c.add("prevEdit", plain([&e] { e.goToEdit(-1, false); }));
    c.add("nextEdit", plain([&e] { e.goToEdit(1, false); }));
    c.add("prevEditAny", plain([&e] { e.goToEdit(-1, true); }));
    c.add("nextEditAny", plain([&e] { e.goToEdit(1, true); }));
    c.add("home", plain([&e] { e.setPlayhead(0); }));
    // A negative duration is taken as 0, so the playhead is never sent before the start.
    c.add("end", plain([&e] { e.setPlayhead(std::max<std::int64_t>(e.sequence.duration(), 0)); }));
    c.add("nextMarker", plain([&e] { e.goToMarker(1); }));
    c.add("prevMarker", plain([&e] { e.goToMarker(-1); }));
    // On the source its own marks only: the sequence's playhead stays where it is.
    c.add("goToIn", {[&e](Scope s) {
                         if (s == Scope::source) {
                             // A negative mark means that none is set; the command then leaves the
                             // position alone. The sequence's marks follow the same rule.
                             if (e.sourceIn >= 0.0)
                                 e.setSourcePosition(e.sourceIn);
                         } else if (e.sequence.in >= 0) {
                             e.setPlayhead(e.sequence.in);
                         }
                     },
                     {}});
    c.add("goToOut", {[&e](Scope s) {
                          if (s == Scope::source) {
                              if (e.sourceOut >= 0.0)
                                  e.setSourcePosition(e.sourceOut);
                          } else if (e.sequence.out >= 0) {
                              // With Out at 100 the playhead lands on 99, the last frame inside
                              // the range.
                              e.setPlayhead(e.sequence.out - 1);  // Out is exclusive
                          }
                      },
                      {}});
    c.add("matchFrame", plain([&e] { e.matchFrame(); }));
}

void addMarking(Commands& c, MainComponent& m) {
    Editor& e = m.editor;
    c.add("markIn", {[&e](Scope s) { s == Scope::source ? e.markSourceIn() : e.markIn(); }, {}});
    c.add("markOut", {[&e](Scope s) { s == Scope::source ? e.markSourceOut() : e.markOut(); }, {}});
    c.add("markClip", plain([&e] { e.markClip(); }));
    c.add("markSelection", plain([&e] { e.markSelection(); }));
    // One factory serves both marks: the flag is fixed at registration and picks In or Out in the
    // action as well as in its enabled test.
    const auto clearMark = [&e](bool in) {
        // On the source the command is enabled even with no mark set; elsewhere it needs the
        // sequence's own mark to be 0 or more, since 0 is a valid frame.
        return Action{[&e, in](Scope s) {
                          if (s != Scope::source) {
                              in ? e.clearIn() : e.clearOut();
                              return;
                          }
                          (in ? e.sourceIn : e.sourceOut) = -1.0;
                          // The source mark was written straight into the field, so the change has
                          // to be announced here, after the write.
                          e.markSourceChanged();
                      },
                      [&e, in](Scope s) { return s == Scope::source || (in ? e.sequence.in : e.sequence.out) >= 0; }};
    };
    c.add("clearIn", clearMark(true));
    c.add("clearOut", clearMark(false));
    c.add("clearInOut", {[&e](Scope s) { s == Scope::source ? e.clearSourceMarks() : e.clearInOut(); }, {}});
    c.add("marker", plain([&e] { e.addMarker(); }));
}

void addEditing(Commands& c, MainComponent& m) {
    Editor& e = m.editor;
    // Shared by many commands below and copied into each, it is evaluated whenever a command's
    // state is asked for, so it follows the current selection. The captured reference names the
    // editor itself, not this function's local, and stays valid after the return.
    const auto selected = [&e] { return !e.selection.empty(); };
    // Both arms of a conditional must agree in type, hence the cast that discards what
    // enterTrimMode returns.
    c.add("trimMode", plain([&e] { e.trimMode ? e.cycleTrimSide() : void(e.enterTrimMode()); }));
    // The source monitor has no edits to trim: its keys are taken and do nothing.
    const auto trim = [&e](bool previous, bool ripple) {
        return Action{[&e, previous, ripple](Scope s) {
                          if (s != Scope::source)
                              e.trimToPlayhead(previous, ripple);
                      },
                      {}};
    };
    // The arguments are previous and ripple, in the order trimToPlayhead takes them.
    c.add("rippleTrimPrev", trim(true, true));
    c.add("rippleTrimNext", trim(false, true));
    c.add("trimPrev", trim(true, false));
    c.add("trimNext", trim(false, false));
    c.add("selectAtPlayhead", plain([&e] { e.selectClipsAtPlayhead(); }));
    // Only the first element spells out std::pair; the list's type is deduced from it and the
    // other braces convert to it. The init-capture copies the count, since a structured binding
    // cannot be captured by name before C++20.
    for (const auto& [id, frames] :
         {std::pair{"nudgeLeft", -1}, {"nudgeRight", 1}, {"nudgeLeft5", -5}, {"nudgeRight5", 5}})
        c.add(id, plain([&e, frames = frames] { e.nudgeSelection(frames); }, selected));
    // Up is the positive direction for tracks, so 1 here and -1 for down.
    c.add("nudgeUp", plain([&e] { e.nudgeSelectionTrack(1); }, selected));
    c.add("nudgeDown", plain([&e] { e.nudgeSelectionTrack(-1); }, selected));
    // With the project panel current, its items are deleted, never the selected clips.
    const auto remove = [&m, selected](bool ripple) {
        // In the project scope the ripple flag plays no part, so both delete commands do the same
        // there. The command also stays enabled in that scope whatever the clip selection is;
        // elsewhere it needs a selected clip.
        return Action{[&m, ripple](Scope s) {
                          if (s == Scope::project)
                              m.project.deleteSelected();
                          else
                              m.editor.deleteSelection(ripple);
                      },
                      [selected](Scope s) { return s == Scope::project || selected(); }};
    };
    c.add("rippleDelete", remove(true));
    c.add("clear", remove(false));
    c.add("enableClip", plain([&e] { e.setClipEnabled(true); }, selected));
    // The flags stand for video and audio, so this command sets both and the next two set one
    // each.
    c.add("transitionBoth", plain([&e] { e.applyDefaultTransition(true, true); }));
    c.add("transition", plain([&e] { e.applyDefaultTransition(true, false); }));
    c.add("audioTransition", plain([&e] { e.applyDefaultTransition(false, true); }));
    // A media id of 0 means that the source holds nothing, which disables insert and overwrite.
    const auto hasSource = [&e] { return e.sourceMedia != 0; };
    // Insert and overwrite differ only in the first argument; keep the remaining ones alike when
    // changing either call.
    c.add("insert", plain([&e] { e.sourceToTimeline(false, 0, -1, -1, -1, false, false); }, hasSource));
    c.add("overwrite", plain([&e] { e.sourceToTimeline(true, 0, -1, -1, -1, false, false); }, hasSource));
    c.add("lift", plain([&e] { e.liftOrExtract(false); }));
    c.add("extract", plain([&e] { e.liftOrExtract(true); }));
    c.add("addEdit", plain([&e] { e.addEdit(false); }));
    c.add("addEditAll", plain([&e] { e.addEdit(true); }));
    // Undo and redo each look at their own stack, so one can be enabled while the other is not.
    c.add("undo", plain([&e] { e.undo(); }, [&e] { return !e.undoStack.empty(); }));
    c.add("redo", plain([&e] { e.redo(); }, [&e] { return !e.redoStack.empty(); }));
    c.add("copy", plain([&e] { e.copySelection(); }, selected));
    c.add("cut", plain([&e] { e.cutSelection(); }, selected));
    c.add("paste", plain([&e] { e.paste(false); }));
    c.add("pasteInsert", plain([&e] { e.paste(true); }));
    // Two things are needed: selected clips to receive the attributes and a filled clipboard to
    // take them from.
    c.add("pasteAttributes", plain([&m] { showAttributesDialog(m.editor, &m, false); },
                                   [&e, selected] { return selected() && !e.clipboard.empty(); }));
    // A group needs at least two selected items, while ungrouping is offered from one upwards.
    c.add("group", plain([&e] { e.groupSelection(); }, [&e] { return e.selection.size() >= 2; }));
    c.add("ungroup", plain([&e] { e.ungroupSelection(); }, selected));
    c.add("selectAll", plain([&e] { e.selectAll(); }));
    c.add("deselect", plain([&e] { e.clearSelection(); }));
    c.add("speed", plain([&m] { showSpeedDialog(m.editor, &m); }, selected));
    // A toggle decided by the primary clip alone: if it carries a link the whole selection is
    // unlinked, otherwise linked, even when the other clips differ. With no primary clip the
    // linking branch runs.
    c.add("link", plain([&e] {
              const Clip* primary = e.primarySelectedClip();
              if (primary != nullptr && primary->link != 0)
                  e.unlinkSelection();
              else
                  e.linkSelection();
          }));
    c.add("title", plain([&e] { e.newTitle(-1, 0.0, 0.0); }));
    // The text is translated when the command runs, not when it is registered.
    c.add("caption", plain([&e] { e.addCaption(tr("Caption")); }));
}

// Tools differ only in the value handed to setTool, so a new one needs just a row here. The id
// must match the name used by the key rows, or its key will not find it.
void addTools(Commands& c, MainComponent& m) {
    struct Row {
        const char* id;
        Tool tool;
    };
    static constexpr Row kTools[] = {
        {"toolSelect", Tool::selection},
        {"toolTrackFwd", Tool::trackSelectForward},
        {"toolTrackBack", Tool::trackSelectBackward},
        {"toolRipple", Tool::ripple},
        {"toolRolling", Tool::rolling},
        {"toolRate", Tool::rateStretch},
        {"toolRazor", Tool::razor},
        {"toolSlip", Tool::slip},
        {"toolSlide", Tool::slide},
        {"toolHand", Tool::hand},
        {"toolText", Tool::type},
        {"toolRectangle", Tool::rectangle},
        {"toolEllipse", Tool::ellipse},
        {"toolPen", Tool::pen},
    };
    // The tool is copied out of the row, while the init-capture binds the editor by reference.
    for (const Row& row : kTools)
        c.add(row.id, plain([&e = m.editor, tool = row.tool] { e.setTool(tool); }));
}

void addView(Commands& c, MainComponent& m) {
    Editor& e = m.editor;
    c.add("zoomIn", plain([&m] { m.timeline.zoomIn(); }));
    c.add("zoomOut", plain([&m] { m.timeline.zoomOut(); }));
    c.add("zoomFit", plain([&m] { m.timeline.zoomToFit(); }));
    c.add("tracksExpand", plain([&e] { e.resizeTracks(1); }));
    c.add("tracksMinimize", plain([&e] { e.resizeTracks(-1); }));
    // The sign means taller or shorter and the track type limits the change to one kind; the two
    // commands above name no type.
    c.add("videoTracksTaller", plain([&e] { e.resizeTracks(1, TrackType::video); }));
    c.add("videoTracksShorter", plain([&e] { e.resizeTracks(-1, TrackType::video); }));
    c.add("audioTracksTaller", plain([&e] { e.resizeTracks(1, TrackType::audio); }));
    c.add("audioTracksShorter", plain([&e] { e.resizeTracks(-1, TrackType::audio); }));
    // The setting is read when the command runs, so each use flips the current value.
    c.add("snap", plain([&e] { e.setSnapping(!e.snapping); }));
    // The fullscreen pointer doubles as the state: null means that none is open, which is what
    // makes this a toggle.
    c.add("fullscreen", plain([&m] {
              if (m.programMonitor.fullscreen != nullptr)
                  m.programMonitor.closeFullscreen();
              else
                  m.programMonitor.openFullscreen(0, false);
          }));
    // What the menu's item reads at the moment ("Cancel Render" while one runs) is what it does.
    c.add("render", plain([&e] { e.renderRunning() ? e.cancelRender() : e.renderInToOut(); }));
}

void addFile(Commands& c, MainComponent& m) {
    c.add("import", plain([&m] { m.project.importDialog(); }));
    c.add("export", plain([&m] { m.showPanel(m.exportPanel.get()); }));
    // The flag is the sole difference between saving and saving under a new name.
    c.add("save", plain([&m] { m.saveProject(false); }));
    c.add("saveAs", plain([&m] { m.saveProject(true); }));
    c.add("open", plain([&m] { m.openProjectDialog(); }));
    c.add("preferences", plain([&m] { showPreferencesDialog(m.editor, &m, &m.shortcuts, 0); }));
    c.add("keyboardShortcuts", plain([&m] { m.showShortcutsDialog(); }));
    // The component itself decides whether the selection has properties to show, so the test is
    // asked there instead of reusing the clip selection check.
    c.add("properties", plain([&m] { m.showSelectionProperties(); }, [&m] { return m.selectionHasProperties(); }));
}

}  // namespace

// The registered actions keep references to this component and its editor, so none may be
// performed once the component is destroyed. Cancel is added here because it calls a member
// function that weighs several states at once.
void MainComponent::addCommands() {
    addPlayback(commands, *this);
    addNavigation(commands, *this);
    addMarking(commands, *this);
    addEditing(commands, *this);
    addTools(commands, *this);
    addView(commands, *this);
    addFile(commands, *this);
    commands.add("cancel", plain([this] { cancel(); }));
}

// Each call takes a single step back: escapeStep picks one meaning from the state, and whatever
// else is active waits for the next press. From the keyboard, an open drag or a pen mask being
// drawn has already taken Escape before this is reached.
void MainComponent::cancel() {
    // The values are positional and must keep the order of EscapeState's fields. The download
    // pointer is tested before its flag is read, and a finished download that is still held does
    // not count as one to cancel.
    const keys::EscapeState state{editor.trimMode, editor.download && !editor.download->done.load(),
                                  editor.renderRunning(), programMonitor.fullscreen != nullptr};
    switch (keys::escapeStep(state)) {
        case keys::EscapeStep::exitTrimMode:
            editor.exitTrimMode();
            break;
        case keys::EscapeStep::cancelDownload:
            editor.cancelDownload();
            break;
        case keys::EscapeStep::cancelRender:
            editor.cancelRender();
            break;
        case keys::EscapeStep::closeFullscreen:
            programMonitor.closeFullscreen();
            break;
        // This step also returns to the selection tool, so Escape leaves both the selection and
        // the current tool.
        case keys::EscapeStep::clearSelection:
            editor.clearSelection();
            editor.setTool(Tool::selection);
            break;
    }
}

}  // namespace ardel
