/*
 * Shows one card per failed import inside a scrolling viewport, with a heading above, the
 * importable types below and a row of buttons at the bottom. The constructor takes its own copy of
 * the failures and the cards read that same list by reference. Laying out wraps the card texts,
 * which decides how tall the cards are, so the window is sized twice: once to learn that height
 * and once to fit it. Building the cards and painting them repeat the same offsets and fonts, and
 * the two must be changed together.
 */
#include "app/dialogs/ImportErrorView.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/media/MediaPool.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "app/ui/UserFiles.h"
#include "framework/core/Unicode.h"
#include "framework/graphics/paths/Path.h"
#include "framework/gui/Application.h"
#include "framework/system/File.h"
#include "framework/system/Timer.h"

namespace ardel {

namespace {

constexpr int kViewWidth = 680;
// The step from one wrapped line to the next. Cards::build multiplies it into the card height and
// Cards::paint advances by it, so both must use this one value.
constexpr int kLineHeight = 19;

morvel::String fileNameOf(const morvel::String& path) {
    return morvel::File(path).getFileName();
}
morvel::String folderOf(const morvel::String& path) {
    return morvel::File(path).getParentDirectory().getFullPathName();
}

// A negative width becomes zero, because callers subtract fixed margins from widths that may be
// smaller than those margins.
void text(morvel::Graphics& g, const morvel::String& s, float x, float y, float w, float h, bool ellipsis = true) {
    g.drawText(s.toStringView(), {x, y, std::max(w, 0.0f), h}, morvel::Justification::centredLeft, ellipsis);
}

}  // namespace

void showImportErrors(morvel::Component* parent, const std::vector<ImportFailure>& failures) {
    if (failures.empty())
        return;
    launch(std::make_unique<ImportErrorView>(failures), tr("Import"), parent);
}

// The cards keep a reference to the failures member, not to the parameter, which has been moved
// from by then. This relies on failures being declared before cards in the class.
ImportErrorView::ImportErrorView(std::vector<ImportFailure> list)
    : failures(std::move(list)),
      cards(std::make_unique<Cards>(failures)),
      copyButton(tr("Copy Details")),
      showButton(tr("Show in Folder")),
      okButton(tr("OK")) {
    viewport.setScrollBarsShown(true, false);
    viewport.setViewedComponent(cards.get(), false);
    okButton.primary = true;
    setOpaque(true);
    addAndMakeVisible(viewport);
    addAndMakeVisible(copyButton);
    addAndMakeVisible(showButton);
    addAndMakeVisible(okButton);
    copyButton.onClick = [this] { copyDetails(); };
    showButton.onClick = [this] { showInFolder(); };
    okButton.onClick = [this] { closeDialog(this, 1); };
    setSize(kViewWidth, 420);  // lays out, building the cards for 680 - 52 pixels
    const int h = cards->getHeight();
    // The width stays the same, so this second layout does not wrap again. Cards 200 high give a
    // window of 390, of which the viewport gets 390 - 174 = 216, enough to show them whole. Short
    // reports still get 320, and from 450 on the window stays at 640 and taller cards scroll.
    setSize(kViewWidth, h < 130 ? 320 : h < 450 ? h + 190 : 640);
}

ImportErrorView::~ImportErrorView() {
    // Members are destroyed in reverse order, so the cards go before the viewport. Detaching them
    // first keeps the viewport from holding a pointer to a component that no longer exists.
    viewport.setViewedComponent(nullptr, false);
}

// Units step by 1024 and the unit is chosen before rounding, so 1048575 bytes reads "1024 KB" and
// one byte more reads "1.0 MB".
morvel::String ImportErrorView::sizeText(std::uint64_t bytes) {
    const double b = double(bytes);
    if (bytes >= 1073741824ull)
        return morvel::String(fmt::format("{:.2f} GB", b / 1073741824.0));
    if (bytes >= 1048576ull)
        return morvel::String(fmt::format("{:.1f} MB", b / 1048576.0));
    if (bytes < 1024)
        return morvel::String(fmt::format("{} B", bytes));
    return morvel::String(fmt::format("{:.0f} KB", b / 1024.0));
}

// Fills each line greedily with whole words. A word wider than the column is not broken but gets a
// line to itself, and runs of spaces shrink to one.
std::vector<morvel::String> ImportErrorView::wrap(const morvel::String& value, const morvel::Font& font, float width) {
    std::vector<morvel::String> lines;
    std::string line, word;
    float lineWidth = 0.0f;  // measured a word at a time, not each longer line again
    bool finishedAny = false;
    const auto finish = [&] {
        lines.emplace_back(line);
        line.clear();
        lineWidth = 0.0f;
        finishedAny = true;
    };
    // Moves the pending word onto the current line, or onto a new one when it does not fit. With
    // no word pending, as after a second space in a row, it does nothing.
    const auto place = [&] {
        if (word.empty())
            return;
        const std::string spaced = " " + word;
        const float spacedWidth = font.getStringWidth(spaced);
        if (line.empty()) {
            line = word;
            lineWidth = font.getStringWidth(word);
        } else if (lineWidth + spacedWidth > width) {
            // With a width of 100, a line of 60 and a spaced word of 45, the sum of 105 starts a
            // new line. The word is then measured again without its leading space.
            finish();
            line = word;
            lineWidth = font.getStringWidth(word);
        } else {
            line += spaced;
            lineWidth += spacedWidth;
        }
        word.clear();
    };
    // Going byte by byte is fine for UTF-8, since the bytes of a space or a line feed never occur
    // inside a longer character.
    for (const char c : value.toStdString()) {
        if (c == ' ' || c == '\n') {
            place();
            // A line feed ends the line even when it is empty, so "a\n\nb" gives "a", an empty
            // line and "b".
            if (c == '\n')
                finish();
        } else
            word += c;
    }
    place();
    if (!line.empty())
        finish();
    // Keeps the promise of at least one line for a value that is empty or only spaces.
    if (!finishedAny)
        lines.emplace_back();
    return lines;
}

void ImportErrorView::Cards::build(int width) {
    if (width == builtWidth_)
        return;  // the same wrap as before
    builtWidth_ = width;
    cards.clear();
    // The values start at 16 + 118 = 134 and leave 16 free at the right, the same box Cards::paint
    // draws them in. A width of 628 leaves 478 for the text.
    const float column = float(width - 32 - 118);
    // These two fonts must match the ones Cards::paint sets for the values, or lines measured here
    // would not fit when drawn.
    const morvel::Font plain = theme::font(12.0f);
    const morvel::Font mono = theme::monoFont(11.0f);
    int y = 0;
    for (const ImportFailure& f : failures_) {
        Card card;
        card.title = fileNameOf(f.path);
        card.top = y;
        // Adds a row only when there is something to say, so codecs or messages that are empty
        // leave no gap in the card.
        const auto row = [&](const char* label, const morvel::String& value, std::uint32_t colour,
                             bool isMono = false) {
            if (value.isEmpty())
                return;
            card.rows.push_back(
                {tr(label), wrap(value, isMono ? mono : plain, column), morvel::Colour(colour), isMono});
        };
        row("Problem", f.problem, 0xffffb4a8);
        row("Folder", folderOf(f.path), 0xffc8c8c8);
        if (f.kind != ImportFailure::missing)
            row("Size", sizeText(f.size), 0xffc8c8c8);
        // Only an unsupported file with no detected type says "unknown"; for the other kinds an
        // empty type drops the row.
        row("Detected type",
            f.detectedType.isEmpty() && f.kind == ImportFailure::unsupported ? morvel::String(tr("unknown"))
                                                                             : f.detectedType,
            0xffc8c8c8);
        row("Video codec", f.videoCodec, 0xffc8c8c8);
        row("Audio codec", f.audioCodec, 0xffc8c8c8);
        row("Decoder message", f.decoderMessage, 0xff8a8a8a, true);
        row("What to do", f.whatToDo, 0xffb8e6c4);
        // 44 above the first row, where Cards::paint starts, and 12 below the last. A card with a
        // single one-line row is 56 + 19 + 5 = 80 high.
        card.height = 56;
        for (const Row& r : card.rows)
            card.height += kLineHeight * int(r.lines.size()) + 5;
        y += card.height + 10;
        cards.push_back(std::move(card));
    }
    // The last card has no gap after it, so its 10 is taken off again: one card of 80 leaves y at
    // 90 and the height at 80. Without cards the height is 1.
    setSize(width, y < 12 ? 1 : y - 10);
}

void ImportErrorView::Cards::paint(morvel::Graphics& g) {
    const float w = float(getWidth());
    for (const Card& card : cards) {
        const float top = float(card.top);
        g.setColour(morvel::Colour(0xff26282d));
        g.fillRoundedRectangle({0.0f, top, w, float(card.height)}, 7.0f);
        g.setColour(morvel::Colour(0xff3a3c42));
        // Inset by half a pixel so that the one-pixel outline falls on whole pixels inside the
        // card.
        g.drawRoundedRectangle({0.5f, top + 0.5f, std::max(w - 1.0f, 0.0f), std::max(float(card.height) - 1.0f, 0.0f)},
                               7.0f, 1.0f);
        g.setColour(morvel::Colour(0xfff0f0f0));
        g.setFont(theme::font(13.5f, true));
        text(g, card.title, 16.0f, top + 12.0f, w - 32.0f, 22.0f);
        float y = top + 44.0f;
        for (const Row& row : card.rows) {
            g.setColour(morvel::Colour(0xff8a8a8a));
            g.setFont(theme::font(11.5f));
            text(g, row.label, 16.0f, y, 110.0f, float(kLineHeight));
            g.setColour(row.colour);
            g.setFont(row.mono ? theme::monoFont(11.0f) : theme::font(12.0f));
            for (const morvel::String& line : row.lines) {
                text(g, line, 134.0f, y, w - 150.0f, float(kLineHeight));
                y += float(kLineHeight);
            }
            y += 5.0f;
        }
    }
}

morvel::String ImportErrorView::supportedLine(const char* label, const std::vector<const char*>& extensions) {
    const morvel::StringArray importable = MediaPool::supportedExtensions();
    std::string list;
    for (const char* ext : extensions)
        if (importable.contains(ext)) {
            if (!list.empty())
                list += ", ";
            // Raises ASCII letters only and passes digits through, so "mp4" becomes "MP4".
            for (const char* c = ext; *c != 0; ++c)
                list += char(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        }
    return morvel::String(tr(label)) + ": " + morvel::String(list);
}

void ImportErrorView::copyDetails() {
    // Names and decoder messages may hold any bytes; the clipboard offers UTF-8.
    morvel::setClipboardText(morvel::unicode::toValidUTF8(failuresText(failures).toStringView()));
    status = tr("Copied");
    repaint();
    // The window may be closed before the delay is over; the safe pointer is then null and the
    // callback does nothing.
    const SafePointer<ImportErrorView> self(this);
    morvel::Timer::callAfterDelay(1500, [self] {
        if (self != nullptr) {
            self->status = {};
            self->repaint();
        }
    });
}

void ImportErrorView::showInFolder() {
    // Prefers the first file that is still there to be revealed. When all are missing it opens the
    // folder of the first, which needs a list that is not empty; showImportErrors opens no window
    // for an empty one.
    const auto file = std::find_if(failures.begin(), failures.end(),
                                   [](const ImportFailure& f) { return f.kind != ImportFailure::missing; });
    if (file != failures.end())
        revealInFileManager(morvel::File(file->path));
    else
        revealInFileManager(morvel::File(folderOf(failures.front().path)));
}

void ImportErrorView::resized() {
    const int w = getWidth();
    const int h = getHeight();
    viewport.setBounds(20, 70, w - 40, h - 174);
    // Must follow the viewport's bounds, whose width it reads. The 12 pixels leave room for the
    // vertical scroll bar.
    cards->build(std::max(viewport.getWidth() - 12, 0));
    const int stripHeight = std::min(h, 52);
    int right = w - 20;
    const int left = 20;
    const int y = h - stripHeight + 12;
    const int bh = std::max(stripHeight - 24, 0);
    // Places buttons from the right edge inwards, each taking what room is left. At a width of
    // 680, OK spans 560 to 660, the folder button 412 to 552 and the copy button 274 to 404. In a
    // narrow window the last one placed shrinks first.
    const auto place = [&](morvel::Component& button, int width) {
        const int room = std::max(right - left, 0);
        const int taken = std::min(width, room);
        button.setBounds(right - taken, y, taken, bh);
        right -= taken;
    };
    const auto gap = [&] { right -= std::min(8, std::max(right - left, 0)); };
    place(okButton, 100);
    gap();
    place(showButton, 140);
    gap();
    place(copyButton, 130);
}

void ImportErrorView::paint(morvel::Graphics& g) {
    const float w = float(getWidth());
    const float h = float(getHeight());
    g.fillAll(kDialogBackground);
    morvel::Path sign;
    sign.addTriangle({37.0f, 20.0f}, {53.0f, 49.0f}, {21.0f, 49.0f});
    g.setColour(morvel::Colour(0xffe8b43a));
    g.fillPath(sign);
    g.setColour(morvel::Colour(0xff1c1c1c));
    g.fillRect(morvel::Rectangle<float>(35.5f, 31.0f, 3.0f, 10.0f));
    g.fillEllipse(morvel::Rectangle<float>(35.2f, 43.0f, 3.6f, 3.6f));

    g.setColour(morvel::Colour(0xfff0f0f0));
    g.setFont(theme::font(15.0f, true));
    text(g,
         failures.size() == 1 ? morvel::String(tr("This file could not be imported"))
                              : trf("{} files could not be imported", failures.size()),
         66.0f, 14.0f, w - 100.0f, 22.0f);
    g.setColour(morvel::Colour(0xff8a8a8a));
    g.setFont(theme::font(11.5f));
    text(g, tr("Nothing in the project was changed. The details below say what each file is and what you can do."),
         66.0f, 36.0f, w - 100.0f, 18.0f);

    // The three lines from here end at h - 48, between the viewport's bottom at h - 104 and the
    // buttons' top at h - 40.
    const float b = h - 96.0f;
    g.setColour(morvel::Colour(0xff7fb6ff));
    g.setFont(theme::font(11.0f, true));
    text(g, tr("Ardel can import"), 20.0f, b, 300.0f, 16.0f, false);
    g.setColour(morvel::Colour(0xff8a8a8a));
    g.setFont(theme::font(11.0f));
    const morvel::String video = supportedLine("Video", {"mp4", "mov", "m4v", "avi", "mkv", "mts", "webm"});
    const morvel::String pictures = supportedLine("Pictures", {"png", "jpg", "jpeg", "bmp", "gif"});
    const morvel::String audio =
        supportedLine("Audio", {"wav", "aif", "aiff", "flac", "ogg", "mp3", "m4a", "aac", "caf"});
    text(g, video + "   \xc2\xb7   " + pictures, 20.0f, b + 16.0f, w - 40.0f, 16.0f);
    text(g, audio, 20.0f, b + 32.0f, w - 40.0f, 16.0f);
    // Drawn on the buttons' row at the left, ending at 180, clear of the copy button at the
    // window's normal width.
    if (status.isNotEmpty()) {
        g.setColour(morvel::Colour(0xff7fe0a0));
        text(g, status, 20.0f, h - 40.0f, 160.0f, 28.0f, false);
    }
}

}  // namespace ardel
