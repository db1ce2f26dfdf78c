/*
 * Turns the agent's events into a list of entries, wraps them into lines, paints them and places
 * the controls around them. submit() adds the user's entry and starts the agent; onEvent() then
 * adds, extends or removes entries and ends by laying the transcript out again. Layout and
 * painting are separate passes: Transcript::layout() works out positions and lines, and paint()
 * draws from that result, so a change to the entries needs layoutTranscript() before it shows
 * properly. Provider settings live in a file; settings() keeps the last read copy, and code here
 * that changes the file drops that copy's stamp.
 */
#include "app/panels/AiPanel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/ai/TextCut.h"
#include "app/base/Language.h"
#include "app/dialogs/AiSettingsDialog.h"
#include "app/editor/Editor.h"
#include "app/ui/Preferences.h"
#include "app/ui/Theme.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel {

namespace {

// True for the second and later bytes of a UTF-8 character, whose top two bits are 10. In "é" (c3
// a9), c3 masks to c0 and is a lead byte, while a9 masks to 80 and is a continuation.
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The end of the first character of the text.
std::size_t firstCharacterEnd(const std::string& text) {
    // Starts past the first byte, so the text must not be empty; the result is at least 1, which
    // guarantees progress to a caller cutting text here.
    std::size_t end = 1;
    while (end < text.size() && continuation(text[end]))
        ++end;
    return end;
}

// Used by both layout and painting, so the font that measured the lines is the one that draws
// them.
morvel::Font entryFont(const AiPanel& panel, int kind) {
    const float s = panel.fontSize();
    return theme::font(kind == AiPanel::Entry::tool || kind == AiPanel::Entry::status ? s - 1.5f : s);
}

int lineHeight(const morvel::Font& font) {
    return int(std::ceil(font.getHeight() * 1.3f));
}

// The string that is wrapped, and also the cache key in rewrap(). When a tool call fails, the mark
// put in front changes the start of the text, which forces a full wrap.
std::string displayText(const AiPanel::Entry& e) {
    if (e.kind != AiPanel::Entry::tool)
        return e.text.toStdString();
    std::string text = e.ok ? "" : "✕ ";
    text += e.text.toStdString();
    if (!e.detail.isEmpty())
        text += "  " + e.detail.toStdString();
    return text;
}

// Must agree with the x positions in paint(): the base of 12 plus 30 gives 42 for the user, plus
// 18 gives 30 for a tool.
int indentOf(int kind) {
    return kind == AiPanel::Entry::user ? 30 : (kind == AiPanel::Entry::tool ? 18 : 0);
}

}  // namespace

