// The project panel, headless on the recording platform with a headless Editor: its rows
// (bins, collapsed bins, search, subclips, the open sequence), scroll limits (a list that
// shrinks under the scroll included), the stored view, the selection rules, the menus as
// built, drags out and into bins, file drops with their import report, deletion and the
// Interpret Footage field.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "app/panels/ProjectPanel.h"
#include "framework/core/JSON.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using morvel::PopupMenu;
using morvel::String;

struct DragHost : widgettest::Host, morvel::DragAndDropContainer {
    DragHost() : Host(600, 500) {}
};

MediaInfo record(const char* name, MediaKind kind, bool video) {
    MediaInfo m;
    m.name = name;
    m.path = fmt::format("/nowhere/{}", name);
    m.kind = kind;
    m.duration = kind == MediaKind::image ? 0.0 : 10.0;
    m.fps = video ? 25.0 : 0.0;
    m.width = video ? 320 : 0;
    m.height = video ? 240 : 0;
    m.hasVideo = video;
    m.hasAudio = kind != MediaKind::image;
    return m;
}

std::vector<std::string> names(const std::vector<ProjectPanel::Row>& rows) {
    std::vector<std::string> out;
    for (const ProjectPanel::Row& r : rows)
        out.push_back(fmt::format("{}{}{}", r.isBin ? "[" : "", r.info.name.toStdString(), r.isBin ? "]" : "") +
                      (r.depth > 0 ? " >" : ""));
    return out;
}

// The selectable texts of a menu, sub-menus as "Proxy/Create Proxies"; "-" for a disabled one.
std::vector<std::string> texts(const PopupMenu& menu, const std::string& prefix = {}) {
    std::vector<std::string> out;
    for (const PopupMenu::Item& item : menu.getItems()) {
        if (item.isSeparator)
            continue;
        const std::string text = prefix + item.text.toStdString();
        if (item.subMenu != nullptr && item.text != String("Label")) {
            for (const std::string& inner : texts(*item.subMenu, text + "/"))
                out.push_back(inner);
            continue;
        }
        out.push_back(item.isEnabled ? text : "-" + text);
    }
    return out;
}

const PopupMenu::Item* find(const PopupMenu& menu, const std::string& text) {
    for (const PopupMenu::Item& item : menu.getItems())
        if (item.text.toStdString() == text)
            return &item;
    return nullptr;
}

std::vector<std::string> ticked(const PopupMenu& labels) {
    std::vector<std::string> out;
    for (const PopupMenu::Item& item : labels.getItems())
        if (item.isTicked)
            out.push_back(item.text.toStdString());
    return out;
}

morvel::MouseEvent wheelEvent() {
    return morvel::MouseEvent({}, {}, nullptr, nullptr, 0.0, {}, 0.0, 0, false);
}

class Project : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ARDEL_PREFS_FILE", (prefs / "Preferences.json").c_str(), 1);
        movie = editor->mediaPool.addOffline(record("Interview.mov", MediaKind::video, true));
        tone = editor->mediaPool.addOffline(record("Tone.wav", MediaKind::audio, false));
        still = editor->mediaPool.addOffline(record("Still.png", MediaKind::image, true));
        host.addAndMakeVisible(panel);
        panel.setBounds(0, 0, 600, 500);
    }
    void TearDown() override {
        morvel::PopupMenu::dismissAllActiveMenus();
        guitest::drainMessages();
        ::unsetenv("ARDEL_PREFS_FILE");
    }
    // The centre of the first row that lists the item.
    morvel::Point<float> at(std::int32_t id) const {
        const morvel::Rectangle<int> r = panel.boundsOfItem(id);
        return {float(r.x + 100), float(r.y + r.height / 2)};
    }
    void click(std::int32_t id, morvel::MouseButton b = morvel::MouseButton::left, morvel::Modifiers m = {}) {
        const morvel::Point<float> p = at(id);
        host.press(p.x, p.y, b, m);
        host.release(p.x, p.y, b, m);
    }

    guitest::RecordingPlatform platform;
    test::TempDir prefs;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    std::int32_t movie = 0, tone = 0, still = 0;
    DragHost host;
    ProjectPanel panel{*editor};
};

