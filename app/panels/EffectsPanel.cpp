/*
 * Turns the effect table, the transition names, the folded groups and the search text into one
 * flat list of rows, paints it and maps the mouse onto it. rows() has a Builder append headers and
 * items in display order, and painting, hit testing, dragging and double-clicking each call it
 * again instead of keeping a copy. A row index is therefore meaningful only while the folds and
 * the search text stay the same. A press stores such an index and toggles a header, a drag then
 * starts from the stored index, and a double-click applies the row under the mouse to the editor's
 * selected clips.
 */
#include "app/panels/EffectsPanel.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "app/ui/DragLabel.h"
#include "app/ui/Theme.h"
#include "framework/core/AsciiCase.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel {

using morvel::Colour;
using theme::Icon;

namespace {

// Rows start below the search field, which resized() places at 5 to 29. Painting, rowAt,
// rowCentreY and the scroll limit all count from here.
constexpr int kTop = 34;
constexpr int kRowHeight = 22;
constexpr Colour kTransitionBadge{0xff5a6fbf};
constexpr Colour kEffectBadge{0xff8a7cd0};

// Gives each category once, in sorted order. Intrinsic effects and those without a category are
// left out, so they never appear in the panel.
std::vector<std::string> categories(bool video) {
    std::vector<std::string> out;
    for (const EffectDef& d : allEffectDefs())
        if (d.video == video && !d.intrinsic && !d.category.empty() &&
            std::find(out.begin(), out.end(), d.category) == out.end())
            out.emplace_back(d.category);
    std::sort(out.begin(), out.end());
    return out;
}

// Holds the folded groups by reference, so it must not outlive the set it was given. The query has
// to be lower case already, because item() lowers only the label.
struct Builder {
    const std::set<std::string>& collapsed;
    std::string query;
    std::vector<EffectsPanel::Row> rows;

    // The header row is added even when its group is folded; the result tells the caller whether
    // to add the contents. A search opens every group, so that matches inside folded ones are
    // found.
    bool header(int depth, std::string label, std::string key) {
        const bool open = !collapsed.contains(key) || !query.empty();
        rows.push_back({depth, std::move(label), {}, std::move(key), true});
        return open;
    }
    void item(std::string_view label, const char* kind) {
        if (query.empty() || morvel::toLowerAscii(label).find(query) != std::string::npos)
            rows.push_back({2, std::string(label), kind, {}, false});
    }
    // Keys are the prefix plus the category name. The constructor forms the same keys to fold
    // groups, so the two must stay in step.
    void effects(bool video, const std::string& prefix) {
        for (const std::string& category : categories(video)) {
            if (!header(1, category, prefix + category))
                continue;
            for (const EffectDef& d : allEffectDefs())
                if (d.video == video && !d.intrinsic && d.category == category)
                    item(d.name, "effect");
        }
    }
    void transitions(int depth, std::string label, std::string key, std::initializer_list<TransitionType> types) {
        if (header(depth, std::move(label), std::move(key)))
            for (TransitionType t : types)
                item(transitionName(t), "transition");
    }
};

}  // namespace

EffectsPanel::EffectsPanel(Editor& editor) : editor_(editor) {
    setOpaque(true);
    search_.setFont(theme::font(12, false));
    search_.setColour(morvel::ColourId::textEditorBackground, Colour(0xff151515));
    search_.setColour(morvel::ColourId::textEditorText, Colour(0xffc8c8c8));
    search_.setColour(morvel::ColourId::textEditorOutline, Colour(0xff333333));
    search_.setColour(morvel::ColourId::textEditorFocusOutline, Colour(0xff2d8ceb));
    search_.setPlaceholder(tr("Search effects"), Colour(0xff8a8a8a));
    // Leaves room on the left for the magnifier, which paint() draws 4 pixels into the field and
    // 14 wide.
    search_.setIndents(24, 4);
    // Repainting is enough, since paint() asks for the rows again and they read the field's
    // current text.
    search_.onTextChanged = [this] { repaint(); };
    addAndMakeVisible(search_);
    // Audio effect categories start folded; the other groups start open.
    for (const std::string& category : categories(false))
        collapsed_.insert("ae/" + category);
}

