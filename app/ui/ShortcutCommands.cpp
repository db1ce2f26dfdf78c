/*
 * Holds the fixed list of keyboard commands and what is looked up from it: positions by id, parsed
 * default keys and categories. The position index and the key list are built from the command
 * table, each on first use, and do not change afterwards. A command's position ties them together,
 * so the index found for an id serves both the table and the default keys. Categories are kept
 * apart, listed by id in their own function, and an id missing there counts as "Editing".
 */
#include "app/ui/ShortcutCommands.h"

#include <string>
#include <unordered_map>

namespace ardel {

// Each row holds the id, a readable text and the default key, written as a description that
// shortcutDefaultKeys parses. Ids must be unique, because the index by id keeps only the first of
// two equal ones. Rows may be moved or added without touching the index or the key list, as both
// are built from this table, but positions then shift, so a stored position is no lasting name for
// a command; the id is. A new command that does not belong under "Editing" also needs its id in
// shortcutCategory.
const std::vector<ShortcutCommand>& shortcutCommands() {
    // clang-format off
    static const std::vector<ShortcutCommand> table = {
        {"play", "Play / Stop", "space"},
        {"shuttleBack", "Shuttle Left", "J"},
        {"shuttleStop", "Shuttle Stop", "K"},
        {"shuttleFwd", "Shuttle Right", "L"},
        {"stepBack", "Step Back 1 Frame", "left"},
        {"stepFwd", "Step Forward 1 Frame", "right"},
        {"prevEdit", "Go to Previous Edit Point", "up"},
        {"nextEdit", "Go to Next Edit Point", "down"},
        {"trimMode", "Trim Mode (again: change side)", "shift + T"},
        {"home", "Go to Sequence Start", "home"},
        {"end", "Go to Sequence End", "end"},
        {"playInOut", "Play In to Out", "shift + space"},
        {"playAround", "Play Around", "shift + K"},
        {"prevEditAny", "Go to Previous Edit Point on Any Track", "shift + up"},
        {"nextEditAny", "Go to Next Edit Point on Any Track", "shift + down"},
        {"rippleTrimPrev", "Ripple Trim Previous Edit to Playhead", "Q"},
        {"rippleTrimNext", "Ripple Trim Next Edit to Playhead", "W"},
        {"trimPrev", "Trim Previous Edit to Playhead", "shift + Q"},
        {"trimNext", "Trim Next Edit to Playhead", "shift + W"},
        {"selectAtPlayhead", "Select Clip at Playhead", "D"},
        {"nudgeLeft", "Nudge Clip Selection Left 1 Frame", "cmd + left"},
        {"nudgeRight", "Nudge Clip Selection Right 1 Frame", "cmd + right"},
        {"nudgeLeft5", "Nudge Clip Selection Left 5 Frames", "cmd + shift + left"},
        {"nudgeRight5", "Nudge Clip Selection Right 5 Frames", "cmd + shift + right"},
        {"nudgeUp", "Nudge Clip Selection Up", "alt + up"},
        {"nudgeDown", "Nudge Clip Selection Down", "alt + down"},
        {"rippleDelete", "Ripple Delete", "shift + delete"},
        {"markClip", "Mark Clip", "X"},
        {"markSelection", "Mark Selection", "/"},
        {"clearIn", "Clear In", "alt + I"},
        {"clearOut", "Clear Out", "alt + O"},
        {"clearInOut", "Clear In and Out", "alt + X"},
        {"goToIn", "Go to In", "shift + I"},
        {"goToOut", "Go to Out", "shift + O"},
        {"markIn", "Mark In", "I"},
        {"markOut", "Mark Out", "O"},
        {"marker", "Add Marker", "M"},
        {"nextMarker", "Go to Next Marker", "shift + M"},
        {"prevMarker", "Go to Previous Marker", "cmd + shift + M"},
        {"toolSelect", "Selection Tool", "V"},
        {"toolTrackFwd", "Track Select Forward Tool", "A"},
        {"toolTrackBack", "Track Select Backward Tool", "shift + A"},
        {"toolPen", "Pen Tool", "G"},
        {"toolRipple", "Ripple Edit Tool", "B"},
        {"toolRolling", "Rolling Edit Tool", "N"},
        {"toolRate", "Rate Stretch Tool", "R"},
        {"toolRazor", "Razor Tool", "C"},
        {"toolSlip", "Slip Tool", "Y"},
        {"toolSlide", "Slide Tool", "U"},
        {"toolHand", "Hand Tool", "H"},
        {"toolText", "Type Tool", "T"},
        {"toolRectangle", "Rectangle Tool", "P"},
        {"toolEllipse", "Ellipse Tool", "shift + P"},
        {"matchFrame", "Match Frame", "F"},
        {"snap", "Snap in Timeline", "S"},
        {"insert", "Insert (Source)", ","},
        {"overwrite", "Overwrite (Source)", "."},
        {"lift", "Lift", ";"},
        {"extract", "Extract", "'"},
        {"zoomIn", "Zoom In", "="},
        {"zoomOut", "Zoom Out", "-"},
        {"zoomFit", "Zoom to Sequence", "\\"},
        {"tracksExpand", "Expand All Tracks", "shift + ="},
        {"tracksMinimize", "Minimize All Tracks", "shift + -"},
        {"videoTracksTaller", "Increase Video Track Height", "cmd + ="},
        {"videoTracksShorter", "Decrease Video Track Height", "cmd + -"},
        {"audioTracksTaller", "Increase Audio Track Height", "alt + ="},
        {"audioTracksShorter", "Decrease Audio Track Height", "alt + -"},
        {"enableClip", "Enable / Disable Clip", "shift + E"},
        {"transitionBoth", "Apply Default Transitions to Selection", "shift + D"},
        {"render", "Render In to Out", "return"},
        {"addEdit", "Add Edit", "cmd + K"},
        {"addEditAll", "Add Edit to All Tracks", "cmd + shift + K"},
        {"undo", "Undo", "cmd + Z"},
        {"redo", "Redo", "cmd + shift + Z"},
        {"copy", "Copy", "cmd + C"},
        {"cut", "Cut", "cmd + X"},
        {"paste", "Paste", "cmd + V"},
        {"pasteInsert", "Paste Insert", "cmd + shift + V"},
        {"pasteAttributes", "Paste Attributes", "cmd + alt + V"},
        {"group", "Group", "cmd + G"},
        {"ungroup", "Ungroup", "cmd + shift + G"},
        {"selectAll", "Select All", "cmd + A"},
        {"deselect", "Deselect All", "cmd + shift + A"},
        {"transition", "Apply Default Transition", "cmd + D"},
        {"speed", "Speed / Duration", "cmd + R"},
        {"link", "Link / Unlink", "cmd + L"},
        {"import", "Import", "cmd + I"},
        {"export", "Export Media", "cmd + M"},
        {"save", "Save", "cmd + S"},
        {"saveAs", "Save As", "cmd + shift + S"},
        {"open", "Open Project", "cmd + O"},
        {"title", "New Title", "cmd + T"},
        {"caption", "Add Caption", "cmd + alt + C"},
        {"fullscreen", "Full Screen Program", "cmd + shift + F"},
        {"preferences", "Preferences", "cmd + ,"},
    };
    // clang-format on
    return table;
}

// "play" gives 0 and "shuttleBack" gives 1. The match is exact, so "Play" or an empty id finds
// nothing.
std::optional<std::size_t> shortcutCommandIndex(std::string_view id) {
    // The keys are views and own no text, which works because the table is static and never
    // changes. The table is complete before this map is, so it is also destroyed after it.
    static const std::unordered_map<std::string_view, std::size_t> index = [] {
        std::unordered_map<std::string_view, std::size_t> byId;
        const auto& table = shortcutCommands();
        // emplace leaves an existing entry alone, so of two rows with the same id the earlier one
        // would be found.
        for (std::size_t i = 0; i < table.size(); ++i)
            byId.emplace(table[i].id, i);
        return byId;
    }();
    const auto it = index.find(id);
    // The position is wrapped in an optional because nullopt and a plain number have no common
    // type for the two branches.
    return it == index.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

// Runs parallel to the table: the key at position i belongs to the command at position i, so the
// position from shortcutCommandIndex can be used here directly.
const std::vector<morvel::KeyPress>& shortcutDefaultKeys() {
    static const std::vector<morvel::KeyPress> keys = [] {
        std::vector<morvel::KeyPress> parsed;
        // Adds one key for each command whatever the parse gives. Skipping an entry would shift
        // the later keys onto the wrong commands.
        for (const ShortcutCommand& command : shortcutCommands())
            parsed.push_back(morvel::KeyPress::createFromDescription(command.defaultKey));
        return parsed;
    }();
    return keys;
}

// Names the groups in a fixed order. The spelling must match the names in shortcutCategory,
// because nothing else ties the two together. "Editing" appears here although it has no list of
// ids there, since it is the group for whatever is left over.
const std::vector<const char*>& shortcutCategories() {
    static const std::vector<const char*> names = {"Playback", "Navigation", "Marking", "Editing",
                                                   "Tools",    "View",       "File"};
    return names;
}

// Gives an answer for any id, known or not: "import" gives "File", while "undo", which no list
// names, and an id that does not exist both give "Editing". Compare the result by its text and not
// by its address, as equal string literals in different places need not share storage.
const char* shortcutCategory(std::string_view id) {
    // The lists are written by category, which is easier to keep up, and turned round once into a
    // map from id to category, so a lookup does not walk them.
    static const std::unordered_map<std::string_view, const char*> categories = [] {
        // clang-format off
        const std::pair<const char*, std::vector<const char*>> lists[] = {
            {"Playback", {"play", "shuttleBack", "shuttleStop", "shuttleFwd", "stepBack", "stepFwd", "playInOut",
                          "playAround"}},
            {"Navigation", {"prevEdit", "nextEdit", "prevEditAny", "nextEditAny", "home", "end", "nextMarker",
                            "prevMarker", "goToIn", "goToOut", "matchFrame"}},
            {"Marking", {"markIn", "markOut", "markClip", "markSelection", "clearIn", "clearOut", "clearInOut",
                         "marker"}},
            {"Tools", {"toolSelect", "toolTrackFwd", "toolTrackBack", "toolRipple", "toolRolling", "toolRate",
                       "toolRazor", "toolSlip", "toolSlide", "toolHand", "toolText", "toolRectangle", "toolEllipse",
                       "toolPen"}},
            {"View", {"zoomIn", "zoomOut", "zoomFit", "tracksExpand", "tracksMinimize", "videoTracksTaller",
                      "videoTracksShorter", "audioTracksTaller", "audioTracksShorter", "snap", "fullscreen",
                      "render"}},
            {"File", {"import", "export", "save", "saveAs", "open", "preferences"}},
        };
        // clang-format on
        std::unordered_map<std::string_view, const char*> byId;
        // The lists vanish when the lambda returns, but the map keeps only pointers to string
        // literals, which last as long as the program. An id entered under two categories would
        // stay with the first.
        for (const auto& [category, ids] : lists)
            for (const char* id : ids)
                byId.emplace(id, category);
        return byId;
    }();
    const auto it = categories.find(id);
    // A command added to the table but to none of the lists lands here, without any sign that its
    // category was left out.
    return it == categories.end() ? "Editing" : it->second;
}

}  // namespace ardel