TEST_F(Project, RowsFollowBinsCollapseAndSearch) {
    editor->bins = {"Audio", "Gone"};
    editor->moveToBin({tone}, "Audio");
    const std::int32_t sub = editor->makeSubclip(movie, 1.0, 3.0, "Answer");
    ASSERT_GT(sub, editor::kLastMediaId);
    // An item whose bin is not in the list is hidden until a search finds it.
    editor->binItems[still] = "Missing";
    const String open = editor->sequenceList().front().name;
    EXPECT_EQ(names(panel.items()),
              (std::vector<std::string>{"[Audio]", "Tone.wav >", "[Gone]", open.toStdString() + "  (open)",
                                        "Interview.mov", "Answer"}));
    const auto rows = panel.items();
    EXPECT_EQ(rows[3].info.codec, String("sequence"));
    EXPECT_EQ(rows[5].info.codec, String("subclip"));
    EXPECT_DOUBLE_EQ(rows[5].info.duration, 2.0);
    // A press left of x = 20 on a bin collapses it; its items go, its row stays.
    const morvel::Rectangle<int> bin = panel.itemBounds(0);
    host.press(10.0f, float(bin.y + 5));
    host.release(10.0f, float(bin.y + 5));
    EXPECT_EQ(panel.collapsed(), (std::set<String>{"Audio"}));
    EXPECT_EQ(names(panel.items()).front(), "[Audio]");
    EXPECT_EQ(panel.items().size(), 5u);
    // The search is flat, without bins, finds items in collapsed and missing bins, ASCII case only.
    struct Case {
        const char* search;
        std::vector<std::string> rows;
    };
    for (const Case& c : {Case{"TONE", {"Tone.wav"}},
                          {"still", {"Still.png"}},
                          {"an", {"Answer"}},
                          {"\xc4\xb0", {}},  // a Turkish dotted capital I matches no "i"
                          {"\x01\x7f", {}}}) {
        panel.search().setText(c.search);
        EXPECT_EQ(names(panel.items()), c.rows) << c.search;
    }
    panel.search().setText(String(std::string(10000, 'x')));
    EXPECT_TRUE(panel.items().empty());
}

// An empty list says why: an empty project offers the drop of files, a search that matches
// nothing says so instead (a drop would not show through the search).
TEST_F(Project, ASearchWithNoMatchIsNoDropHint) {
    const auto listPixels = [](ProjectPanel& p) {
        const morvel::Image image = test::panels::paintOf(p);
        const morvel::Rectangle<int> area = p.listArea();
        std::vector<std::uint32_t> pixels;
        for (int y = area.y; y < area.getBottom(); ++y)
            for (int x = area.x; x < area.getRight(); ++x)
                pixels.push_back(image.getPixelAt(x, y).getARGB());
        return pixels;
    };
    const auto inked = [](const std::vector<std::uint32_t>& pixels) {
        const std::uint32_t ground = pixels.front();
        return std::count_if(pixels.begin(), pixels.end(), [ground](std::uint32_t c) { return c != ground; });
    };
    // A project whose one row, its sequence, sits in a bin that is gone: nothing is listed.
    auto bare = test::editor::headlessEditor();
    bare->binItems[-bare->sequence.id] = "Gone";
    ProjectPanel empty{*bare};
    host.addAndMakeVisible(empty);
    empty.setBounds(0, 0, 600, 500);
    ASSERT_TRUE(empty.items().empty());
    const std::vector<std::uint32_t> dropHint = listPixels(empty);
    ASSERT_GT(inked(dropHint), 100);

    panel.search().setText("no such clip", true);
    ASSERT_TRUE(panel.items().empty());
    const std::vector<std::uint32_t> noMatch = listPixels(panel);
    EXPECT_GT(inked(noMatch), 100) << "the empty search says something";
    EXPECT_NE(noMatch, dropHint);
}

