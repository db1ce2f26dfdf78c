/*
 * Builds the Clip menu from the selection, the source clip and the playhead, and runs the audio
 * synchronization it offers. Enabled flags and ticks are worked out while the menu is built, but
 * the actions hold references to the editor or main window and act on the state at the moment they
 * run. Both must therefore outlive the menu. Merging and synchronizing share one path, which ends
 * in a message only when some clips could not be aligned.
 */
#include <algorithm>

#include "app/base/Language.h"
#include "app/mainwindow/menus/Menus.h"
#include "app/mainwindow/menus/SynchronizeReport.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/model/values/ModelNames.h"
#include "app/ui/Dialogs.h"

namespace ardel {
namespace menus {
namespace {

// At most nine angles: each has a digit key in the key dispatch.
constexpr int kMaxAngleEntries = 9;

// The tick follows the primary clip alone, and with no primary clip no mode is ticked.
morvel::PopupMenu timeInterpolationMenu(Editor& editor, const Clip* primary) {
    morvel::PopupMenu menu;
    for (const TimeInterpolation mode :
         {TimeInterpolation::frameSampling, TimeInterpolation::frameBlending, TimeInterpolation::opticalFlow}) {
        const bool ticked = primary != nullptr && primary->interpolation == mode;
        menu.addItem(tr(morvel::String(timeInterpolationName(mode))), true, ticked,
                     [&editor, mode] { editor.setTimeInterpolation(mode); });
    }
    return menu;
}

// Adds nothing unless a multicam clip lies at the playhead and its sequence can be found. Labels
// count from 1 while angles count from 0: with 12 video entries, cameras 1 to 9 are listed, and
// angle 2 ticks "Camera 3".
void addAngleEntries(morvel::PopupMenu& menu, Editor& editor) {
    const Clip* multicam = editor.multicamClipAtPlayhead();
    if (multicam == nullptr)
        return;
    const Sequence* nested = editor.findSequence(multicam->sequence);
    if (nested == nullptr)
        return;
    const int angles = std::min(int(nested->video.size()), kMaxAngleEntries);
    for (int i = 0; i < angles; ++i)
        addMenuItem(
            menu, trf("Multi-Camera: Camera {} ({})", i + 1, i + 1), {}, [&editor, i] { editor.switchAngle(i); }, true,
            i == multicam->angle);
}

// The menu item is disabled only while there is no reference frame. Matching can still fail after
// that, for instance with no clip to match, so the result is checked and explained here.
void colorMatch(MainComponent& main) {
    if (!main.editor.colorMatchToReference())
        showMessage(&main, tr("Color Match"),
                    tr("Set a reference frame first (Clip > Set Reference Frame), then put the playhead on the "
                       "clip to match."));
}

}  // namespace

morvel::PopupMenu clip(MainComponent& main) {
    Editor& e = main.editor;
    // Used only to set flags and ticks during the build. No action captures this pointer, since
    // the clip may be gone by the time an item is picked.
    const Clip* primary = e.primarySelectedClip();
    const std::size_t selected = e.selection.size();
    // Linking, synchronizing and merging need at least two clips; one is enough to unlink, nest or
    // normalize.
    const bool any = selected > 0, two = selected >= 2;
    const bool source = e.sourceMedia != 0;
    const Commands& c = main.commands;
    morvel::PopupMenu menu;
    addCommandItem(menu, c, "speed", tr("Speed/Duration..."), KeyPlace::column);
    menu.addSubMenu(tr("Time Interpolation"), timeInterpolationMenu(e, primary),
                    primary != nullptr && primary->kind == ClipKind::video, false, 0);
    addCommandItem(menu, c, "enableClip", tr("Enable"), KeyPlace::none, primary != nullptr && primary->enabled);
    addCommandItem(menu, c, "group", tr("Group"), KeyPlace::column);
    addCommandItem(menu, c, "ungroup", tr("Ungroup"), KeyPlace::column);
    addMenuItem(
        menu, tr("Link"), {}, [&e] { e.linkSelection(); }, two, false);
    addMenuItem(
        menu, tr("Unlink"), {}, [&e] { e.unlinkSelection(); }, any, false);
    addMenuItem(
        menu, tr("Synchronize by Audio"), {}, [&main] { main.synchronize(false); }, two, false);
    addMenuItem(
        menu, tr("Merge Clips"), {}, [&main] { main.synchronize(true); }, two, false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Replace With Source Clip"), {}, [&e] { e.replaceFromSource(); }, source, false);
    addMenuItem(
        menu, tr("Nest..."), {}, [&e] { e.nestSelection(); }, any, false);
    menu.addSeparator();
    // The playhead when the item runs, not when the menu was built.
    addMenuItem(
        menu, tr("Set Reference Frame"), {}, [&e] { e.setReferenceFrame(e.playhead); }, true, false);
    addMenuItem(
        menu, e.comparisonView ? tr("Hide Comparison View") : tr("Comparison View"), {},
        [&e] { e.toggleComparisonView(); }, true, false);
    // A negative value means no reference is set, so a reference at frame 0 enables the item.
    addMenuItem(
        menu, tr("Color Match to Reference"), {}, [&main] { colorMatch(main); }, e.referenceFrame >= 0, false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Add Frame Hold"), {}, [&e] { e.addFrameHold(); }, true, false);
    addMenuItem(
        menu, tr("Insert Frame Hold Segment"), {}, [&e] { e.insertFrameHoldSegment(2.0); }, true, false);
    // A hold at 0.0 is a real hold; only a negative value means none.
    addMenuItem(
        menu, tr("Remove Frame Hold"), {}, [&e] { e.removeFrameHold(); }, primary != nullptr && primary->hold >= 0.0,
        false);
    addMenuItem(
        menu, tr("Time Remapping (Speed Keyframes)"), {}, [&e] { e.enableTimeRemapping(); }, true, false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Audio Gain: Normalize to -16 LUFS"), {}, [&e] { e.normalizeClipLoudness(-16.0); }, any, false);
    addMenuItem(
        menu, tr("Audio Gain: Normalize to -23 LUFS (EBU R128)"), {}, [&e] { e.normalizeClipLoudness(-23.0); }, any,
        false);
    menu.addSeparator();
    addAngleEntries(menu, e);
    addCommandItem(menu, c, "insert", tr("Insert"), KeyPlace::label);
    addCommandItem(menu, c, "overwrite", tr("Overwrite"), KeyPlace::label);
    return menu;
}

}  // namespace menus

// Has three outcomes. Nothing skipped gives an empty text; nothing aligned gives the skipped text
// alone; a mixed result puts the count in front, so 3 aligned clips give "3 clips were aligned.",
// a blank line, "Not aligned:" and the skipped text.
morvel::String synchronizeReport(const morvel::String& skipped, std::int32_t aligned) {
    if (skipped.isEmpty() || aligned <= 0)
        return skipped;
    return trf("{} clips were aligned.", aligned) + "\n\n" + tr("Not aligned:") + "\n" + skipped;
}

void MainComponent::synchronize(bool merge) {
    // Starts at 0, so if the editor leaves the count untouched the report is just the skipped
    // text.
    std::int32_t aligned = 0;
    const morvel::String skipped = editor.synchronizeSelection(merge, &aligned);
    // An empty report means every clip was aligned, and no message is shown.
    if (const morvel::String report = synchronizeReport(skipped, aligned); !report.isEmpty())
        showMessage(this, merge ? tr("Merge Clips") : tr("Synchronize by Audio"), report);
}

}  // namespace ardel