std::vector<EffectsPanel::Row> EffectsPanel::rows() const {
    Builder b{collapsed_, morvel::toLowerAscii(search_.getText().toStdString()), {}};
    using T = TransitionType;
    if (b.header(0, "Audio Effects", "ae"))
        b.effects(false, "ae/");
    if (b.header(0, "Audio Transitions", "at"))
        b.transitions(1, "Crossfade", "at/c", {T(12), T(13)});
    if (b.header(0, "Video Effects", "ve"))
        b.effects(true, "ve/");
    if (b.header(0, "Video Transitions", "vt")) {
        // The numbers are raw TransitionType values and the order is the order shown. Renumbering
        // that enum would silently change what these groups contain.
        b.transitions(1, "Dissolve", "vt/d", {T(1), T(9), T(11), T(2), T(3)});
        b.transitions(1, "Slide & Wipe", "vt/s", {T(5), T(6), T(4)});
        b.transitions(1, "Zoom & Iris", "vt/z", {T(7), T(8), T(10)});
    }
    // The explicit move is needed because a member of a local object is not moved automatically on
    // return.
    if (b.query.empty())
        return std::move(b.rows);
    // A header stays only with a matching item in its subtree.
    std::vector<Row> kept;
    for (std::size_t i = 0; i < b.rows.size(); ++i) {
        bool keep = !b.rows[i].isHeader;
        // Looks ahead while rows are deeper than this one and stops at the first item. For depths
        // 0, 1, 1, 2 with only the last an item, the first depth 1 header meets another of equal
        // depth and is dropped, while the top header reaches the item and stays.
        for (std::size_t j = i + 1; !keep && j < b.rows.size() && b.rows[j].depth > b.rows[i].depth; ++j)
            keep = !b.rows[j].isHeader;
        if (keep)
            kept.push_back(b.rows[i]);
    }
    return kept;
}

int EffectsPanel::rowAt(int y) const {
    // Integer division rounds towards zero, so without this check a y just above the rows would
    // land on row 0.
    if (y < kTop)
        return -1;
    // With a scroll of 44, y 100 gives (100 + 44 - 34) / 22, which is row 5.
    const int i = (y + scrollY_ - kTop) / kRowHeight;
    return i < int(rows().size()) ? i : -1;
}

// Finds items only, and only those currently listed: one in a folded group gives -1. The result
// has the scroll taken off, so it can lie outside the visible area.
int EffectsPanel::rowCentreY(std::string_view label) const {
    const std::vector<Row> all = rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].isHeader && all[i].label == label)
            return kTop + kRowHeight * int(i) + kRowHeight / 2 - scrollY_;
    return -1;
}

void EffectsPanel::resized() {
    search_.setBounds(6, 5, std::min(getWidth(), 252) - 12, 24);
}

void EffectsPanel::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1e));
    const morvel::Rectangle<int> sb = search_.getBounds();
    theme::drawIcon(g, Icon::search, {float(sb.x + 4), float(sb.y + 5), 14.0f, 14.0f}, Colour(0xff8a8a8a));
    const int w = getWidth();
    const std::vector<Row> all = rows();
    g.saveState();
    g.reduceClipRegion(morvel::Rectangle<int>{0, kTop, w, std::max(0, getHeight() - kTop)});
    // Starts at the first row that can be visible. A scroll of 50 gives row 2 at y 28, partly
    // above kTop, and the clip cuts off that part.
    const int first = std::max(0, scrollY_ / kRowHeight);
    for (int i = first; i < int(all.size()); ++i) {
        const int y = kTop + kRowHeight * i - scrollY_;
        if (y >= getHeight())
            break;
        const Row& row = all[std::size_t(i)];
        const int x = 8 + 16 * row.depth;
        if (i == selectedRow_) {
            g.setColour(Colour(0xff2d4a6e));
            g.fillRect(morvel::Rectangle<int>{0, y, w, kRowHeight});
        }
        int textX = x + 24;
        if (row.isHeader) {
            const Colour dim(0xff8a8a8a);
            theme::drawIcon(g, collapsed_.contains(row.key) ? Icon::disclosureClosed : Icon::disclosureOpen,
                            {float(x), float(y + 5), 12.0f, 12.0f}, dim);
            theme::drawIcon(g, Icon::folder, {float(x + 14), float(y + 3), 16.0f, 16.0f}, dim);
            textX = x + 34;
        } else {
            const bool transition = row.kind == "transition";
            g.setColour(transition ? kTransitionBadge : kEffectBadge);
            g.fillRoundedRectangle({float(x + 2), float(y + 5), 16.0f, 12.0f}, 2.0f);
            g.setColour(Colour(0xffffffff));
            g.setFont(theme::font(8, true));
            g.drawText(transition ? "><" : "fx", {float(x + 2), float(y + 5), 16.0f, 12.0f},
                       morvel::Justification::centred, false);
        }
        g.setFont(theme::font(12, false));
        g.setColour(Colour(0xffc8c8c8));
        // Only headers are translated. Item labels stay as they are because a double-click looks
        // the effect or transition up by that text.
        const std::string label = row.isHeader ? std::string(tr(row.label.c_str())) : row.label;
        g.drawText(label, {float(textX), float(y), float(w - textX - 4), float(kRowHeight)},
                   morvel::Justification::centredLeft);
    }
    g.restoreState();
}