TEST_F(Project, KeptRowsStandUntilWhatTheyAreBuiltFromChanges) {
    const std::vector<ProjectPanel::Row>* kept = &panel.items();
    (void)test::panels::paintOf(panel);
    panel.mouseWheelMove(wheelEvent(), {0.0f, -1.0f, false});
    EXPECT_EQ(&panel.items(), kept);  // nothing changed: not built again
    editor->makeSubclip(movie, 1.0, 3.0, "Answer");
    // Each change, also one made behind the Editor's back, shows; the project's ones as a
    // panel built afresh shows them.
    const struct {
        const char* name;
        std::function<void()> change;
        bool panelsOwn;
    } changes[] = {
        {"pool record added", [&] { editor->mediaPool.addOffline(record("Late.mov", MediaKind::video, true)); }, false},
        {"pool record removed", [&] { editor->mediaPool.remove(still); }, false},
        {"subclip made", [&] { editor->makeSubclip(tone, 0.0, 1.0, "Tone part"); }, false},
        {"bin added directly", [&] { editor->bins.push_back("Direct"); }, false},
        {"item put in a bin", [&] { editor->binItems[tone] = "Direct"; }, false},
        {"subclip renamed", [&] { editor->projectItems.subclips.front().name = "Renamed"; }, false},
        {"sequence added", [&] { editor->newSequence(); }, false},
        {"bin collapsed",
         [&] {
             const float y = float(panel.itemBounds(0).y + 5);
             host.press(10.0f, y);
             host.release(10.0f, y);
         },
         true},
        {"search", [&] { panel.search().setText("a"); }, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = names(panel.items());
        c.change();
        const std::vector<std::string> now = names(panel.items());
        EXPECT_NE(now, before);
        if (!c.panelsOwn) {
            ProjectPanel fresh(*editor);
            EXPECT_EQ(now, names(fresh.items()));
        }
    }
}

TEST_F(Project, MultiCameraSourceSequencesAreTagged) {
    const std::int32_t multicam = editor->createMulticam({movie});
    ASSERT_NE(multicam, 0);
    int tagged = 0, open = 0;
    for (const ProjectPanel::Row& r : panel.items()) {
        if (r.info.id >= 0)
            continue;
        tagged += r.info.codec == String("multicam") ? 1 : 0;
        open += r.info.name.toStdString().ends_with("  (open)") ? 1 : 0;
        EXPECT_EQ(r.info.codec == String("multicam"), r.info.id == -multicam);
    }
    EXPECT_EQ(tagged, 1);
    EXPECT_EQ(open, 1);
}

TEST_F(Project, ScrollStopsAtTheEndsAndFollowsAShorterList) {
    for (int i = 0; i < 40; ++i)
        editor->mediaPool.addOffline(record(fmt::format("clip{:02}.mov", i).c_str(), MediaKind::video, true));
    const int rows = int(panel.items().size());
    const int area = panel.listArea().height;
    EXPECT_EQ(area, 500 - 56 - 30);
    EXPECT_EQ(panel.maxScroll(), rows * 26 - area);
    for (int i = 0; i < 30; ++i)
        panel.mouseWheelMove(wheelEvent(), {0.0f, -1.0f, false});
    EXPECT_EQ(panel.scroll(), panel.maxScroll());
    // A search that leaves two rows: the scroll is clamped when the rows are built again, so
    // the matches stay in the list area and are hit where they are drawn.
    panel.search().setText("clip0");
    EXPECT_EQ(panel.items().size(), 10u);
    (void)test::panels::paintOf(panel);
    EXPECT_EQ(panel.scroll(), 0);
    EXPECT_EQ(panel.itemBounds(0).y, 56);
    EXPECT_EQ(panel.indexAt({100, 60}), 0);
    panel.search().setText({});
    panel.mouseWheelMove(wheelEvent(), {0.0f, 1.0f, false});
    EXPECT_EQ(panel.scroll(), 0);
}

TEST_F(Project, ThumbnailGeometryAndTheStoredView) {
    panel.viewChooser().setSelectedId(4, morvel::notifyNow);
    EXPECT_EQ(panel.currentView(), ProjectPanel::largeThumbnails);
    const auto json = test::runPython("import json,sys; print(json.load(open(sys.argv[1]))['projectView'])",
                                      {(prefs / "Preferences.json").string()});
    EXPECT_EQ(json.output, "3\n");
    EXPECT_EQ(editor->projectView, 3);
    // 600 / 240: two columns, 186 high, from y = 34.
    EXPECT_EQ(panel.itemBounds(3), (morvel::Rectangle<int>{240, 34 + 186, 240, 186}));
    panel.setBounds(0, 0, 100, 500);
    EXPECT_EQ(panel.itemBounds(1).x, 0);  // narrower than a cell: one column
    ProjectPanel again(*editor);
    EXPECT_EQ(again.currentView(), ProjectPanel::largeThumbnails);
}

TEST_F(Project, CtrlClickTogglesAndAContextClickKeepsTheSet) {
    click(movie);
    click(tone, morvel::MouseButton::left, widgettest::ctrlKey());
    EXPECT_EQ(panel.primary(), tone);
    EXPECT_EQ(panel.selectedItems(), (std::set<std::int32_t>{movie, tone}));
    click(movie, morvel::MouseButton::left, widgettest::ctrlKey());
    EXPECT_EQ(panel.selectedItems(), (std::set<std::int32_t>{tone}));
    // The primary item joins the set when another is Ctrl-clicked.
    click(still, morvel::MouseButton::left, widgettest::ctrlKey());
    EXPECT_EQ(panel.selectedItems(), (std::set<std::int32_t>{movie, tone, still}));
    // A context click on a member keeps the set; the Label menu then names them all, unticked.
    click(tone, morvel::MouseButton::right);
    EXPECT_EQ(panel.selectedItems(), (std::set<std::int32_t>{movie, tone, still}));
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    morvel::PopupMenu::dismissAllActiveMenus();
    const PopupMenu menu = panel.mediaMenu(tone);
    const PopupMenu::Item* label = find(menu, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(ticked(*label->subMenu).empty());
    label->subMenu->getItems()[3].action();  // Caribbean
    EXPECT_EQ(editor->labelOf(movie), 3);
    EXPECT_EQ(editor->labelOf(still), 3);
    EXPECT_EQ(ticked(panel.labelMenu({still})), std::vector<std::string>{"Caribbean"});
    // A Super-click on an unselected item selects it alone; a plain press on nothing clears.
    const std::int32_t seq = -editor->sequenceList().front().id;
    click(seq, morvel::MouseButton::left, widgettest::superKey());
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    morvel::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(panel.selectedItems().empty());
    EXPECT_EQ(panel.primary(), seq);
    host.press(300.0f, 400.0f);
    host.release(300.0f, 400.0f);
    EXPECT_EQ(panel.primary(), 0);
    EXPECT_EQ(texts(panel.emptyAreaMenu()), (std::vector<std::string>{"New Bin", "Import..."}));
}

TEST_F(Project, MediaMenusFollowTheItem) {
    const std::int32_t gone = editor->mediaPool.addOffline(record("Offline.mov", MediaKind::video, true));
    const std::vector<std::string> offline = texts(panel.mediaMenu(gone));
    EXPECT_NE(std::find(offline.begin(), offline.end(), "Link Media..."), offline.end());
    EXPECT_EQ(std::find(offline.begin(), offline.end(), "Replace Footage..."), offline.end());
    EXPECT_EQ(std::find(offline.begin(), offline.end(), "Proxy/Create Proxies"), offline.end());
    EXPECT_NE(std::find(offline.begin(), offline.end(), "Show in File Manager"), offline.end());
    // "Make Subclip" needs marks and no picture.
    EXPECT_NE(std::find(offline.begin(), offline.end(), "-Make Subclip"), offline.end());
    editor->savedSourceMarks[gone] = {1.0, 4.0};
    const std::vector<std::string> marked = texts(panel.mediaMenu(gone));
    EXPECT_NE(std::find(marked.begin(), marked.end(), "Make Subclip"), marked.end());
    editor->savedSourceMarks[still] = {1.0, 4.0};
    const std::vector<std::string> picture = texts(panel.mediaMenu(still));
    EXPECT_NE(std::find(picture.begin(), picture.end(), "-Make Subclip"), picture.end());
    EXPECT_EQ(std::find(picture.begin(), picture.end(), "Interpret Footage..."), picture.end());
    EXPECT_NE(std::find(marked.begin(), marked.end(), "Interpret Footage..."), marked.end());
    // Choosing it makes the subclip the primary item.
    find(panel.mediaMenu(gone), "Make Subclip")->action();
    EXPECT_GT(panel.primary(), editor::kLastMediaId);
    EXPECT_EQ(editor->subclip(panel.primary())->media, gone);
}

TEST_F(Project, ClearDeletesOnlyThePrimaryItem) {
    click(movie);
    click(tone, morvel::MouseButton::left, widgettest::ctrlKey());
    find(panel.mediaMenu(tone), "Clear")->action();
    EXPECT_FALSE(editor->mediaPool.info(tone));
    EXPECT_TRUE(editor->mediaPool.info(movie));
    EXPECT_EQ(panel.primary(), 0);
    // A selected bin goes first, its items back to the root.
    editor->bins = {"B"};
    editor->moveToBin({movie}, "B");
    host.press(100.0f, float(panel.itemBounds(0).y + 5));
    host.release(100.0f, float(panel.itemBounds(0).y + 5));
    EXPECT_EQ(panel.binSelected(), String("B"));
    panel.deleteSelected();
    EXPECT_TRUE(editor->bins.empty());
    EXPECT_TRUE(editor->mediaPool.info(movie));
}

TEST_F(Project, DragDescriptions) {
    struct Case {
        std::int32_t id;
        const char* json;
    };
    for (const Case c : {Case{5, R"({"type":"media","id":5})"},
                         {1000003, R"({"type":"media","id":1000003})"},
                         {-2, R"({"type":"sequence","id":2})"}}) {
        EXPECT_EQ(morvel::JSON::toString(ProjectPanel::dragDescription(c.id)).toStdString(), c.json);
    }
}

TEST_F(Project, DragsMoveIntoBinsAndForeignDragsAreRefused) {
    editor->bins = {"B"};
    editor->moveToBin({tone}, "B");
    // Rows: [B], Tone >, sequence, movie, still.
    const morvel::Point<float> from = at(movie);
    host.press(from.x, from.y);
    host.move(from.x, from.y + 4.0f);  // under 5 px: no drag yet
    EXPECT_FALSE(host.isDragAndDropActive());
    const morvel::Rectangle<int> toneRow = panel.boundsOfItem(tone);
    for (float y = from.y; y >= float(toneRow.y + 10); y -= 4.0f)
        host.move(from.x, y);
    EXPECT_TRUE(host.isDragAndDropActive());
    EXPECT_EQ(morvel::JSON::toString(host.getCurrentDragDescription()).toStdString(),
              fmt::format(R"({{"type":"media","id":{}}})", movie));
    host.release(from.x, float(toneRow.y + 10));
    guitest::drainMessages();
    EXPECT_EQ(editor->binOf(movie), String("B"));  // dropped on an item inside the bin
    // Dropped on a root item: back to the root; a sequence by its negative id.
    morvel::DragAndDropTarget::SourceDetails d{
        ProjectPanel::dragDescription(movie), &panel, panel.boundsOfItem(still).getCentre(), {}};
    panel.itemDropped(d);
    EXPECT_EQ(editor->binOf(movie), String());
    const std::int32_t seq = editor->sequenceList().front().id;
    d = {ProjectPanel::dragDescription(-seq), &panel, panel.itemBounds(0).getCentre(), {}};
    EXPECT_TRUE(panel.isInterestedInDragSource(d));
    panel.itemDropped(d);
    EXPECT_EQ(editor->binOf(-seq), String("B"));
    // From another component, or of another type: refused.
    morvel::Component other;
    EXPECT_FALSE(panel.isInterestedInDragSource({ProjectPanel::dragDescription(movie), &other, {}, {}}));
    EXPECT_FALSE(panel.isInterestedInDragSource(
        {morvel::Var::object({{"type", "effect"}, {"name", "Gaussian Blur"}}), &panel, {}, {}}));
}

TEST_F(Project, DroppedFilesImportAndReportFailures) {
    test::TempDir dir;
    test::writeFile(dir / "broken.mov", "not a movie");
    test::writeFile(dir / "notes.txt", "text");
    const std::size_t before = editor->mediaPool.all().size();
    panel.fileDragEnter({}, 10, 10);
    panel.filesDropped({String((dir / "broken.mov").string()), String((dir / "notes.txt").string()),
                        String((dir / "missing.png").string())},
                       10, 10);
    EXPECT_EQ(editor->importFailures().size(), 3u);
    EXPECT_EQ(editor->mediaPool.all().size(), before);
    // One report, in a dialog of its own.
    morvel::DialogWindow* report = nullptr;
    int reports = 0;
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent())) {
            report = w;
            ++reports;
        }
    ASSERT_EQ(reports, 1);
    EXPECT_EQ(report->getName(), String("Import"));
    report->exitModalState(0);
    guitest::drainMessages();
}

