/*
 * Shows the commands as a searchable list grouped by category and lets the user rebind them by
 * mouse and keyboard. The panel holds the state (filter, recording, conflict, message) and the
 * list reads it, in build to lay out rows and in paint to draw them. A click on a row starts a
 * recording; the next key reaches handleKey, which binds, unbinds, cancels or raises a conflict
 * for the user to settle. Painting and hit tests use the stored rows, so a change of state must be
 * followed by refresh. Edits go to map, and apply hands them to live_ and the file.
 */
#include "app/ui/ShortcutsPanel.h"

#include <algorithm>
#include <cctype>

#include "app/base/Language.h"
#include "app/ui/ShortcutCommands.h"
#include "app/ui/Theme.h"
#include "framework/core/AsciiCase.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel {

namespace {

constexpr int kHeadingHeight = 28, kCommandHeight = 30, kConflictHeight = 34, kPlaceholderHeight = 60;
constexpr morvel::Colour kAmber{0xffe8b43a};
constexpr morvel::Colour kText{0xffc8c8c8};

struct CapName {
    std::vector<std::string_view> parts;  // lower case
    const char* cap;                      // as Linux keyboards name it
    const char* symbol;                   // as the stored names read
};

// The stored "cmd" is the Ctrl key here, "ctrl" the Super key, "option" Alt.
const std::vector<CapName>& capNames() {
    static const std::vector<CapName> names = {
        {{"cmd", "command"}, "Ctrl", "\u2318"},
        {{"ctrl"}, "Super", "\u2303"},
        {{"shift"}, "Shift", "\u21e7"},
        {{"alt", "option"}, "Alt", "\u2325"},
        {{"left", "cursor left"}, "\u2190", "\u2190"},
        {{"right", "cursor right"}, "\u2192", "\u2192"},
        {{"up", "cursor up"}, "\u2191", "\u2191"},
        {{"down", "cursor down"}, "\u2193", "\u2193"},
        {{"space", "spacebar"}, "Space", "Space"},
        {{"return"}, "Return", "Return"},
        {{"delete", "backspace"}, "\u232b", "\u232b"},
        {{"escape"}, "Esc", "Esc"},
        {{"home"}, "Home", "Home"},
        {{"end"}, "End", "End"},
    };
    return names;
}

// Splits on a plus with a space on both sides, so a plus that is itself the key survives: "cmd +
// +" gives "cmd" and "+". "cmd + shift + K" becomes Ctrl, Shift, K, or the matching symbols when
// symbols is set. A part that no table entry lists keeps its spelling, except that a single
// character is upper-cased.
std::vector<morvel::String> capsOf(const morvel::String& keyText, bool symbols) {
    std::vector<morvel::String> caps;
    const std::string_view text = keyText.toStringView();
    if (text.empty())
        return caps;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find(" + ", start);
        const std::string_view part = text.substr(start, plus == std::string_view::npos ? plus : plus - start);
        const std::string lower = morvel::toLowerAscii(part);
        morvel::String cap(part);
        bool named = false;
        for (const CapName& name : capNames())
            if (std::find(name.parts.begin(), name.parts.end(), lower) != name.parts.end()) {
                cap = symbols ? name.symbol : name.cap;
                named = true;
                break;
            }
        if (!named && morvel::String(part).length() == 1)
            cap = morvel::String(part).toUpperCase();
        caps.push_back(cap);
        if (plus == std::string_view::npos)
            break;
        start = plus + 3;
    }
    return caps;
}

// No separator is put between the caps, so a search for "ctrlshiftk" can find Ctrl, Shift, K.
std::string joinedLower(const std::vector<morvel::String>& caps) {
    std::string out;
    for (const morvel::String& cap : caps)
        out += cap.toStdString();
    return morvel::toLowerAscii(out);
}

morvel::String labelOf(const morvel::String& id) {
    if (const std::optional<std::size_t> index = shortcutCommandIndex(id.toStringView()))
        return tr(shortcutCommands()[*index].label);
    return id;
}

}  // namespace

