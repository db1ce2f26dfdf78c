/*
 * Builds the Markers and Graphics popup menus and turns a loudness measurement into the text of a
 * message box. Both builders read the editor's state while the menu is assembled, to settle
 * wording, ticks and which entries are enabled, and give an entry either a command id or a lambda
 * that acts on the click. What a menu shows is thus a snapshot, and it has to be built again to
 * reflect later changes. The lambdas refer to the MainComponent and its editor, so both must
 * outlive the menu.
 */
#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/mainwindow/menus/LoudnessReport.h"
#include "app/mainwindow/menus/Menus.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/ui/Dialogs.h"

namespace ardel::menus {

morvel::String loudnessReport(const dsp::Loudness& loudness) {
    // The limit itself counts as silence: -70.0 gives the short message, while -69.9 gives the
    // three figures, each rounded to one decimal.
    if (loudness.integrated <= -70.0)
        return tr("The sequence is silent.");
    return trf("Integrated: {:.1f} LUFS\nTrue Peak: {:.1f} dBTP\nSample Peak: {:.1f} dBFS", loudness.integrated,
               loudness.truePeak, loudness.samplePeak);
}

namespace {

// Chooses between stopping and starting at the click, from the recording state at that moment, not
// from the wording the entry had when the menu was built.
void toggleVoiceover(MainComponent& main) {
    Editor& editor = main.editor;
    if (editor.voiceoverRecording()) {
        editor.stopVoiceover();
        return;
    }
    // Failure comes back as text, so an empty result means there is nothing to tell the user.
    const morvel::String error = editor.startVoiceover(true);
    if (error.isNotEmpty())
        showMessage(&main, tr("Voiceover"), error);
}

}  // namespace

morvel::PopupMenu markers(MainComponent& main) {
    Editor& editor = main.editor;
    const Sequence& s = editor.sequence;
    const Commands& c = main.commands;
    morvel::PopupMenu m;
    addCommandItem(m, c, "markIn", tr("Mark In"), KeyPlace::label);
    addCommandItem(m, c, "markOut", tr("Mark Out"), KeyPlace::label);
    addCommandItem(m, c, "markClip", tr("Mark Clip"), KeyPlace::label);
    addCommandItem(m, c, "markSelection", tr("Mark Selection"), KeyPlace::label);
    addCommandItem(m, c, "clearIn", tr("Clear In"), KeyPlace::label);
    addCommandItem(m, c, "clearOut", tr("Clear Out"), KeyPlace::label);
    addCommandItem(m, c, "clearInOut", tr("Clear In and Out"), KeyPlace::label);
    m.addSeparator();
    addCommandItem(m, c, "marker", tr("Add Marker"), KeyPlace::label);
    addCommandItem(m, c, "nextMarker", tr("Go to Next Marker"), KeyPlace::label);
    m.addSeparator();
    // Written in place on purpose: no notification, no step, no preference write.
    addMenuItem(
        m, tr("Play Audio While Scrubbing"), {}, [&editor] { editor.scrubAudio = !editor.scrubAudio; }, true,
        editor.scrubAudio);
    // The new value is the opposite of the editor's value at the click, whereas the tick was fixed
    // when the menu was built.
    addMenuItem(
        m, tr("Loop Playback"), {}, [&editor] { editor.setLoopPlayback(!editor.loopPlayback); }, true,
        editor.loopPlayback);
    addMenuItem(
        m, tr("Enable Proxies"), {}, [&editor] { editor.setProxiesEnabled(!editor.proxiesEnabled); }, true,
        editor.proxiesEnabled);
    m.addSeparator();
    addMenuItem(
        m, tr("Delete Render Files"), {}, [&editor] { editor.deleteRenderFiles(); }, true, false);
    addMenuItem(
        m, editor.voiceoverRecording() ? tr("Stop Voiceover Recording") : tr("Record Voiceover"), {},
        [&main] { toggleVoiceover(main); }, true, false);
    addCommandItem(m, c, "caption", tr("Add Caption"), KeyPlace::column);
    addMenuItem(
        m, tr("Show Captions"), {}, [&editor] { editor.setCaptionsVisible(!editor.sequence.captionsVisible); }, true,
        s.captionsVisible);
    addMenuItem(
        m, tr("Caption Style..."), {}, [&main] { showCaptionStyleDialog(main.editor, &main); }, true, false);
    m.addSeparator();
    // The measurement sits inside the callback, so building the menu never costs one.
    addMenuItem(
        m, tr("Measure Loudness"), {},
        [&main] { showMessage(&main, tr("Loudness"), loudnessReport(main.editor.measureSequenceLoudness())); }, true,
        false);
    addCommandItem(m, c, "prevMarker", tr("Go to Previous Marker"), KeyPlace::column);
    // The change is made on the Sequence that edit passes in, not through s, which is a const view
    // used here only to disable the entry when there are no markers.
    addMenuItem(
        m, tr("Clear All Markers"), {},
        [&editor] { editor.edit("Clear Markers", [](Sequence& seq) { seq.markers.clear(); }); }, !s.markers.empty(),
        false);
    return m;
}

morvel::PopupMenu graphics(MainComponent& main) {
    Editor& editor = main.editor;
    morvel::PopupMenu m;
    addCommandItem(m, main.commands, "title", tr("New Title"), KeyPlace::column);
    addMenuItem(
        m, tr("New Color Matte"), {}, [&editor] { editor.newColorMatte(0xff2060c0); }, true, false);
    addMenuItem(
        m, tr("New Adjustment Layer"), {}, [&editor] { editor.newAdjustmentLayer(); }, true, false);
    m.addSeparator();
    struct Shape {
        const char* label;
        ShapeType type;
    };
    // The labels stay untranslated here because the table is built at compile time; tr runs in the
    // loop, each time the menu is built.
    static constexpr Shape kShapes[] = {{"New Shape: Rectangle", ShapeType::rectangle},
                                        {"New Shape: Rounded Rectangle", ShapeType::roundedRectangle},
                                        {"New Shape: Ellipse", ShapeType::ellipse}};
    for (const Shape& shape : kShapes)
        addMenuItem(
            m, tr(shape.label), {}, [&editor, type = shape.type] { editor.newShape(type, -1); }, true, false);
    m.addSeparator();
    const bool anySelected = !editor.selection.empty();
    // Counts through the enum's values from 0 up to and including popIn, so the presets must be
    // numbered without gaps and popIn must stay last: one placed after it would get no entry.
    for (int p = 0; p <= int(GraphicPreset::popIn); ++p) {
        const auto preset = GraphicPreset(p);
        addMenuItem(
            m, trf("Animate: {}", graphicPresetName(preset)), {}, [&editor, preset] { editor.applyPreset(preset); },
            anySelected, false);
    }
    return m;
}

}  // namespace ardel::menus