// "Show in File Manager" goes to the file manager helper off the message thread: a stand-in
// gdbus that answers only once the test opens its gate (after the menu action has returned),
// failing in the second round so that xdg-open is asked for the folder.
TEST_F(Project, ShowInFileManagerReturnsAtOnce) {
    test::TempDir dir;
    test::ScopedEnvironment env;
    env.set("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
    const std::filesystem::path gate = dir / "gate";
    const auto standIn = [&](const char* name, int exitCode) {
        const std::filesystem::path log = dir / (std::string(name) + ".args");
        test::putFile(dir / "bin" / name,
                      fmt::format("#!/bin/sh\nwhile [ ! -e '{0}' ]; do sleep 0.01; done\n"
                                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{1}.part'\nmv '{1}.part' '{1}'\n"
                                  "exit {2}\n",
                                  gate.string(), log.string(), exitCode));
        std::filesystem::permissions(dir / "bin" / name, std::filesystem::perms(0755));
        return log;
    };
    const std::filesystem::path folder = dir / "-odd 'name' \"here\"";
    std::filesystem::create_directories(folder);
    test::writeFile(folder / "clip one.mov", "x");
    MediaInfo m = record("clip one.mov", MediaKind::video, true);
    m.path = (folder / "clip one.mov").string();
    const std::int32_t id = editor->mediaPool.addOffline(m);
    for (const int gdbusExit : {0, 1}) {
        std::filesystem::remove(gate);
        const std::filesystem::path gdbus = standIn("gdbus", gdbusExit);
        const std::filesystem::path xdgOpen = standIn("xdg-open", 0);
        std::filesystem::remove(gdbus);
        std::filesystem::remove(xdgOpen);
        find(panel.mediaMenu(id), "Show in File Manager")->action();
        // Returned with the helper still waiting: it has written nothing yet.
        EXPECT_FALSE(std::filesystem::exists(gdbus));
        test::writeFile(gate, "");
        ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(gdbus); }));
        EXPECT_NE(test::readFile(gdbus).find("file://"), std::string::npos) << test::readFile(gdbus);
        if (gdbusExit != 0) {
            ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(xdgOpen); }));
            EXPECT_EQ(test::readFile(xdgOpen), folder.string() + "\n");
        }
    }
}

