// Texts that fit, in English and in Turkish: each dialog and message box the main window opens,
// and the main window's panels at 1600 x 960 and at 1000 x 640, judged by TextFit.h (every
// widget's text whole in the box it is drawn in, every child inside its parent, the window on
// the screen), and the texts the panels paint themselves inside the boxes they are given.
#include <functional>

#include "app/base/Language.h"
#include "app/dialogs/AboutWindow.h"
#include "app/dialogs/AudioChainWindow.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/ExportPanel.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/model/values/Timecode.h"
#include "tests/app/mainwindow/MainFixture.h"
#include "tests/app/mainwindow/window/TextFit.h"

namespace ardel::test {
namespace {

// Sets the language for one scope. The destructor goes to English, not to the language before, so
// scopes must not be nested. It also runs when an ASSERT returns early, which keeps Turkish from
// leaking into later tests.
struct LanguageScope {
    explicit LanguageScope(Language l) { setLanguage(l); }
    ~LanguageScope() { setLanguage(Language::English); }
};

struct TextFit : MainFixture {
    // The main component again, built in the language (its texts are translated when made), at
    // that size on a screen of that size.
    void rebuild(int width, int height) {
        // Dialogs are opened with pointers to the main component and its shortcuts, so they have
        // to close before it is destroyed.
        closeAll();
        main.reset();
        const morvel::Rectangle<float> screen{0, 0, float(width), float(height)};
        platform.screens = {{screen, screen, 1.0f, true}};
        host.setSize(width, height);
        // The Editor is kept, so a selection or an edit made earlier is still there in the new
        // main component.
        main = std::make_unique<MainComponent>(*editor);
        main->setBounds(0, 0, width, height);
        host.addAndMakeVisible(*main);
    }
    // Every dialog, and every message box over the main window.
    void closeAll() {
        closeDialogs();
        // Counts down, so that a box leaving the host does not shift the indices still to be
        // visited. Messages are drained after each one, to let its closing finish before the next
        // is read.
        for (int i = host.getNumChildComponents() - 1; i >= 0; --i)
            if (auto* alert = dynamic_cast<morvel::AlertWindow*>(host.getChildComponent(i))) {
                alert->exitModalState(0);
                guitest::drainMessages();
            }
    }
    // The window opened (a dialog or a message box over the main window).
    morvel::Component* lastWindow() {
        // Message boxes inside the host come first, then windows with a peer of their own. Both
        // searches run from the end, so the latest added is found first; null means nothing is
        // open.
        for (int i = host.getNumChildComponents() - 1; i >= 0; --i)
            if (auto* alert = dynamic_cast<morvel::AlertWindow*>(host.getChildComponent(i)))
                return alert;
        for (int i = morvel::ComponentPeer::getNumPeers() - 1; i >= 0; --i) {
            morvel::Component& c = morvel::ComponentPeer::getPeer(i)->getComponent();
            if (dynamic_cast<morvel::DialogWindow*>(&c) != nullptr || dynamic_cast<morvel::AlertWindow*>(&c) != nullptr)
                return &c;
        }
        return nullptr;
    }
};

// One row of the dialog test. The fixture is passed in at the call, not captured, because
// rebuild() replaces the main component and a pointer taken when the table was made would dangle.
struct Opened {
    const char* name;
    std::function<void(TextFit&)> open;
};

// Puts each misfit on its own indented line below the failure message; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out;
}

TEST_F(TextFit, EveryDialogAndMessageBoxInBothLanguages) {
    const std::vector<Opened> rows = {
        {"Sequence Settings", [](TextFit& f) { showSequenceSettings(*f.editor, f.main.get()); }},
        {"Clip Speed / Duration",
         [](TextFit& f) {
             // The speed dialog works on the selected clip. The attribute rows that follow select
             // nothing themselves, so the order of the rows matters.
             f.editor->select({1}, false);
             showSpeedDialog(*f.editor, f.main.get());
         }},
        {"Paste Attributes", [](TextFit& f) { showAttributesDialog(*f.editor, f.main.get(), false); }},
        {"Remove Attributes", [](TextFit& f) { showAttributesDialog(*f.editor, f.main.get(), true); }},
        {"Marker", [](TextFit& f) { showMarkerDialog(*f.editor, 0, f.main.get()); }},
        {"Caption", [](TextFit& f) { showCaptionDialog(*f.editor, 0, f.main.get()); }},
        {"Caption Style", [](TextFit& f) { showCaptionStyleDialog(*f.editor, f.main.get()); }},
        {"Preferences", [](TextFit& f) { showPreferencesDialog(*f.editor, f.main.get(), &f.main->shortcuts, 0); }},
        {"Keyboard Shortcuts",
         [](TextFit& f) { showPreferencesDialog(*f.editor, f.main.get(), &f.main->shortcuts, 1); }},
        {"Export", [](TextFit& f) { showExportDialog(*f.editor, f.main.get()); }},
        {"Track audio chain", [](TextFit& f) { showAudioChain(*f.editor, f.main.get(), false, 0); }},
        {"About", [](TextFit& f) { AboutWindow::open(*f.editor, f.main.get(), true); }},
        {"MCP Server, off", [](TextFit& f) { f.main->showMcpInfo(); }},
        {"MCP Server, on",
         [](TextFit& f) {
             f.editor->mcpEndpoint = "http://127.0.0.1:47800/mcp";
             f.main->showMcpInfo();
         }},
    };
    for (const Language language : {Language::English, Language::Turkish}) {
        // The language must be set before rebuild(), because the new main component takes its
        // texts when it is built.
        const LanguageScope scope(language);
        rebuild(1600, 960);
        for (const Opened& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (language == Language::Turkish ? ", Turkish" : ""));
            row.open(*this);
            guitest::drainMessages();
            // lastWindow() looks only for dialog windows and message boxes, so the About window is
            // asked for through its own current() first.
            morvel::Component* window = AboutWindow::current() != nullptr ? AboutWindow::current() : lastWindow();
            ASSERT_NE(window, nullptr);
            auto found = misfits(*window, {0, 0, 1600, 960});
            // The audio chain's row texts, painted in boxes that end before their row's widgets.
            if (auto* dialog = dynamic_cast<morvel::DialogWindow*>(window))
                if (auto* chain = dynamic_cast<AudioChainWindow*>(dialog->getContentComponent()))
                    for (const AudioChainWindow::Content::Label& label : chain->content.labels)
                        if (std::string misfit = textMisfit(label.header ? "a heading" : "a row's text",
                                                            theme::font(label.header ? 12.5f : 12.0f, label.header),
                                                            label.text, label.width);
                            !misfit.empty())
                            found.push_back(misfit);
            EXPECT_TRUE(found.empty()) << joined(found);
            // Everything is closed before the next row, or lastWindow() could return this row's
            // window and measure it again.
            AboutWindow::close();
            closeAll();
        }
    }
}