// ---- ShortcutsPanel ----

ShortcutsPanel::ShortcutsPanel(ShortcutMap& live)
    : map(live), changedOnlyButton(tr("Show Changed Only")), resetAllButton(tr("Reset All")), list(*this), live_(live) {
    search.setFont(theme::font(13.0f));
    search.setColour(morvel::ColourId::textEditorBackground, morvel::Colour(0xff151515));
    search.setColour(morvel::ColourId::textEditorText, morvel::Colour(0xfff0f0f0));
    search.setPlaceholder(tr("Search commands or keys"), theme::textDim);
    search.onTextChanged = [this] { setFilter(search.getText()); };
    search.onEscapePressed = [this] { search.setText({}, true); };
    changedOnlyButton.onClick = [this] { setCustomisedOnly(!customisedOnly); };
    resetAllButton.onClick = [this] {
        map.resetAll();
        stopEditing();
        message = tr("All shortcuts are back to their defaults.");
        refresh();
    };
    addAndMakeVisible(search);
    addAndMakeVisible(changedOnlyButton);
    addAndMakeVisible(resetAllButton);
    viewport.setViewedComponent(&list, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);
    setSize(640, 560);
    refresh();
}

ShortcutsPanel::~ShortcutsPanel() {
    // The viewport lets go of list while both still exist, so it is not left pointing at a
    // destroyed component, whichever of the two goes first.
    viewport.setViewedComponent(nullptr, false);
}

bool ShortcutsPanel::apply() {
    // An OK that changed no key leaves the file as it is: as the user wrote it, or missing.
    if (&live_ != &map) {
        // Overrides are equal when their texts are, so a key changed and then set back counts as
        // unchanged. When map is live_ itself there is nothing to compare, and the file is written
        // each time.
        if (live_ == map)
            return true;
        live_ = map;
    }
    return live_.save(ShortcutMap::file());
}

void ShortcutsPanel::refresh() {
    // The width is set first because build reads it back; the height is kept here and replaced
    // there. A viewport 616 wide gives a list 606 wide, and from 210 down the list stays at 200.
    list.setSize(viewport.getWidth() <= 210 ? 200 : viewport.getWidth() - 10, list.getHeight());
    list.build();
    changedOnlyButton.repaint();
    repaint();
}

void ShortcutsPanel::stopEditing() {
    recording = {};
    conflict.reset();
}

// At most one of recording and conflict is set: a new recording discards an open conflict, and
// handleKey empties recording when it raises one.
void ShortcutsPanel::startRecording(const morvel::String& commandId) {
    recording = commandId;
    conflict.reset();
    message = {};
    refresh();
}

// Returns whether the key was used up. An open conflict swallows every key, though only Return and
// Escape settle it, so nothing else reacts to typing in the meantime. Without a conflict or a
// recording the key is left to others.
bool ShortcutsPanel::handleKey(const morvel::KeyPress& key) {
    const int code = key.getKeyCode();
    if (conflict) {
        if (code == morvel::KeyPress::escapeKey) {
            conflict.reset();
            refresh();
        } else if (code == morvel::KeyPress::returnKey) {
            map.assign(conflict->command.toStringView(), conflict->key);
            message = trf("\"{}\" no longer has a shortcut.", labelOf(conflict->holder).toStdString());
            conflict.reset();
            refresh();
        }
        return true;
    }
    if (recording.isEmpty())
        return false;
    // A key the platform could not name (code 0) would bind the command to modifiers only, or
    // to nothing: not taken, and recording goes on.
    if (code == 0)
        return false;
    const bool plain = (key.getModifiers().flags & morvel::KeyPress::kKeyModifierMask) == 0;
    // Delete, Backspace and Escape have their special meaning only without modifiers; with one
    // held they can be bound like other keys.
    if (plain && (code == morvel::KeyPress::backspaceKey || code == morvel::KeyPress::deleteKey)) {
        map.unbind(recording.toStringView());
    } else if (!(plain && code == morvel::KeyPress::escapeKey)) {
        const morvel::KeyPress normalised(code, key.getModifiers().flags);
        // The holder is looked up before assign, which would unbind it without asking. On a
        // conflict the map stays untouched until the user confirms.
        const morvel::String holder = map.commandUsing(normalised, recording.toStringView());
        if (holder.isNotEmpty()) {
            conflict = Conflict{recording, holder, normalised};
        } else {
            map.assign(recording.toStringView(), normalised);
            message = {};
        }
    }
    // Plain Escape gets here with nothing changed, which is how a recording is cancelled.
    recording = {};
    refresh();
    return true;
}