void EffectsPanel::mouseDown(const morvel::MouseEvent& e) {
    dragging_ = false;
    selectedRow_ = rowAt(e.y);
    const std::vector<Row> all = rows();
    if (selectedRow_ >= 0 && all[std::size_t(selectedRow_)].isHeader) {
        const std::string& key = all[std::size_t(selectedRow_)].key;
        // erase() returns 0 when the key was absent, so this toggles the fold. During a search the
        // list stays open and the change shows once the field is cleared.
        if (!collapsed_.erase(key))
            collapsed_.insert(key);
    }
    repaint();
}

void EffectsPanel::mouseDrag(const morvel::MouseEvent& e) {
    const std::vector<Row> all = rows();
    // The stored index is checked against a fresh list, which may be shorter than at the press.
    // dragging_ keeps later mouse moves from starting a second drag.
    if (dragging_ || selectedRow_ < 0 || selectedRow_ >= int(all.size()) || all[std::size_t(selectedRow_)].isHeader)
        return;
    if (e.getDistanceFromDragStart() < 5.0f)
        return;
    auto* container = morvel::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    dragging_ = true;
    const Row& row = all[std::size_t(selectedRow_)];
    const bool transition = row.kind == "transition";
    container->startDragging(
        morvel::Var::object({{"type", row.kind}, {"name", row.label}}), this,
        dragLabelImage(row.label, transition ? kTransitionBadge : kEffectBadge, transition ? "><" : "fx"));
}

void EffectsPanel::mouseDoubleClick(const morvel::MouseEvent& e) {
    const std::vector<Row> all = rows();
    const int i = rowAt(e.y);
    if (i < 0 || all[std::size_t(i)].isHeader)
        return;
    const Row& row = all[std::size_t(i)];
    // A copy, so that the loops do not walk the live selection while the editor is changing the
    // clips.
    const std::vector<std::int32_t> clips(editor_.selection.begin(), editor_.selection.end());
    if (row.kind == "effect") {
        if (const std::optional<EffectType> type = effectTypeFromName(row.label))
            for (std::int32_t clip : clips)
                editor_.addEffect(clip, *type);
        return;
    }
    if (const std::optional<TransitionType> type = transitionFromName(row.label))
        for (std::int32_t clip : clips) {
            // The transition goes on both ends of every selected clip.
            editor_.applyTransitionTo(clip, edit::Edge::start, *type);
            editor_.applyTransitionTo(clip, edit::Edge::end, *type);
        }
}

void EffectsPanel::mouseWheelMove(const morvel::MouseEvent&, const morvel::MouseWheelDetails& wheel) {
    scrollY_ -= int(wheel.deltaY * (wheel.isSmooth ? 60.0f : 120.0f));
    // The limit is the height of the rows less the space below kTop: 40 rows in a panel 500 high
    // allow 880 - 500 + 34 = 414. When everything fits, the scroll stays at 0.
    scrollY_ = std::clamp(scrollY_, 0, std::max(0, kRowHeight * int(rows().size()) - getHeight() + kTop));
    repaint();
}

}  // namespace ardel