// The texts a panel paints itself in the boxes it gives them: whole, beside its widgets, never
// under them; where a box cannot hold its text (the timeline's summary in a narrow panel), the
// box still keeps clear of the widgets.
std::vector<std::string> paintedMisfits(MainComponent& main, morvel::Component& panel) {
    // Stays empty for a panel that has no branch below, so the caller can pass in whichever panel
    // it is showing.
    std::vector<std::string> out;
    // Compares the box with the owner's direct children only, as both are in the owner's
    // coordinates. Hidden and empty children cover nothing and are skipped.
    const auto clearOf = [&](const char* what, morvel::Rectangle<int> box, const morvel::Component& owner) {
        for (int i = 0; i < owner.getNumChildComponents(); ++i) {
            const morvel::Component& child = *owner.getChildComponent(i);
            if (child.isVisible() && !child.getBounds().isEmpty() && child.getBounds().intersects(box))
                out.push_back(fmt::format("{} at {},{} {}x{} runs under a widget at {},{} {}x{}", what, box.x, box.y,
                                          box.width, box.height, child.getX(), child.getY(), child.getWidth(),
                                          child.getHeight()));
        }
    };
    const auto add = [&](std::string misfit) {
        if (!misfit.empty())
            out.push_back(std::move(misfit));
    };
    if (&panel == &main.timeline) {
        const TimelinePanel& t = main.timeline;
        clearOf("the sequence summary", t.summaryArea(), t);
        // A narrower timeline gets only the overlap check above; from 1000 pixels on, the summary
        // must also fit whole.
        if (t.getWidth() >= 1000) {
            const Sequence& s = t.editor.sequence;
            // The text is composed again here, so its format has to match what the panel paints.
            // trf translates it, so the Turkish pass measures Turkish words. The rate has three
            // significant digits: 29.97 reads as 30.
            add(textMisfit("the sequence summary", theme::font(11.0f),
                           trf("{}  {}x{}  {:.3g} fps  duration {}", s.name.toStdString(), s.width, s.height, s.fps,
                               timecode(s.duration(), s.fps).toStdString()),
                           float(t.summaryArea().width)));
        }
    }
    if (&panel == &main.ai) {
        const AiPanel& a = main.ai;
        clearOf("the header text", a.headerTextArea(), a);
        // The dots are measured along with the text, so the area needs room for the longer string,
        // not just for the header at rest.
        add(textMisfit("the header text", a.headerFont(), a.headerText() + "  ....", float(a.headerTextArea().width)));
    }
    if (&panel == &main.mixer)
        for (int strip = 0; strip < int(main.editor.sequence.audio.size()); ++strip)
            for (const double pan : {-100.0, 100.0}) {
                // Both ends of the pan range are tried, -100 and 100, against the same box for the
                // strip.
                const auto box = MixerPanel::panTextArea(strip);
                add(textMisfit("a pan", theme::font(9.5f), MixerPanel::panText(pan), box.width));
                // Strips are 86 wide and start every 90 pixels from 6, so strip 0 covers 6 to 92
                // and strip 2 covers 186 to 272. The pan box may not leave that span, even where
                // its text fits.
                const float stripLeft = 6.0f + 90.0f * float(strip);
                if (box.x < stripLeft || box.getRight() > stripLeft + 86.0f)
                    out.push_back(fmt::format("strip {}'s pan text runs past its strip", strip));
            }
    return out;
}