// Fills each line greedily, word by word. With room for four equal letters, "aa bbb" gives "aa"
// and "bbb" with starts 0 and 3; the space at the break belongs to neither line. Empty text gives
// one empty line.
std::vector<std::string> AiPanel::wrap(const std::string& text, const morvel::Font& font, float width,
                                       std::vector<std::size_t>* starts) {
    std::vector<std::string> lines;
    const auto fits = [&](std::string_view s) { return font.getStringWidth(s) <= width; };
    // The line in progress is always one run of the text (words joined by the single spaces
    // between them), beginning at `currentStart`.
    std::size_t currentStart = 0;
    // Lines and starts are added together, so the two lists stay the same length and index for
    // index.
    const auto push = [&](std::string line, std::size_t at) {
        lines.push_back(std::move(line));
        if (starts != nullptr)
            starts->push_back(at);
    };
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (paragraph.empty()) {
            // A blank line in the text keeps its height in the transcript. After a final "\n" this
            // line starts at the text's size, still a valid position for substr().
            push({}, start);
        } else {
            std::string current;
            std::size_t wordStart = 0;
            for (;;) {
                const std::size_t space = paragraph.find(' ', wordStart);
                const std::string word =
                    paragraph.substr(wordStart, space == std::string::npos ? std::string::npos : space - wordStart);
                // With nothing on the line yet the word stands without a space before it, so
                // spaces at the start of a paragraph are dropped.
                const std::string candidate = current.empty() ? word : current + " " + word;
                if (current.empty())
                    currentStart = start + wordStart;
                if (fits(candidate)) {
                    current = candidate;
                } else if (!current.empty()) {
                    // The line ends before this word, which opens the next one and may itself be
                    // too wide; the loop below deals with that.
                    push(current, currentStart);
                    current = word;
                    currentStart = start + wordStart;
                } else {
                    // A single word too wide for an empty line is taken anyway, to be cut up
                    // below.
                    current = candidate;
                }
                // Cuts full lines off the front until the rest fits. The rest stays in progress,
                // so following words can still join it.
                while (current.size() > 1 && !fits(current)) {
                    // The whole is known not to fit, so the search for the longest fitting prefix
                    // begins one byte shorter.
                    std::size_t n = current.size() - 1;
                    while (n > 1 && !fits(std::string_view(current).substr(0, n)))
                        --n;
                    // Steps back to where a character begins. For "aé" (61 c3 a9) with n = 2, byte
                    // 2 is a continuation, so n becomes 1 and "é" moves whole to the next line.
                    while (n > 0 && continuation(current[n]))
                        --n;
                    // A first character wider than the whole line goes out whole, never a
                    // byte of it.
                    if (n == 0 || !fits(std::string_view(current).substr(0, n)))
                        n = std::max(n, firstCharacterEnd(current));
                    // What is left is one character that cannot be divided; it stays as the
                    // current line, since cutting it off would leave an empty one.
                    if (n >= current.size())
                        break;
                    push(current.substr(0, n), currentStart);
                    current.erase(0, n);
                    // Moves with the erased bytes, so the next start still points at the right
                    // byte of the full text.
                    currentStart += n;
                }
                if (space == std::string::npos)
                    break;
                wordStart = space + 1;
            }
            if (!current.empty())
                push(current, currentStart);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

namespace {

// Takes its second list by value, so the strings can be moved out of it without touching a list
// the caller keeps.
void append(std::vector<std::string>& lines, std::vector<std::string> more) {
    std::move(more.begin(), more.end(), std::back_inserter(lines));
}

// The cached lines brought up to the text: kept when nothing changed, wrapped again from where
// the last line began when the text only grew, else wrapped whole.
void rewrap(AiPanel::Transcript::Wrapped& w, std::string text, const morvel::Font& font, float width) {
    const float size = font.getHeight();
    if (w.width == width && w.size == size && w.text == text)
        return;
    // The old text must be an exact prefix of the new one. The check for empty lines matters
    // because text made only of spaces wraps to no lines, and starts.back() would then have
    // nothing to return.
    const bool grew = w.width == width && w.size == size && !w.lines.empty() && text.starts_with(w.text);
    // The last line is wrapped again because new text may still join it. If "aa bb" was split with
    // starts 0 and 3 and a "b" arrives, only "bbb" from byte 3 is wrapped.
    const std::size_t from = grew ? w.starts.back() : 0;
    if (grew) {
        w.lines.pop_back();
        w.starts.pop_back();
    } else {
        w.lines.clear();
        w.starts.clear();
    }
    std::vector<std::size_t> starts;
    append(w.lines, AiPanel::wrap(text.substr(from), font, width, &starts));
    // wrap() counted from the beginning of the part it was given, so `from` is added to make the
    // starts positions in the whole text.
    for (const std::size_t at : starts)
        w.starts.push_back(from + at);
    w.text = std::move(text);
    w.width = width;
    w.size = size;
}

}  // namespace

int AiPanel::Transcript::layout(int width) {
    laid.clear();
    // The cache goes by position, not by entry. When an entry is removed, later ones meet another
    // entry's cached text, and the comparison in rewrap() decides what can be kept.
    wrapped.resize(panel.entries.size());
    if (panel.entries.empty())
        return 16;
    int y = 10;
    for (std::size_t i = 0; i < panel.entries.size(); ++i) {
        const Entry& e = panel.entries[i];
        const morvel::Font font = entryFont(panel, e.kind);
        const int l = lineHeight(font);
        // The same width that paint() gives the text: 12 pixels free on each side plus the indent.
        // At a width of 300 a user entry has 300 - 24 - 30 = 246.
        const int column = (width - 24) - indentOf(e.kind);
        rewrap(wrapped[i], displayText(e), font, float(std::max(column, 40)));
        // A copy, since the cut to three lines below must not reach the cache, whose last line and
        // starts have to match the full text.
        std::vector<std::string> lines = wrapped[i].lines;
        if (e.kind == Entry::tool && lines.size() > 3) {
            lines.resize(3);
            lines[2] += " …";
        }
        // The 16 pixels are the user bubble's padding, 8 above the text and 8 below; paint() moves
        // its text down by the same 8.
        int height = int(lines.size()) * l + (e.kind == Entry::user ? 16 : 4);
        // Reserves the space paint() will use: at most 220 wide and 130 high, plus 6 for margins.
        // A 440 by 220 image in a wide column takes 110 + 6 = 116.
        if (e.image.isValid())
            height += std::min(130, int(double(std::min(column, 220)) * e.image.getHeight() /
                                        std::max(e.image.getWidth(), 1))) +
                      6;
        laid.push_back({y, height, std::move(lines)});
        y += height + (e.kind == Entry::tool ? 2 : 10);
    }
    return y + 6;
}

void AiPanel::Transcript::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff17181b));
    if (panel.entries.empty()) {
        g.setColour(morvel::Colour(0xff8a8a8a));
        g.setFont(theme::font(panel.fontSize()));
        // The margin is never more than half the size, so a tiny panel does not give a negative
        // area.
        const auto area = getLocalBounds().reduced(std::min(20, getWidth() / 2), std::min(20, getHeight() / 2));
        g.drawFittedText(tr("Tell Ardel what you want to do.\nE.g. \"Split the clips into 3-second pieces and add "
                            "transitions between them\""),
                         area, morvel::Justification::centred, 4);
        return;
    }
    const int w = getWidth();
    // Bounded by both lists, as `laid` describes the entries as they were at the last layout.
    for (std::size_t i = 0; i < laid.size() && i < panel.entries.size(); ++i) {
        const Entry& e = panel.entries[i];
        const Laid& r = laid[i];
        const morvel::Font font = entryFont(panel, e.kind);
        const int l = lineHeight(font);
        int y = r.y;
        int x = 12;
        morvel::Colour colour(0xffe4e4e8);
        switch (e.kind) {
            case Entry::user:
                g.setColour(morvel::Colour(0xff2b3a52));
                g.fillRoundedRectangle(morvel::Rectangle<float>(32.0f, float(r.y), float(w - 44), float(r.height)),
                                       8.0f);
                colour = morvel::Colour(0xffe6edf8);
                x = 42;
                y += 8;
                break;
            case Entry::tool:
                g.setColour(morvel::Colour(e.ok ? 0xff5b9a6b : 0xffd05a5a));
                // A 6 pixel dot centred on the first line: with y = 10 and l = 20 it spans 17 to
                // 23.
                g.fillEllipse(morvel::Rectangle<float>(15.0f, float(y) + float(l) / 2.0f - 3.0f, 6.0f, 6.0f));
                colour = morvel::Colour(e.ok ? 0xff8f96a3 : 0xffe08080);
                x = 30;
                break;
            case Entry::status:
                colour = morvel::Colour(0xff7d8494);
                break;
            case Entry::error:
                colour = morvel::Colour(0xffff7b72);
                break;
            default:
                break;
        }
        g.setFont(font);
        g.setColour(colour);
        for (const std::string& line : r.lines) {
            g.drawText(line, morvel::Rectangle<float>(float(x), float(y), float(w - x - 12), float(l)),
                       morvel::Justification::centredLeft, false);
            y += l;
        }
        if (e.image.isValid()) {
            const int box = std::min(w - x - 12, 220);
            // The divisor is kept at 1 or more against an image without width. A 200 by 400 image
            // in a box of 220 would be 440 high and is held to 130.
            const int h = std::min(130, box * e.image.getHeight() / std::max(e.image.getWidth(), 1));
            // The width follows from the limited height, which keeps the proportions: 130 * 200 /
            // 400 = 65.
            const int iw = h * e.image.getWidth() / std::max(e.image.getHeight(), 1);
            const morvel::Rectangle<float> at(float(x), float(y + 3), float(iw), float(h));
            g.drawImage(e.image, at, e.image.getBounds());
            g.setColour(morvel::Colour(0x40ffffff));
            g.drawRect(at, 1.0f);
        }
    }
}

