// The import error report: card rows and heights, the window's height by the cards, sizes and
// word wrap as tables; hostile failures paint without fault; "Show in Folder" hands the file
// manager (fake gdbus and xdg-open first on PATH) one URI or one folder for awkward paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/dialogs/ImportErrorView.h"
#include "app/ui/Theme.h"
#include "tests/app/dialogs/DialogTestSupport.h"

namespace ardel {
namespace {

using Strings = std::vector<std::string>;

// The size is always 2048, so a card that shows it reads "2 KB". The fields not set here keep
// their defaults; the "unknown" type expected further down rests on detectedType being left empty.
ImportFailure failure(ImportFailure::Kind kind, const std::string& path, const std::string& problem,
                      const std::string& whatToDo = {}) {
    ImportFailure f;
    f.kind = kind;
    f.path = morvel::String(path);
    f.size = 2048;
    f.problem = morvel::String(problem);
    f.whatToDo = morvel::String(whatToDo);
    return f;
}

// Plain strings let a whole list be compared in one EXPECT_EQ, which then prints both lists when
// they differ.
Strings texts(const std::vector<morvel::String>& lines) {
    Strings out;
    for (const auto& l : lines)
        out.push_back(l.toStdString());
    return out;
}

// Units step by 1024. 1536 bytes are 1.5 KB and round to "2 KB"; 5000000 / 1048576 is 4.77, shown
// as 4.8. One byte under a gigabyte still counts as megabytes and rounds up to "1024.0 MB". The
// largest 64-bit size, just under 2^64, divided by 2^30 gives 17179869184.00 and proves that
// nothing overflows.
TEST(ImportErrorView, SizesReadAsBytesKilobytesMegabytesAndGigabytes) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 B"},
                 {512, "512 B"},
                 {1023, "1023 B"},
                 {1024, "1 KB"},
                 {1536, "2 KB"},
                 {5000000, "4.8 MB"},
                 {1073741823, "1024.0 MB"},
                 {3221225472, "3.00 GB"},
                 {~0ull, "17179869184.00 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportErrorView::sizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

// Runs of spaces shrink to one and spaces alone leave an empty line. A line feed inside the text
// keeps its empty line, while one at the end adds none. Empty text still gives one line, so
// callers may read the first line unasked. A word wider than the limit stays whole and sticks out.
TEST(ImportErrorView, WrapSplitsAtSpacesAndLineFeedsOnly) {
    guitest::RecordingPlatform platform;
    const morvel::Font font = theme::font(12.0f);
    const struct {
        const char* text;
        Strings lines;
    } cases[] = {
        {"", {""}},
        {"a  b", {"a b"}},
        {"x\n\ny", {"x", "", "y"}},
        {"  ", {""}},
        {"end\n", {"end"}},
        {"averyveryveryveryveryverylongwordthatneverfits", {"averyveryveryveryveryverylongwordthatneverfits"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(ImportErrorView::wrap(c.text, font, 60.0f)), c.lines) << c.text;
    // The exact breaks depend on the font's metrics, so only the rule is checked: the text is
    // split, and each line fits into the 60 pixels.
    const auto lines = ImportErrorView::wrap("one two three four five six seven", font, 60.0f);
    EXPECT_GT(lines.size(), 2u);
    for (const auto& line : lines)
        EXPECT_LE(font.getStringWidth(line.toStringView()), 60.0f) << line.toStdString();
}

TEST(ImportErrorView, CardsAndTheWindowTakeTheirHeightsFromTheRows) {
    guitest::RecordingPlatform platform;
    // Problem (two lines), Folder, Size, What to do: 56 + 43 + 24 + 24 + 24.
    const auto fourRows = failure(ImportFailure::undecodable, "/media/clip.mov", "first\nsecond", "Convert it.");
    // A single card of 171 gives a window of 361, which is 190 more than the card.
    ImportErrorView one({fourRows});
    ASSERT_EQ(one.cards->cards.size(), 1u);
    EXPECT_EQ(one.cards->cards[0].height, 171);
    EXPECT_EQ(one.cards->cards[0].title, "clip.mov");
    EXPECT_EQ(one.getHeight(), 361);
    EXPECT_EQ(one.getWidth(), 680);

    // Three cards with gaps of 10 take 533, and 190 more would make 723, but the window stops at
    // 640. The third card starts at 2 * (171 + 10) = 362, so card positions are not squeezed by
    // that limit.
    ImportErrorView three({fourRows, fourRows, fourRows});
    EXPECT_EQ(three.getHeight(), 640);
    EXPECT_EQ(three.cards->cards[2].top, 362);

    // Missing: no Size row; unsupported without a type: "unknown".
    ImportErrorView missing({failure(ImportFailure::missing, "/gone/a.mov", "Gone")});
    // Two rows of one line each: 56 + 24 + 24 = 104. With 190 added the window would be 294, so
    // 320 is its lower limit.
    EXPECT_EQ(missing.cards->cards[0].height, 104);
    EXPECT_EQ(missing.getHeight(), 320);
    // Label and first line are joined so that one comparison covers the rows, their order and
    // their texts.
    ImportErrorView unknown({failure(ImportFailure::unsupported, "/m/a.xyz", "Not media")});
    Strings labels;
    for (const auto& row : unknown.cards->cards[0].rows)
        labels.push_back(row.label.toStdString() + "=" + row.lines[0].toStdString());
    EXPECT_EQ(labels, (Strings{"Problem=Not media", "Folder=/m", "Size=2 KB", "Detected type=unknown"}));
}

TEST(ImportErrorView, TheImportableTypesAreThoseThePoolTakes) {
    // "webm" is passed in but not expected back: extensions the pool does not take are dropped,
    // and the rest keep their order and turn to capitals.
    EXPECT_EQ(ImportErrorView::supportedLine("Video", {"mp4", "mov", "m4v", "avi", "mkv", "mts", "webm"}).toStdString(),
              "Video: MP4, MOV, M4V, AVI, MKV, MTS");
}

TEST(ImportErrorView, HostileFailuresPaintWithoutFault) {
    guitest::RecordingPlatform platform;
    // The path holds bytes that are never valid in UTF-8, a terminal colour sequence and a line
    // feed; the problem holds a broken two-byte character and a control sequence.
    auto hostile =
        failure(ImportFailure::undecodable, "/m/\xff\xfe\x1b[31mred\nname.mov", "bad \xc3\x28 text\x1b]0;x\x07");
    // 10000 letters without a space are one word that wrapping cannot split, followed by an escape
    // sequence and a line of spaces only.
    hostile.decoderMessage = morvel::String(std::string(10000, 'e') + "\n\x1b[2J" + std::string(200, ' '));
    hostile.detectedType = morvel::String("\xed\xa0\x80");  // a UTF-16 surrogate in UTF-8
    ImportErrorView view({hostile, hostile});
    // The real check is that both paints return; the size checks only show that pictures were
    // made. The list is painted by itself as well, at its full height, since the window may show
    // just a part of it.
    const morvel::Image picture = view.createComponentSnapshot(view.getLocalBounds());
    EXPECT_EQ(picture.getWidth(), 680);
    const morvel::Image list = view.cards->createComponentSnapshot(view.cards->getLocalBounds());
    EXPECT_GT(list.getHeight(), 100);
}

TEST(ImportErrorView, CopyDetailsSaysCopiedAndAClosedViewIsNotTouchedLater) {
    guitest::RecordingPlatform platform;
    auto view = std::make_unique<ImportErrorView>(
        std::vector<ImportFailure>{failure(ImportFailure::undecodable, "/m/a.mov", "Broken")});
    view->copyButton.onClick();
    EXPECT_EQ(view->status, "Copied");
    view.reset();  // closed before the status clears: the pending call finds no view
    // A second view is kept open to see the status clear. Waiting for it also gives the closed
    // view's earlier call time to come due.
    auto kept = std::make_unique<ImportErrorView>(
        std::vector<ImportFailure>{failure(ImportFailure::undecodable, "/m/a.mov", "Broken")});
    kept->copyButton.onClick();
    ASSERT_TRUE(test::waitUntil([&] {
        guitest::drainMessages();
        return kept->status.isEmpty();
    }));
}

// Puts fake gdbus and xdg-open programs in front of the real ones and reads back what they were
// given. PATH belongs to the whole process, so it has to be restored after each test.
class ShowInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto bin = scratch.path() / "bin";
        std::filesystem::create_directories(bin);
        // gdbus is refused, so that xdg-open is asked too; each writes its arguments, one a line.
        for (const auto& [name, code] : {std::pair{"gdbus", 1}, std::pair{"xdg-open", 0}}) {
            const auto script = bin / name;
            // The arguments go to a .tmp file that is then renamed, so once the .args file exists
            // it is complete and a waiting reader never sees half of it.
            test::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                        (scratch.path() / (std::string(name) + ".args")).string() + ".tmp\"\nmv \"" +
                                        (scratch.path() / (std::string(name) + ".args")).string() + ".tmp\" \"" +
                                        (scratch.path() / (std::string(name) + ".args")).string() + "\"\nexit " +
                                        std::to_string(code) + "\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        // Kept as a copy, since setenv may invalidate the pointer that getenv returned. The old
        // folders stay behind the new one, so the scripts still find mv.
        oldPath = std::getenv("PATH");
        ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath.c_str(), 1); }

    // What the fake program was given, once it has run.
    Strings argumentsOf(const std::string& program) {
        // The program runs as a process of its own, so its record may appear only after the click
        // has returned.
        const auto file = scratch.path() / (program + ".args");
        EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(file); })) << program;
        Strings lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Removed so that the next call waits for a new run and does not read this one again.
        std::filesystem::remove(file);
        return lines;
    }