void ShortcutsPanel::setFilter(const morvel::String& text) {
    filter = text;
    refresh();
}

void ShortcutsPanel::setCustomisedOnly(bool on) {
    customisedOnly = on;
    changedOnlyButton.primary = on;
    refresh();
}

int ShortcutsPanel::visibleCommandCount() const {
    return int(std::count_if(list.rows().begin(), list.rows().end(),
                             [](const ShortcutsList::Row& r) { return r.kind == ShortcutsList::Row::commandRow; }));
}

std::vector<morvel::String> ShortcutsPanel::keyCaps(const morvel::String& keyText) {
    return capsOf(keyText, false);
}

std::vector<morvel::String> ShortcutsPanel::keySymbols(const morvel::String& keyText) {
    return capsOf(keyText, true);
}

void ShortcutsPanel::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
    const auto& commands = shortcutCommands();
    const auto changed = std::count_if(commands.begin(), commands.end(),
                                       [this](const ShortcutCommand& c) { return map.isCustomised(c.id); });
    morvel::String status = message;
    g.setColour(kAmber);
    if (status.isEmpty()) {
        g.setColour(theme::textDim);
        status = changed == 0 ? morvel::String(tr("Click a row and press the new key; Delete removes a shortcut"))
                              : trf("{} shortcuts changed · click a row and press a key; Delete removes a shortcut",
                                    std::int64_t(changed));
    }
    g.setFont(theme::font(11.0f));
    g.drawText(status.toStringView(), {14, float(getHeight()) - 30, float(getWidth()) - 28, 22},
               morvel::Justification::centredLeft, true);
}

// Fills the top row from the right: reset button, changed-only button, then the search field takes
// what is left. At 640 by 560 the content is 616 wide, the reset button sits at x 528 with width
// 100, the changed-only button at 370 with width 150, and the field is 350 wide; the list starts
// at y 46 and is 488 high. The min and max calls let widths and gaps shrink to zero but not below
// in a tiny panel.
void ShortcutsPanel::resized() {
    const int w = getWidth(), h = getHeight();
    const int left = std::min(12, w / 2), top = std::min(10, h / 2);
    const int content = std::max(w - 24, 0);
    const int rowHeight = std::min(std::max(h - 20, 0), 28);
    const int reset = std::min(content, 100);
    resetAllButton.setBounds(left + content - reset, top, reset, rowHeight);
    const int rest = content - reset;
    const int field = rest - std::min(8, rest);
    const int changed = std::min(field, 150);
    changedOnlyButton.setBounds(left + field - changed, top, changed, rowHeight);
    const int searchWidth = field - changed - std::min(8, field - changed);
    search.setBounds(left, top, searchWidth, rowHeight);
    const int listTop = top + rowHeight + std::min(8, std::max(h - top - rowHeight, 0));
    viewport.setBounds(left, listTop, content, std::max(h - listTop - 26, 0));
    refresh();
}

// ---- ShortcutsList ----

ShortcutsList::ShortcutsList(ShortcutsPanel& panel) : panel_(panel) {
    setWantsKeyboardFocus(true);
}