AiPanel::AiPanel(Editor& ed)
    : editor(ed),
      agent(ed),
      sendButton(tr("Send")),
      newButton(tr("New")),
      settingsButton(tr("Settings")),
      smallerButton("A-"),
      largerButton("A+") {
    viewport.setViewedComponent(&transcript, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);
    transcript.setOpaque(true);
    setOpaque(true);

    input.setMultiLine(true, true);
    input.setReturnKeyStartsNewLine(false);
    input.setFont(theme::font(fontSize()));
    input.setColour(morvel::ColourId::textEditorBackground, morvel::Colour(0xff151515));
    input.setColour(morvel::ColourId::textEditorText, morvel::Colour(0xfff0f0f0));
    input.setPlaceholder(tr("What should Ardel do? (Enter: send)"), morvel::Colour(0xff8a8a8a));
    input.onReturnPressed = [this] { submit(input.getText()); };

    sendButton.primary = true;
    // One button both sends and stops; the agent's state at the click decides, not the label.
    sendButton.onClick = [this] {
        if (agent.isBusy())
            agent.cancel();
        else
            submit(input.getText());
    };
    newButton.onClick = [this] { newConversation(); };
    settingsButton.onClick = [this] { openSettings(); };
    smallerButton.onClick = [this] { setFontSize(fontSize() - 1.0f); };
    largerButton.onClick = [this] { setFontSize(fontSize() + 1.0f); };
    for (morvel::Component* c : std::initializer_list<morvel::Component*>{&input, &sendButton, &smallerButton,
                                                                          &largerButton, &newButton, &settingsButton})
        addAndMakeVisible(c);
    // Starts from the file, not the kept copy, so that saving changes the current provider's model
    // and does not write back older values. An unchanged choice writes nothing.
    modelChanged = [this] {
        AiSettings s = AiSettings::load(AiSettings::file());
        const morvel::String model = modelOf(modelBox);
        if (model != s.of(s.provider).model) {
            s.providers[std::size_t(s.provider)].model = model;
            s.save(AiSettings::file());
            settingsStamp_.reset();
        }
        repaint();
    };
    addAndMakeVisible(modelBox);
    // Comes after modelChanged is set, because it hands that function to the box.
    refreshModelBox();
}

