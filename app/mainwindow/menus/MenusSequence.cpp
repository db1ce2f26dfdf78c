/*
 * Builds the Sequence menu along with its two submenus, one for audio buses and one for automatic
 * reframing. The submenus are assembled in full while the parent is built, so the bus list, the
 * ticks and the render wording all date from that moment. Entries with a command id go through the
 * main window's commands, while the others carry a lambda that calls the editor or opens a dialog
 * on the click. Those lambdas keep a reference to the MainComponent or its editor, which must
 * still exist when an entry is chosen.
 */
#include "app/base/Language.h"
#include "app/dialogs/AudioChainWindow.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/mainwindow/menus/Menus.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/ui/Dialogs.h"

namespace ardel::menus {
namespace {

// Lists the sequence's buses, each opening its audio chain window, followed by entries that create
// a new bus. A bus is identified by its position in the list, so an entry means whichever bus
// holds that position when it is clicked.
morvel::PopupMenu audioBuses(MainComponent& main) {
    Editor& editor = main.editor;
    morvel::PopupMenu buses;
    const std::vector<AudioBus>& list = editor.sequence.buses;
    // The index is captured by value, because the loop variable is gone by the time an entry is
    // clicked.
    for (int i = 0; i < int(list.size()); ++i)
        buses.addItem(trf("{}...", list[std::size_t(i)].name.toStdString()),
                      [&main, i] { showAudioChain(main.editor, &main, true, i); });
    // With no buses the menu starts directly with the two add entries, without a stray line above
    // them.
    if (!list.empty())
        buses.addSeparator();
    // A lambda that makes lambdas: calling addBus here only wraps the effect type, and the bus
    // itself is created on the click. The editor's addBus returns the value that showAudioChain
    // takes as the bus index, so the new bus opens at once.
    auto addBus = [&main](EffectType effect) {
        return [&main, effect] { showAudioChain(main.editor, &main, true, main.editor.addBus(effect)); };
    };
    buses.addItem(tr("Add Reverb Bus"), addBus(EffectType::reverb));
    buses.addItem(tr("Add Delay Bus"), addBus(EffectType::delay));
    return buses;
}

morvel::PopupMenu autoReframe(MainComponent& main) {
    struct Aspect {
        const char* label;
        std::int32_t width, height;
    };
    // The numbers are the two terms of the ratio, not pixels: the 9:16 entry calls autoReframe(9,
    // 16).
    static constexpr Aspect kAspects[] = {
        {"Square 1:1", 1, 1}, {"Vertical 9:16", 9, 16}, {"Vertical 4:5", 4, 5}, {"Horizontal 16:9", 16, 9}};
    morvel::PopupMenu reframe;
    for (const Aspect& a : kAspects)
        reframe.addItem(tr(a.label), [&main, w = a.width, h = a.height] {
            // A false result is reported as a sequence without video clips; success shows no
            // message.
            if (!main.editor.autoReframe(w, h))
                showMessage(&main, tr("Auto Reframe"), tr("The sequence has no video clips to reframe."));
        });
    return reframe;
}

}  // namespace

morvel::PopupMenu sequence(MainComponent& main) {
    Editor& editor = main.editor;
    const Commands& c = main.commands;
    morvel::PopupMenu m;
    addMenuItem(
        m, tr("New Sequence"), {}, [&editor] { editor.newSequence(); }, true, false);
    addMenuItem(
        m, tr("Sequence Settings..."), {}, [&main] { showSequenceSettings(main.editor, &main); }, true, false);
    m.addSeparator();
    // This entry and the next work as a pair of radio buttons: their ticks are opposite readings
    // of gpuRendering, so exactly one is set. The GPU entry is disabled where no GPU can be used,
    // while software rendering can always be chosen.
    addMenuItem(
        m, trf("Playback Engine: GPU Acceleration ({})", GpuCompositor::apiName().toStdString()), {},
        [&editor] { editor.setGpuRendering(true); }, Editor::gpuAvailable(), editor.gpuRendering);
    addMenuItem(
        m, tr("Playback Engine: Software Only"), {}, [&editor] { editor.setGpuRendering(false); }, true,
        !editor.gpuRendering);
    m.addSeparator();
    addCommandItem(m, c, "matchFrame", tr("Match Frame"), KeyPlace::label);
    addCommandItem(m, c, "addEdit", tr("Add Edit"), KeyPlace::column);
    addCommandItem(m, c, "trimMode", tr("Trim Mode"), KeyPlace::column);
    // One command covers both starting and cancelling; only the wording depends on whether a
    // render was running when the menu was built.
    addCommandItem(m, c, "render", editor.renderRunning() ? tr("Cancel Render") : tr("Render In to Out"),
                   KeyPlace::column);
    m.addSubMenu(tr("Audio Buses"), audioBuses(main), true, false, 0);
    m.addSubMenu(tr("Auto Reframe Sequence"), autoReframe(main), true, false, 0);
    addCommandItem(m, c, "addEditAll", tr("Add Edit to All Tracks"), KeyPlace::column);
    addCommandItem(m, c, "transition", tr("Apply Video Transition"), KeyPlace::column);
    addCommandItem(m, c, "audioTransition", tr("Apply Audio Transition"), KeyPlace::column);
    m.addSeparator();
    addCommandItem(m, c, "lift", tr("Lift"), KeyPlace::label);
    addCommandItem(m, c, "extract", tr("Extract"), KeyPlace::label);
    m.addSeparator();
    addCommandItem(m, c, "rippleTrimPrev", tr("Ripple Trim Previous Edit to Playhead"), KeyPlace::label);
    addCommandItem(m, c, "rippleTrimNext", tr("Ripple Trim Next Edit to Playhead"), KeyPlace::label);
    addCommandItem(m, c, "trimPrev", tr("Trim Previous Edit to Playhead"), KeyPlace::label);
    addCommandItem(m, c, "trimNext", tr("Trim Next Edit to Playhead"), KeyPlace::label);
    m.addSeparator();
    addCommandItem(m, c, "playInOut", tr("Play In to Out"), KeyPlace::label);
    addCommandItem(m, c, "playAround", tr("Play Around"), KeyPlace::label);
    m.addSeparator();
    addCommandItem(m, c, "zoomIn", tr("Zoom In"), KeyPlace::label);
    addCommandItem(m, c, "zoomOut", tr("Zoom Out"), KeyPlace::label);
    addCommandItem(m, c, "zoomFit", tr("Zoom to Sequence"), KeyPlace::label);
    // The extra argument is the tick, which a command entry needs here because snapping is an
    // on/off state.
    addCommandItem(m, c, "snap", tr("Snap in Timeline"), KeyPlace::label, editor.snapping);
    addMenuItem(
        m, tr("Linked Selection"), {}, [&editor] { editor.setLinkedSelection(!editor.linkedSelection); }, true,
        editor.linkedSelection);
    m.addSeparator();
    addMenuItem(
        m, tr("Add Video Track"), {}, [&editor] { editor.addTrack(TrackType::video); }, true, false);
    addMenuItem(
        m, tr("Add Audio Track"), {}, [&editor] { editor.addTrack(TrackType::audio); }, true, false);
    addMenuItem(
        m, tr("Delete Empty Tracks"), {}, [&editor] { editor.deleteEmptyTracks(); }, true, false);
    addCommandItem(m, c, "tracksExpand", tr("Expand All Tracks"), KeyPlace::label);
    addCommandItem(m, c, "tracksMinimize", tr("Minimize All Tracks"), KeyPlace::label);
    return m;
}

}  // namespace ardel::menus