void ShortcutsList::build() {
    rows_.clear();
    const std::string q = morvel::toLowerAscii(panel_.filter.toStringView());
    const auto& commands = shortcutCommands();
    // A command matches when the query is part of its English label, its translated label, its key
    // text or either form of its caps, so English words still find it when the interface is
    // translated.
    const auto matches = [&](const ShortcutCommand& c) {
        if (q.empty())
            return true;
        const morvel::String key = panel_.map.keyFor(c.id);
        for (const std::string& text :
             {morvel::toLowerAscii(c.label), morvel::toLowerAscii(tr(c.label)),
              morvel::toLowerAscii(key.toStringView()), joinedLower(ShortcutsPanel::keyCaps(key)),
              joinedLower(ShortcutsPanel::keySymbols(key))})
            if (text.find(q) != std::string::npos)
                return true;
        return false;
    };
    int y = 0;
    for (const char* category : shortcutCategories()) {
        bool first = true;
        // The whole table is walked once per category, so rows keep the table order inside each
        // category.
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const ShortcutCommand& c = commands[i];
            if (std::string_view(shortcutCategory(c.id)) != category)
                continue;
            if (panel_.customisedOnly && !panel_.map.isCustomised(c.id))
                continue;
            if (!matches(c))
                continue;
            // The heading waits for the first command that passes the filters, so a category with
            // no match shows none.
            if (first) {
                rows_.push_back({Row::headingRow, category, -1, y, kHeadingHeight});
                y += kHeadingHeight;
                first = false;
            }
            rows_.push_back({Row::commandRow, {}, int(i), y, kCommandHeight});
            y += kCommandHeight;
            // The strip sits right below the command that wants the key, not below the holder;
            // when the filters hide that command, no strip is laid out either.
            if (panel_.conflict && panel_.conflict->command == c.id) {
                rows_.push_back({Row::conflictRow, {}, int(i), y, kConflictHeight});
                y += kConflictHeight;
            }
        }
    }
    if (rows_.empty()) {
        // A heading with empty text is how paint recognises the placeholder.
        rows_.push_back({Row::headingRow, {}, -1, 0, kPlaceholderHeight});
        y = kPlaceholderHeight;
    }
    // Keeps the hovered index inside a list that got shorter; -1, meaning no row, passes
    // unchanged.
    hover_ = std::min(hover_, int(rows_.size()) - 1);
    // One heading and two commands make 28 + 30 + 30 = 88, so the height is 96 with the bottom
    // margin.
    setSize(getWidth() <= 200 ? 200 : getWidth(), y + 8);
    repaint();
}

// The ranges are half-open, so a shared edge belongs to the lower row: with a heading first, y 27
// is the heading and y 28 the command below it. The bottom margin gives -1.
int ShortcutsList::rowAt(int y) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (y >= rows_[i].y && y < rows_[i].y + rows_[i].height)
            return int(i);
    return -1;
}

void ShortcutsList::mouseMove(const morvel::MouseEvent& e) {
    const int row = rowAt(e.y);
    if (row != hover_) {
        hover_ = row;
        repaint();
    }
}

void ShortcutsList::mouseExit(const morvel::MouseEvent&) {
    hover_ = -1;
    repaint();
}