AiPanel::~AiPanel() {
    stopTimer();
}

float AiPanel::fontSize() const {
    // Limited on reading as well as in setFontSize(), so a stored value outside 11 to 30 cannot
    // upset the layout.
    return float(std::clamp(editor.aiTextSize, 11.0, 30.0));
}

// The reference points to the kept copy, which a later call may overwrite after the file changes;
// don't hold it for long.
const AiSettings& AiPanel::settings() const {
    const morvel::File file = AiSettings::file();
    SettingsStamp stamp;
    stamp.path = file.getFullPathName().toStdString();
    std::error_code error;
    // The error_code forms don't throw. A missing file gets a fixed stamp of its own, so it isn't
    // loaded again on every paint, and creating the file changes the stamp.
    stamp.size = std::filesystem::file_size(stamp.path, error);
    if (error)
        stamp.size = std::uintmax_t(-1);
    stamp.time = std::filesystem::last_write_time(stamp.path, error);
    if (error)
        stamp.time = std::filesystem::file_time_type::min();
    // An empty stamp differs from any other, so settingsStamp_.reset() is enough to force the next
    // read. The new stamp was taken before loading: a write in between leaves an older stamp, and
    // the next call reads again.
    if (settingsStamp_ != stamp) {
        settings_ = AiSettings::load(file);
        settingsStamp_ = std::move(stamp);
        ++settingsReads;
    }
    return settings_;
}