TEST(InterpretFootage, TheFieldsText) {
    struct Case {
        const char* text;
        std::optional<double> rate;
    };
    for (const Case c : {Case{"29,97", 29.97},
                         {"", 0.0},
                         {"0", 0.0},
                         {"1000", 1000.0},
                         {"1001", std::nullopt},
                         {"nan", std::nullopt},
                         {"inf", std::nullopt},
                         {"-1", std::nullopt},
                         {"24fps", std::nullopt},
                         {"25.5", 25.5}}) {
        EXPECT_EQ(readInterpretedRate(c.text), c.rate) << c.text;
    }
}

TEST_F(Project, InterpretFootageIsOneStepAndBadTextChangesNothing) {
    const std::size_t steps = editor->undoStack.size();
    panel.applyInterpretedRate(movie, "1001");
    panel.applyInterpretedRate(movie, "nan");
    EXPECT_EQ(editor->interpretedFps(movie), 0.0);
    panel.applyInterpretedRate(movie, "29,97");
    EXPECT_DOUBLE_EQ(editor->interpretedFps(movie), 29.97);
    panel.applyInterpretedRate(movie, "");
    EXPECT_EQ(editor->interpretedFps(movie), 0.0);
    EXPECT_LE(editor->undoStack.size(), steps + 2);
}

}  // namespace
}  // namespace ardel