void ShortcutsList::mouseDown(const morvel::MouseEvent& e) {
    const int index = rowAt(e.y);
    if (index < 0)
        return;
    // row refers into rows_, which a refresh clears and fills again. It must not be read after
    // handleKey, startRecording or refresh, hence the early returns; id below points into the
    // command table and stays valid.
    const Row& row = rows_[std::size_t(index)];
    const int w = getWidth(), x = e.x, y = e.y - row.y;
    const auto inside = [&](int x0, int x1, int y0, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    if (row.kind == Row::conflictRow) {
        // The strip's buttons are sent on as Return and Escape, so a click and a key press settle
        // the conflict through the same code.
        if (inside(w - 196, w - 104, 6, 28))
            panel_.handleKey(morvel::KeyPress(morvel::KeyPress::returnKey));
        else if (inside(w - 98, w - 10, 6, 28))
            panel_.handleKey(morvel::KeyPress(morvel::KeyPress::escapeKey));
        return;
    }
    if (row.kind != Row::commandRow)
        return;
    const char* id = shortcutCommands()[std::size_t(row.command)].id;
    // This zone reaches a few pixels beyond the reset icon that paintCommand draws on each side,
    // as the next one does for the cross; icon and zone have to be moved together.
    if (panel_.map.isCustomised(id) && inside(w - 66, w - 40, 5, 25)) {
        panel_.map.reset(id);
    } else if (panel_.map.keyFor(id).isNotEmpty() && inside(w - 36, w - 10, 5, 25)) {
        panel_.map.unbind(id);
    } else {
        panel_.startRecording(id);
        // Focus has to come to the list, or the key to record would go to whichever component
        // holds it, such as the search field. The return then skips stopEditing, which would end
        // the recording at once.
        grabKeyboardFocus();
        return;
    }
    panel_.stopEditing();
    panel_.refresh();
}

bool ShortcutsList::keyPressed(const morvel::KeyPress& key) {
    return panel_.handleKey(key);
}

// Draws from the last cap to the first, so the caps end flush with the right edge of box. Each is
// its text width plus 12, at least 22, with a gap of 4: caps 22 and 40 wide start 22 and 66 left
// of the edge.
void ShortcutsList::paintCaps(morvel::Graphics& g, const std::vector<morvel::String>& caps, bool highlighted,
                              morvel::Rectangle<float> box) {
    const morvel::Font font = theme::font(11.5f, true);
    g.setFont(font);
    float right = box.getRight();
    const float capY = box.getY() + box.getHeight() / 2 - 10;
    for (auto it = caps.rbegin(); it != caps.rend(); ++it) {
        const float width = std::max(font.getStringWidth(it->toStringView()) + 12, 22.0f);
        right -= width;
        g.setColour(morvel::Colour(highlighted ? 0xff263d5c : 0xff2c2e34));
        g.fillRoundedRectangle({right, capY, width, 20}, 4.0f);
        g.setColour(morvel::Colour(highlighted ? 0xff4a7fc4 : 0xff45474e));
        // The half-pixel inset keeps the one-pixel outline inside the filled shape.
        g.drawRoundedRectangle({right + 0.5f, capY + 0.5f, width - 1, 19}, 4.0f, 1.0f);
        g.setColour(morvel::Colour(highlighted ? 0xffd6e6ff : 0xfff0f0f0));
        g.drawText(it->toStringView(), {right, capY, width, 20}, morvel::Justification::centred, false);
        right -= 4;
    }
}

void ShortcutsList::paint(morvel::Graphics& g) {
    const float w = float(getWidth());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const float y = float(row.y), h = float(row.height);
        if (row.kind == Row::headingRow) {
            g.setColour(theme::textDim);
            g.setFont(theme::font(11.0f, true));
            if (row.text.isEmpty()) {
                g.drawText(tr("No shortcuts match the search."), {12, y + 8, w - 24, h - 8},
                           morvel::Justification::centred, false);
            } else {
                g.drawText(tr(row.text.toStdString().c_str()), {12, y + 8, w - 24, h - 8},
                           morvel::Justification::centredLeft, false);
                g.setColour(morvel::Colour(0x18ffffff));
                g.fillRect(morvel::Rectangle<float>(12, y + h - 2, w - 24, 1));
            }
        } else if (row.kind == Row::commandRow) {
            paintCommand(g, row, int(i) == hover_);
        } else {
            paintConflict(g, row);
        }
    }
}