morvel::String AiPanel::headerText() const {
    const AiSettings& s = settings();
    return morvel::String(AiSettings::providerName(s.provider)) + (s.of(s.provider).mode == AiMode::LocalSession
                                                                       ? morvel::String(tr(" · local session"))
                                                                       : morvel::String(" · API"));
}

// Trailing spaces and line ends are cut, so a request of nothing else is ignored. While the agent
// is busy it returns before the input is cleared, and the typed text stays.
void AiPanel::submit(const morvel::String& text) {
    std::string request = text.toStdString();
    while (!request.empty() && (request.back() == ' ' || request.back() == '\n' || request.back() == '\r'))
        request.pop_back();
    if (request.empty() || agent.isBusy())
        return;
    input.setText({}, false);
    // Added before the agent starts, so its events always land below the request they answer.
    entries.push_back({Entry::user, morvel::String(request), {}, true, {}});
    // The agent's callback may run after the panel is gone; the pointer then reads as null and the
    // event is dropped.
    const SafePointer<AiPanel> self(this);
    agent.send(morvel::String(request), AiSettings::load(AiSettings::file()), [self](const AiEvent& event) {
        if (self != nullptr)
            self->onEvent(event);
    });
    // Four steps of 250 ms make one round of the header's dots per second.
    startTimer(250);
    updateButtons();
    layoutTranscript(true);
}

void AiPanel::updateButtons() {
    sendButton.label = agent.isBusy() ? tr("Stop") : tr("Send");
    sendButton.repaint();
    repaint();
}

void AiPanel::layoutTranscript(bool scrollToEnd) {
    const int width = std::max(120, viewport.getWidth() - 10);
    const int height = transcript.layout(width);
    // At least as tall as the viewport, so the background and the hint of an empty conversation
    // fill it.
    transcript.setSize(width, std::max(height, viewport.getHeight()));
    transcript.repaint();
    // Puts the last line at the bottom: 900 of content in a viewport of 400 scrolls to 500.
    // Shorter content stays at 0.
    if (scrollToEnd)
        viewport.setViewPosition(0, std::max(0, height - viewport.getHeight()));
}

