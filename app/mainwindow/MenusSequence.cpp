/*
 * Builds the Sequence menu afresh from the editor's state at the moment of the call. Ticks,
 * enabled flags and the render item's wording are fixed then, while the actions run later, when an
 * item is chosen, and read the editor again. Two local helpers fill the submenus for audio buses
 * and reframing. The actions hold references to the main component or its editor, so both must
 * outlive the menu.
 */
#include "app/base/Language.h"
#include "app/dialogs/AudioChainWindow.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/mainwindow/MainComponent.h"
#include "app/mainwindow/Menus.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/ui/Dialogs.h"

namespace ardel::menus {
namespace {

morvel::PopupMenu audioBuses(MainComponent& main) {
    Editor& editor = main.editor;
    morvel::PopupMenu buses;
    const std::vector<AudioBus>& list = editor.sequence.buses;
    // Each action keeps the bus's position rather than the bus itself, so the name is the one at
    // build time and the window opens on whatever bus has that index when the item is chosen.
    for (int i = 0; i < int(list.size()); ++i)
        buses.addItem(trf("{}...", list[std::size_t(i)].name.toStdString()),
                      [&main, i] { showAudioChain(main.editor, &main, true, i); });
    // With no buses the menu starts directly with the two Add items instead of a stray separator.
    if (!list.empty())
        buses.addSeparator();
    // Returns an action instead of adding the bus at once: the bus is created only when the item
    // is chosen, and the value addBus gives back goes where the loop above passes its index. The
    // effect is copied because the parameter is gone by then.
    auto addBus = [&main](EffectType effect) {
        return [&main, effect] { showAudioChain(main.editor, &main, true, main.editor.addBus(effect)); };
    };
    buses.addItem(tr("Add Reverb Bus"), addBus(EffectType::reverb));
    buses.addItem(tr("Add Delay Bus"), addBus(EffectType::delay));
    return buses;
}

morvel::PopupMenu autoReframe(MainComponent& main) {
    // Width and height are the terms of a ratio, not pixels: 9 and 16 ask for a portrait frame.
    struct Aspect {
        const char* label;
        std::int32_t width, height;
    };
    static constexpr Aspect kAspects[] = {
        {"Square 1:1", 1, 1}, {"Vertical 9:16", 9, 16}, {"Vertical 4:5", 4, 5}, {"Horizontal 16:9", 16, 9}};
    morvel::PopupMenu reframe;
    for (const Aspect& a : kAspects)
        reframe.addItem(tr(a.label), [&main, w = a.width, h = a.height] {
            // A false result is the one outcome reported to the user; success shows no message.
            if (!main.editor.autoReframe(w, h))
                showMessage(&main, tr("Auto Reframe"), tr("The sequence has no video clips to reframe."));
        });
    return reframe;
}

}  // namespace

morvel::PopupMenu sequence(MainComponent& main) {
    Editor& editor = main.editor;
    morvel::PopupMenu m;
    addMenuItem(
        m, tr("New Sequence"), {}, [&editor] { editor.newSequence(); }, true, false);
    addMenuItem(
        m, tr("Sequence Settings..."), {}, [&main] { showSequenceSettings(main.editor, &main); }, true, false);
    m.addSeparator();
    // This item and the next set the same flag and tick on opposite values of it, so exactly one
    // of them is ticked. Only this one can be disabled, when no GPU is available.
    addMenuItem(
        m, trf("Playback Engine: GPU Acceleration ({})", GpuCompositor::apiName().toStdString()), {},
        [&editor] { editor.setGpuRendering(true); }, Editor::gpuAvailable(), editor.gpuRendering);
    addMenuItem(
        m, tr("Playback Engine: Software Only"), {}, [&editor] { editor.setGpuRendering(false); }, true,
        !editor.gpuRendering);
    m.addSeparator();
    addMenuItem(
        m, tr("Match Frame (F)"), {}, [&editor] { editor.matchFrame(); }, true, false);
    addMenuItem(
        m, tr("Add Edit"), "cmd + K", [&editor] { editor.addEdit(false); }, true, false);
    // The first use enters trim mode and later ones cycle the side being trimmed; the mode is
    // tested when the item is chosen.
    addMenuItem(
        m, tr("Trim Mode"), "shift + T",
        [&editor] {
            if (editor.trimMode)
                editor.cycleTrimSide();
            else
                editor.enterTrimMode();
        },
        true, false);
    // The wording is picked while the menu is built, but the action asks again whether a render is
    // running, so the state at the click decides between cancelling and starting.
    addMenuItem(
        m, editor.renderRunning() ? tr("Cancel Render") : tr("Render In to Out"), "return",
        [&editor] {
            if (editor.renderRunning())
                editor.cancelRender();
            else
                editor.renderInToOut();
        },
        true, false);
    m.addSubMenu(tr("Audio Buses"), audioBuses(main), true, false, 0);
    m.addSubMenu(tr("Auto Reframe Sequence"), autoReframe(main), true, false, 0);
    addMenuItem(
        m, tr("Add Edit to All Tracks"), "cmd + shift + K", [&editor] { editor.addEdit(true); }, true, false);
    // The two flags select video and audio in that order; the audio item below swaps them.
    addMenuItem(
        m, tr("Apply Video Transition"), "cmd + D", [&editor] { editor.applyDefaultTransition(true, false); }, true,
        false);
    addMenuItem(
        m, tr("Apply Audio Transition"), "cmd + shift + D", [&editor] { editor.applyDefaultTransition(false, true); },
        true, false);
    m.addSeparator();
    addMenuItem(
        m, tr("Lift (;)"), {}, [&editor] { editor.liftOrExtract(false); }, true, false);
    addMenuItem(
        m, tr("Extract (')"), {}, [&editor] { editor.liftOrExtract(true); }, true, false);
    m.addSeparator();
    // The two flags are passed unchanged to trimToPlayhead: Shift+Q, for example, is previous
    // without ripple, so true and false.
    struct Trim {
        const char* label;
        bool previous, ripple;
    };
    static constexpr Trim kTrims[] = {{"Ripple Trim Previous Edit to Playhead (Q)", true, true},
                                      {"Ripple Trim Next Edit to Playhead (W)", false, true},
                                      {"Trim Previous Edit to Playhead (Shift+Q)", true, false},
                                      {"Trim Next Edit to Playhead (Shift+W)", false, false}};
    for (const Trim& t : kTrims)
        addMenuItem(
            m, tr(t.label), {}, [&editor, t] { editor.trimToPlayhead(t.previous, t.ripple); }, true, false);
    m.addSeparator();
    addMenuItem(
        m, tr("Play In to Out (Shift+Space)"), {}, [&editor] { editor.playInToOut(); }, true, false);
    addMenuItem(
        m, tr("Play Around (Shift+K)"), {}, [&editor] { editor.playAround(); }, true, false);
    m.addSeparator();
    addMenuItem(
        m, tr("Zoom In (=)"), {}, [&main] { main.timeline.zoomIn(); }, true, false);
    addMenuItem(
        m, tr("Zoom Out (-)"), {}, [&main] { main.timeline.zoomOut(); }, true, false);
    addMenuItem(
        m, tr("Zoom to Sequence (\\)"), {}, [&main] { main.timeline.zoomToFit(); }, true, false);
    // The tick shows the setting at build time; the action inverts the setting as it stands when
    // chosen. Linked Selection below works the same way.
    addMenuItem(
        m, tr("Snap in Timeline (S)"), {}, [&editor] { editor.setSnapping(!editor.snapping); }, true, editor.snapping);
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
    addMenuItem(
        m, tr("Expand All Tracks (Shift+=)"), {}, [&editor] { editor.resizeTracks(1); }, true, false);
    addMenuItem(
        m, tr("Minimize All Tracks (Shift+-)"), {}, [&editor] { editor.resizeTracks(-1); }, true, false);
    return m;
}

}  // namespace ardel::menus