    test::TempDir scratch;
    std::string oldPath;
};

// The folder's name has spaces and both kinds of quotes, and one file starts with a dash, so a
// path pasted into a shell line or taken for an option would show up in the recorded arguments.
TEST_F(ShowInFolder, RevealsTheFirstFileThatExistsOrTheFolderOfAMissingOne) {
    guitest::RecordingPlatform platform;
    const auto folder = scratch.path() / "it's \"a\" folder";
    std::filesystem::create_directories(folder);
    for (const std::string name : {"-dash one.mov", "b.mov"}) {
        const auto path = folder / name;
        test::writeFile(path, "");
        // The missing file comes first, so the reveal has to pass over it to the second, which
        // exists.
        ImportErrorView view({failure(ImportFailure::missing, (folder / "gone.mov").string(), "Gone"),
                              failure(ImportFailure::empty, path.string(), "Empty")});
        view.showButton.onClick();
        const Strings gdbus = argumentsOf("gdbus");
        // Guards the index below: the URI list is the last argument but one. The Python unpacking
        // to [u] fails unless the list holds exactly one entry.
        ASSERT_GE(gdbus.size(), 2u);
        // The one URI, percent-decoded by Python, is the file.
        const auto decoded = test::runPython(
            "import sys, urllib.parse, ast; [u] = ast.literal_eval(sys.argv[1]); assert u.startswith('file://');"
            " print(urllib.parse.unquote(u[7:]))",
            {gdbus[gdbus.size() - 2]});
        EXPECT_EQ(decoded.output, path.string() + "\n");
        EXPECT_EQ(argumentsOf("xdg-open"), Strings{folder.string()});
    }
    ImportErrorView allMissing({failure(ImportFailure::missing, (folder / "a.mov").string(), "Gone"),
                                failure(ImportFailure::missing, "/elsewhere/c.mov", "Gone")});
    // With no file left, the folder of the first missing one is used, and /elsewhere plays no
    // part. xdg-open gets that folder's parent, just as it got the parent of the existing file
    // above.
    allMissing.showButton.onClick();
    // Read only to wait for the run and clear its record; the arguments are not checked.
    argumentsOf("gdbus");
    EXPECT_EQ(argumentsOf("xdg-open"), Strings{scratch.path().string()});
}

}  // namespace
}  // namespace ardel