void AiPanel::onEvent(const AiEvent& event) {
    switch (event.kind) {
        case AiEvent::Text:
            // Text continues only an assistant entry that is still last, so text after a tool call
            // opens a new one. A delta joins directly, other text after a blank line; both keep
            // the old text as a prefix, which lets rewrap() work from the last line.
            if (entries.empty() || entries.back().kind != Entry::assistant)
                entries.push_back({Entry::assistant, event.text, {}, true, {}});
            else
                entries.back().text += event.append ? event.text : morvel::String("\n\n") + event.text;
            break;
        case AiEvent::ToolCall:
            // Cut at a character boundary: a byte cut would split a Turkish letter or an emoji.
            entries.push_back({Entry::tool, event.text, cutText(event.detail.toStringView(), kDetailBytes), true, {}});
            break;
        case AiEvent::ToolResult:
            // Looks from the newest entry back for the tool call this result belongs to. A result
            // without a name goes to the latest call; one with a name goes to the latest call of
            // that name.
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if (it->kind == Entry::tool && (event.text.isEmpty() || it->text == event.text)) {
                    it->ok = event.ok;
                    // A failure's message replaces the arguments shown; after a success they stay.
                    if (!event.ok && !event.detail.isEmpty())
                        it->detail = event.detail;
                    if (event.image.isValid())
                        it->image = event.image;
                    break;
                }
            break;
        case AiEvent::Status:
            entries.push_back({Entry::status, event.text, {}, true, {}});
            break;
        case AiEvent::Error:
            entries.push_back({Entry::error, event.text, {}, true, {}});
            break;
        case AiEvent::Finished:
            stopTimer();
            // Progress notes lose their meaning once the run ends; other status entries stay in
            // the transcript.
            std::erase_if(entries, [](const Entry& e) {
                return e.kind == Entry::status && e.text.toStdString().ends_with(std::string(tr("running…")));
            });
            break;
        default:
            break;
    }
    updateButtons();
    layoutTranscript(true);
}

// The agent is reset before updateButtons(), which asks it whether it is busy to choose the label.
void AiPanel::newConversation() {
    agent.reset();
    entries.clear();
    stopTimer();
    updateButtons();
    layoutTranscript(false);
}

void AiPanel::openSettings() {
    const SafePointer<AiPanel> self(this);
    showAiSettingsDialog(this, [self] {
        if (self != nullptr) {
            self->refreshModelBox();
            self->repaint();
        }
    });
}

void AiPanel::refreshModelBox() {
    // After the settings window: a save within the file system's time step may keep the stamp.
    settingsStamp_.reset();
    const AiSettings& s = settings();
    fillModelCombo(modelBox, s.provider, s.of(s.provider).mode, s.of(s.provider).model);
    modelBox.onChange = modelChanged;
    const SafePointer<AiPanel> self(this);
    attachModelRefresh(
        modelBox, s.provider, [] { return AiSettings::load(AiSettings::file()); },
        [self](const morvel::String& error) {
            // Reports only failures, as an error entry in the transcript; the pointer covers a
            // reply that comes after the panel is gone.
            if (self == nullptr || error.isEmpty())
                return;
            self->entries.push_back({Entry::error, trf("Couldn't load the model list: {}", error), {}, true, {}});
            self->layoutTranscript(true);
        });
}

void AiPanel::setFontSize(float size) {
    // Rounded to whole sizes and limited, so pressing A+ at 30 stays at 30.
    editor.aiTextSize = std::clamp(std::round(double(size)), 11.0, 30.0);
    Preferences::from(editor).save(Preferences::file());
    input.setFont(theme::font(fontSize()));
    input.repaint();
    // The header row and the input's height both depend on the text size, and resized() also lays
    // the transcript out, where the new size makes every entry wrap again.
    resized();
    repaint();
}

morvel::Font AiPanel::headerFont() const {
    return theme::font(std::max(12.5f, fontSize() - 2.0f), true);
}