void ShortcutsList::paintCommand(morvel::Graphics& g, const Row& row, bool hovered) {
    const float w = float(getWidth()), y = float(row.y), h = float(row.height);
    const ShortcutCommand& c = shortcutCommands()[std::size_t(row.command)];
    const bool recording = panel_.recording == c.id;
    const bool customised = panel_.map.isCustomised(c.id);
    const morvel::String key = panel_.map.keyFor(c.id);
    if (recording || hovered) {
        g.setColour(morvel::Colour(recording ? 0xff22344c : 0xff26282d));
        g.fillRect(morvel::Rectangle<float>(4, y + 1, w - 8, h - 2));
    }
    g.setColour(kText);
    g.setFont(theme::font(12.5f));
    g.drawText(tr(c.label), {16, y, w - 330, h}, morvel::Justification::centredLeft, true);
    if (customised) {
        g.setColour(theme::accent);
        g.fillEllipse({6, y + h / 2 - 2.5f, 5, 5});
    }
    // The area ends at w - 72, which leaves the right end of the row to the reset icon and the
    // cross. The label, from 16 with width w - 330, stops at w - 314, 14 short of it.
    const morvel::Rectangle<float> keyArea{w - 300, y + 3, 228, 24};
    if (recording) {
        g.setColour(theme::accent);
        g.drawRoundedRectangle(keyArea, 4.0f, 1.5f);
        g.setColour(morvel::Colour(0xffd6e6ff));
        g.setFont(theme::font(11.5f));
        g.drawText(tr("Press a key… (Esc: cancel)"), keyArea, morvel::Justification::centred, true);
    } else if (key.isNotEmpty()) {
        paintCaps(g, ShortcutsPanel::keyCaps(key), customised, keyArea);
    } else {
        g.setColour(theme::textDim);
        g.setFont(theme::font(11.5f));
        g.drawText(tr("Click to assign"), {w - 300, y + 3, 224, 24}, morvel::Justification::centredRight, true);
    }
    if (customised)
        theme::drawIcon(g, theme::Icon::reset, {w - 62, y + 7, 18, 16}, hovered ? kText : theme::textDim);
    if (hovered && key.isNotEmpty()) {
        g.setColour(kText);
        g.drawLine(w - 28, y + 10, w - 18, y + 20, 1.4f);
        g.drawLine(w - 18, y + 10, w - 28, y + 20, 1.4f);
    }
}

void ShortcutsList::paintConflict(morvel::Graphics& g, const Row& row) {
    const float w = float(getWidth()), y = float(row.y), h = float(row.height);
    g.setColour(morvel::Colour(0xff3a2f17));
    g.fillRect(morvel::Rectangle<float>(8, y + 2, w - 16, h - 4));
    g.setColour(kAmber);
    g.setFont(theme::font(11.5f));
    // Falls back to an empty name, so a strip painted after its conflict is gone does not read an
    // empty optional.
    const morvel::String holder = panel_.conflict ? labelOf(panel_.conflict->holder) : morvel::String();
    g.drawText(trf("Already used by \"{}\". Reassign it?", holder.toStdString()).toStringView(), {20, y, w - 230, h},
               morvel::Justification::centredLeft, true);
    // Both buttons must match the zones in mouseDown: w - 196 plus 92 ends at w - 104, and w - 98
    // plus 88 at w - 10, each from 6 to 28 down the row.
    g.setColour(theme::accent);
    g.fillRoundedRectangle({w - 196, y + 6, 92, 22}, 3.0f);
    g.setColour(morvel::Colour(0xffffffff));
    g.setFont(theme::font(11.0f, true));
    g.drawText(tr("Reassign"), {w - 196, y + 6, 92, 22}, morvel::Justification::centred, true);
    g.setColour(morvel::Colour(0xff34363c));
    g.fillRoundedRectangle({w - 98, y + 6, 88, 22}, 3.0f);
    g.setColour(morvel::Colour(0xffffffff));
    g.setFont(theme::font(11.0f));
    g.drawText(tr("Cancel"), {w - 98, y + 6, 88, 22}, morvel::Justification::centred, true);
}

}  // namespace ardel