// Two languages at two sizes make four rebuilds, and the eleven panels are measured after each.
// All panels of one pass share a main component, so each is brought to the front before it is
// judged.
TEST_F(TextFit, ThePanelsAtTwoWindowSizesInBothLanguages) {
    struct Panel {
        const char* name;
        // Finds the panel in the main component of the current pass. The lambdas spell out the
        // reference as return type, since a deduced one would return the panel by value.
        std::function<morvel::Component&(MainComponent&)> of;
    };
    const std::vector<Panel> panels = {
        {"Project", [](MainComponent& m) -> morvel::Component& { return m.project; }},
        {"Effects", [](MainComponent& m) -> morvel::Component& { return m.effects; }},
        {"Markers", [](MainComponent& m) -> morvel::Component& { return m.markers; }},
        {"Captions", [](MainComponent& m) -> morvel::Component& { return m.captions; }},
        {"History", [](MainComponent& m) -> morvel::Component& { return m.history; }},
        {"Export Queue", [](MainComponent& m) -> morvel::Component& { return m.exportQueue; }},
        {"Meters", [](MainComponent& m) -> morvel::Component& { return m.meters; }},
        {"Assistant", [](MainComponent& m) -> morvel::Component& { return m.ai; }},
        {"Mixer", [](MainComponent& m) -> morvel::Component& { return m.mixer; }},
        {"Timeline", [](MainComponent& m) -> morvel::Component& { return m.timeline; }},
        {"Effect Controls", [](MainComponent& m) -> morvel::Component& { return m.effectControls; }},
    };
    for (const Language language : {Language::English, Language::Turkish})
        for (const auto& [w, h] : {std::pair{1600, 960}, std::pair{1000, 640}}) {
            const LanguageScope scope(language);
            rebuild(w, h);
            // Selected again after each rebuild, so that panels which depend on the selection are
            // measured with a clip.
            editor->select({1}, false);
            guitest::drainMessages();
            for (const Panel& panel : panels) {
                SCOPED_TRACE(
                    fmt::format("{} at {} x {}{}", panel.name, w, h, language == Language::Turkish ? ", Turkish" : ""));
                morvel::Component& c = panel.of(*main);
                // A panel behind another tab is shown first, and the messages are drained so that
                // pending layout is done before measuring.
                main->showPanel(&c);
                guitest::drainMessages();
                // The empty screen turns off the on-screen check, which is meant for whole
                // windows. In the two boxes named here the text may be cut, but their children
                // must still lie inside them.
                auto found = misfits(c, {}, {&main->timeline.sequenceBox, &main->ai.modelBox});
                if (&c == &main->project) {
                    // The mark on the open sequence is composed by the panel, so this shows that
                    // its texts really follow the language of the pass. Without it, untranslated
                    // text could fit and go unnoticed.
                    EXPECT_EQ(main->project.items().at(0).info.name.toStdString(),
                              language == Language::Turkish ? "Sequence 1  (açık)" : "Sequence 1  (open)");
                }
                const auto painted = paintedMisfits(*main, c);
                // Widget and painted misfits are joined, so that one failure lists everything
                // wrong with the panel.
                found.insert(found.end(), painted.begin(), painted.end());
                EXPECT_TRUE(found.empty()) << joined(found);
            }
        }
}

}  // namespace
}  // namespace ardel::test