void AiPanel::resized() {
    // Places everything from the panel's size and the header's text. Sizes are held at 0 or more
    // throughout, so a very small panel gives empty rectangles, not negative ones.
    const int w = getWidth(), h = getHeight();
    // The provider's name with the running dots at their longest, whole: on the row of the
    // chooser and the buttons when it fits beside them, else on a row of its own above them.
    const int textWidth = int(std::ceil(headerFont().getStringWidth(headerText().toStdString() + "  ....")));
    // The widths and gaps of the four take() calls below, 202 in all; change both together.
    const int buttonsWidth = 70 + 6 + 52 + 6 + 30 + 2 + 30 + 6;
    const int rest = std::max(w - 16 - buttonsWidth, 0);
    // A panel 480 wide leaves 480 - 16 - 202 = 262, so the chooser gets half, 131. Below 240 it
    // gets 120, or whatever is left.
    const int modelWidth = std::min(rest < 240 ? 120 : std::min(rest / 2, 220), rest);
    // With those numbers the shared row holds a text of up to 115: 10 + 115 + 14 = 139 = 8 + 262 -
    // 131. A wider one moves to its own row and the header grows from 36 to 72.
    const bool ownRow = 10 + textWidth + 14 > 8 + rest - modelWidth;
    const int rowTop = ownRow ? kHeaderRow : 0;
    headerText_ = {10, 0, std::max(ownRow ? w - 20 : 8 + rest - modelWidth - 14 - 10, 0), std::min(h, kHeaderRow)};
    const int header = std::min(h, rowTop + kHeaderRow);
    headerHeight_ = header;
    int right = 8 + std::max(w - 16, 0);
    const int rowY = rowTop + 5, rowH = std::max(std::min(h, kHeaderRow) - 10, 0);
    // Places a button against the right edge still free and moves that edge left by its width and
    // gap. The edge stops at 8, and a button without enough room shrinks, down to nothing.
    const auto take = [&](morvel::Component& c, int width, int gap) {
        const int room = std::max(right - 8, 0);
        const int cw = std::min(width, room);
        c.setBounds(right - cw, rowY, cw, rowH);
        right = std::max(right - cw - gap, 8);
    };
    // Goes from right to left, so the call order is the reverse of what is seen. At 480 wide the
    // edge moves from 472 to 396, 338, 306 and 270, and the chooser then spans 139 to 270.
    take(settingsButton, 70, 6);
    take(newButton, 52, 6);
    take(largerButton, 30, 2);
    take(smallerButton, 30, 6);
    // On a row of its own the chooser takes the row's whole rest.
    const int chooser = ownRow ? std::max(right - 8, 0) : modelWidth;
    modelBox.setBounds(right - chooser, rowY, chooser, rowH);

    const int inputHeight = int(std::lround(fontSize() * 3.6));
    // The input strip gets its height before the transcript does; the viewport takes what remains,
    // possibly nothing.
    const int strip = std::min(inputHeight + 16, std::max(h - header, 0));
    const int fieldH = std::max(strip - 16, 0);
    const int sendW = std::min(76, std::max(w - 16, 0));
    sendButton.setBounds(w - 8 - sendW, h - strip + 8, sendW, fieldH);
    input.setBounds(8, h - strip + 8, std::max(w - 8 - sendW - 6 - 8, 0), fieldH);
    viewport.setBounds(0, header, w, std::max(h - header - strip, 0));
    // Last, because it reads the viewport's new size. It does not scroll to the end, so resizing
    // doesn't throw the reader to the bottom.
    layoutTranscript(false);
}

void AiPanel::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
    morvel::String text = headerText();
    // One to four dots, matching the four that resized() measured, so the running header never
    // outgrows its place.
    if (agent.isBusy())
        text += morvel::String("  ") + morvel::String(std::string(std::size_t(dots + 1), '.'));
    g.setColour(morvel::Colour(0xffc8c8c8));
    g.setFont(headerFont());
    g.drawText(text.toStringView(), headerText_.toFloat(), morvel::Justification::centredLeft, true);
    g.setColour(morvel::Colour(0xff111215));
    g.fillRect(morvel::Rectangle<int>(0, headerHeight_ - 1, getWidth(), 1));
}

void AiPanel::mouseUp(const morvel::MouseEvent& e) {
    if (headerText_.contains(e.x, e.y))
        openSettings();
}

void AiPanel::timerCallback() {
    dots = (dots + 1) % 4;
    // Also ends the animation when the agent stopped without a Finished event reaching the panel,
    // and turns the button back to "Send".
    if (!agent.isBusy()) {
        stopTimer();
        updateButtons();
    }
    // Only the header's text changes on a tick, so the transcript is not painted again.
    repaint(headerText_);
}

}  // namespace ardel
