/*
 * Turns the Editor's sequences, media records, subclips and bins into the rows of the project
 * browser, and maps those rows to pixels and back. rowsNow caches in two stages: records first,
 * then rows filtered by the search or grouped by bin, each rebuilt when a comparison with its
 * sources fails. Geometry and hit tests share one cell table, and they limit the stored scroll
 * before they use it, so a shortened list can't be measured with an old offset. The view mode, its
 * icon flag, the two buttons and the chooser describe one state and change together in setView.
 */
#include "app/panels/ProjectPanel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/base/Language.h"
#include "app/ui/Preferences.h"
#include "framework/core/AsciiCase.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace ardel {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;
using theme::Icon;

namespace {

constexpr int kTopBar = 34;
constexpr int kHeader = 22;
constexpr int kBottomBar = 30;

struct Cell {
    int width, height;
};
// Indexed by View, so the order must follow that enum. Width 0 marks the two list views, whose
// rows span the panel; code that divides by the width must run in icon mode only.
constexpr Cell kCells[] = {{0, 26}, {0, 46}, {150, 120}, {240, 186}};

}  // namespace

ProjectPanel::ProjectPanel(Editor& editor)
    : editor_(editor),
      listViewButton_(Icon::list, tr("List View"), [this] { setView(list); }),
      iconViewButton_(Icon::grid, tr("Icon View"), [this] { setView(thumbnails); }),
      importButton_(Icon::folder, tr("Import... (Ctrl+I)"), [this] { importDialog(); }),
      newItemButton_(Icon::newItem, tr("New Item"),
                     [this] {
                         morvel::PopupMenu::Options at;
                         at.targetComponent = &newItemButton_;
                         newItemMenu().showMenuAsync(at, {});
                     }),
      clearButton_(Icon::trash, tr("Clear (Delete)"), [this] { deleteSelected(); }) {
    setOpaque(true);
    searchBox_.setFont(theme::font(12, false));
    searchBox_.setColour(morvel::ColourId::textEditorBackground, Colour(0xff151515));
    searchBox_.setColour(morvel::ColourId::textEditorText, Colour(0xffc8c8c8));
    searchBox_.setColour(morvel::ColourId::textEditorOutline, Colour(0xff333333));
    searchBox_.setColour(morvel::ColourId::textEditorFocusOutline, Colour(0xff2d8ceb));
    searchBox_.setPlaceholder(tr("Search"), Colour(0xff8a8a8a));
    searchBox_.setIndents(24, 4);
    // A repaint is enough: rowsNow compares the search text with the one its rows were built for.
    searchBox_.onTextChanged = [this] { repaint(); };
    for (morvel::Component* c : std::initializer_list<morvel::Component*>{
             &searchBox_, &listViewButton_, &iconViewButton_, &importButton_, &newItemButton_, &clearButton_})
        addAndMakeVisible(c);
    viewBox_.addItem(tr("List"), 1);
    viewBox_.addItem(tr("List with Thumbnails"), 2);
    viewBox_.addItem(tr("Thumbnails"), 3);
    viewBox_.addItem(tr("Large Thumbnails"), 4);
    viewBox_.onChange = [this] {
        // Chooser ids are the View value plus one; the range check keeps the cast inside the enum
        // and kCells.
        if (const int id = viewBox_.getSelectedId(); id >= 1 && id <= 4)
            setView(View(id - 1));
    };
    addAndMakeVisible(&viewBox_);
    // The stored number is clamped because view_ indexes kCells directly.
    view_ = View(std::clamp(editor_.projectView, 0, 3));
    iconMode_ = view_ >= thumbnails;
    // Set silently, otherwise onChange would run setView while the panel is still being built.
    viewBox_.setSelectedId(view_ + 1, morvel::noNotification);
    listViewButton_.active = !iconMode_;
    iconViewButton_.active = iconMode_;
    editor_.listeners.push_back(this);
}

ProjectPanel::~ProjectPanel() {
    // The Editor's list holds a plain pointer, so it must go before the panel does.
    std::erase(editor_.listeners, this);
}

std::shared_ptr<const std::vector<ProjectPanel::Row>> ProjectPanel::rowsNow() const {
    // The revision is read before the records: a change after it shows as a new revision.
    const std::uint64_t poolRevision = editor_.mediaPool.revision();
    std::vector<Editor::SequenceInfo> sequences = editor_.sequenceList();
    if (!entries_ || entries_->poolRevision != poolRevision || entries_->sequences != sequences ||
        entries_->subclips != editor_.projectItems.subclips) {
        entries_ = buildEntries(poolRevision, std::move(sequences));
        // Counts the builds, so that the rows can tell with one comparison whether their entries
        // are still the current ones.
        ++entriesBuilt_;
    }
    const RowSource* s = rowSource_ ? &*rowSource_ : nullptr;
    if (rows_ != nullptr && s != nullptr && s->entriesBuilt == entriesBuilt_ && s->bins == editor_.bins &&
        s->binItems == editor_.binItems && s->collapsed == collapsedBins_ && s->search == searchBox_.getText())
        return rows_;
    // New rows go into a new vector instead of overwriting the old one, which a caller may still
    // be reading through its shared pointer.
    rows_ = std::make_shared<const std::vector<Row>>(buildRows());
    rowSource_ = RowSource{entriesBuilt_, editor_.bins, editor_.binItems, collapsedBins_, searchBox_.getText()};
    return rows_;
}

ProjectPanel::Entries ProjectPanel::buildEntries(std::uint64_t poolRevision,
                                                 std::vector<Editor::SequenceInfo> sequences) const {
    Entries built{poolRevision, std::move(sequences), editor_.projectItems.subclips, {}, {}};
    std::vector<MediaInfo>& entries = built.records;
    for (const Editor::SequenceInfo& s : built.sequences) {
        MediaInfo m;
        // Sequences share one id space with media and subclips by taking the negative: sequence 3
        // becomes -3. Presses, drags and deletion tell them apart by this sign.
        m.id = -s.id;
        m.name = s.active ? morvel::String(s.name.toStdString() + tr("  (open)")) : s.name;
        m.fps = s.fps;
        // Frames to seconds: 250 frames at 25 fps give 10. A rate of 0 gives a duration of 0
        // instead of a division by zero.
        m.duration = s.fps > 0.0 ? double(s.duration) / s.fps : 0.0;
        m.width = s.width;
        m.height = s.height;
        m.codec = s.multicam ? "multicam" : "sequence";
        entries.push_back(std::move(m));
    }
    // Each media item's subclips in the Editor's order, found once rather than per item.
    std::multimap<std::int32_t, const Subclip*> subclipsOf;
    // The map points into built.subclips, which must not change while it is in use. Equal keys
    // keep their insertion order, so each item's subclips stay in the Editor's order.
    for (const Subclip& s : built.subclips)
        subclipsOf.emplace(s.media, &s);
    for (MediaInfo& media : editor_.mediaPool.all()) {
        const std::int32_t mediaId = media.id;
        entries.push_back(media);
        for (auto [at, end] = subclipsOf.equal_range(mediaId); at != end; ++at) {
            const Subclip& s = *at->second;
            // A subclip starts as a copy of its media record, keeping fields such as size and
            // rate, then gets its own id, name and length: in 2.0 and out 5.5 give 3.5 s.
            MediaInfo m = media;
            m.id = s.id;
            m.name = s.name;
            m.duration = s.out - s.in;
            m.codec = "subclip";
            m.proxy = {};
            entries.push_back(std::move(m));
        }
    }
    // Runs parallel to the records: buildRows uses the same index for both, so neither may be
    // reordered alone.
    built.lowerNames.reserve(entries.size());
    for (const MediaInfo& m : entries)
        built.lowerNames.push_back(morvel::toLowerAscii(m.name.toStdString()));
    return built;
}

std::vector<ProjectPanel::Row> ProjectPanel::buildRows() const {
    const std::vector<MediaInfo>& entries = entries_->records;
    std::vector<Row> rows;
    const std::string needle = morvel::toLowerAscii(searchBox_.getText().toStdString());
    // A search gives a flat list: no bin rows, depth 0, and items of collapsed bins are found too.
    if (!needle.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries_->lowerNames[i].find(needle) != std::string::npos)
                rows.push_back({entries[i], false, 0});
        return rows;
    }
    // Points at the bin name inside the Editor's map, or stays null for an item without an entry
    // there.
    std::vector<const morvel::String*> binOf(entries.size(), nullptr);
    std::map<morvel::String, std::vector<std::size_t>> inBin;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (const auto found = editor_.binItems.find(entries[i].id); found != editor_.binItems.end()) {
            inBin[found->second].push_back(i);
            binOf[i] = &found->second;
        }
    rows.reserve(entries.size() + editor_.bins.size());
    for (const morvel::String& bin : editor_.bins) {
        Row binRow;
        binRow.info.name = bin;
        binRow.isBin = true;
        rows.push_back(std::move(binRow));
        const auto members = inBin.find(bin);
        // A collapsed or empty bin keeps its own row and adds no others.
        if (collapsedBins_.contains(bin) || members == inBin.end())
            continue;
        for (const std::size_t i : members->second)
            rows.push_back({entries[i], false, 1});
        inBin.erase(members);  // a name listed twice takes its items once
    }
    // Items outside bins follow after the bins. With item 1 in bin A and item 2 in none, the rows
    // are A, 1, 2; with A collapsed they are A, 2.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (binOf[i] == nullptr || binOf[i]->isEmpty())
            rows.push_back({entries[i], false, 0});
    return rows;
}

bool ProjectPanel::downloadRunning() const {
    return editor_.download != nullptr && !editor_.download->done.load();
}

int ProjectPanel::rowHeight() const {
    return kCells[view_].height;
}

int ProjectPanel::top() const {
    return iconMode_ ? kTopBar : kTopBar + kHeader;
}

int ProjectPanel::columns() const {
    // Valid in icon mode only, as list cells have width 0. At least one column, so a narrow panel
    // never yields a zero divisor; 320 pixels with 150 pixel cells give 2.
    return std::max(1, getWidth() / kCells[view_].width);
}

Rectangle<int> ProjectPanel::listArea() const {
    const int t = top();
    return {0, t, getWidth(), std::max(getHeight() - t - kBottomBar, 0)};
}

int ProjectPanel::contentHeight(int rowCount) const {
    if (!iconMode_)
        return rowCount * rowHeight();
    const int c = columns();
    // Rounds up to whole lines: 7 rows in 3 columns take 3 lines.
    return rowHeight() * ((rowCount + c - 1) / c);
}

int ProjectPanel::maxScroll() const {
    // A running download takes one more cell after the last row, so the scroll range must include
    // it.
    const int n = int(items().size()) + (downloadRunning() ? 1 : 0);
    return std::max(0, contentHeight(n) - listArea().height);
}

int ProjectPanel::clampScroll(int rowCount) const {
    const int n = rowCount + (downloadRunning() ? 1 : 0);
    // Writes the mutable scroll although the method is const, so that painting, measuring and hit
    // tests agree on one offset.
    scrollY_ = std::clamp(scrollY_, 0, std::max(0, contentHeight(n) - listArea().height));
    return scrollY_;
}

// Expects a scroll that is already clamped. The index may equal the row count, which gives the
// download's cell.
Rectangle<int> ProjectPanel::boundsAt(int index) const {
    const int h = rowHeight();
    if (!iconMode_)
        return {0, top() + index * h - scrollY_, getWidth(), h};
    const int c = columns();
    const int w = kCells[view_].width;
    return {(index % c) * w, top() + (index / c) * h - scrollY_, w, h};
}

Rectangle<int> ProjectPanel::itemBounds(int index) const {
    clampScroll(int(items().size()));
    return boundsAt(index);
}

Rectangle<int> ProjectPanel::boundsOfItem(std::int32_t id) const {
    const auto held = rowsNow();
    const std::vector<Row>& rows = *held;
    clampScroll(int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].isBin && rows[i].info.id == id)
            return boundsAt(int(i));
    // An item that is hidden by the search or sits in a collapsed bin has no row and gets an empty
    // rectangle.
    return {};
}

int ProjectPanel::indexAt(morvel::Point<int> p) const {
    return indexIn(int(items().size()), p);
}

int ProjectPanel::indexIn(int rowCount, morvel::Point<int> p) const {
    clampScroll(rowCount);
    // Checked first, since rows scrolled beneath the top or bottom bar still have bounds there and
    // must not take the press.
    if (!listArea().contains(p))
        return -1;
    const int line = (p.y - top() + scrollY_) / rowHeight();
    // The strip right of the last whole column belongs to no cell. At width 320 with 150 pixel
    // cells, x 310 gives column 2 of 2, hence -1; otherwise it would hit the first cell of the
    // next line.
    const int i =
        iconMode_ ? (p.x / kCells[view_].width < columns() ? line * columns() + p.x / kCells[view_].width : -1) : line;
    return i >= 0 && i < rowCount && boundsAt(i).contains(p) ? i : -1;
}

void ProjectPanel::setView(View v) {
    view_ = v;
    iconMode_ = v >= thumbnails;
    listViewButton_.active = !iconMode_;
    iconViewButton_.active = iconMode_;
    listViewButton_.repaint();
    iconViewButton_.repaint();
    // Silent, as onChange would call back into setView.
    viewBox_.setSelectedId(v + 1, morvel::noNotification);
    // Row heights and columns differ between views, so the old offset would point at other items.
    scrollY_ = 0;
    // Preferences are written only when the view really changes, not when the current one is
    // chosen again.
    if (editor_.projectView != v) {
        editor_.projectView = v;
        Preferences::from(editor_).save(Preferences::file());
    }
    resized();
    repaint();
}

Rectangle<int> ProjectPanel::downloadEntryBounds() const {
    if (!downloadRunning())
        return {};
    const int n = int(items().size());
    clampScroll(n);
    return boundsAt(n);
}

Rectangle<int> ProjectPanel::downloadCancelButton(Rectangle<int> entry) const {
    if (iconMode_)
        return {entry.getRight() - 30, entry.y + 8, 22, 22};
    return {entry.getRight() - 28, entry.y + (entry.height - 20) / 2, 20, 20};
}

void ProjectPanel::resized() {
    const int w = getWidth();
    const int h = getHeight();
    const Rectangle<int> bar{6, 5, std::max(w - 12, 0), std::max(std::min(h, kTopBar) - 10, 0)};
    // The view chooser keeps room for its longest choice; the search field gives it up. Its
    // font follows its height, so that comes first.
    viewBox_.setSize(viewBox_.getWidth(), 24);
    const morvel::Font font = morvel::lookAndFeelOf(viewBox_).getComboBoxFont(viewBox_);
    int choice = 0;
    for (int i = 0; i < viewBox_.getNumItems(); ++i)
        choice = std::max(choice, int(std::ceil(font.getStringWidth(viewBox_.getItemText(i).toStdString()))));
    const int need = choice + 12 + 24;
    // Example: with a bar of 300 and a need of 120, 240 would leave 60, so the search shrinks to
    // 174 and the chooser gets its 120 with a gap of 6.
    int searchWidth = std::min(240, bar.width);
    if (bar.width - searchWidth < need + 6)
        searchWidth = std::max(bar.width - need - 6, 0);
    searchBox_.setBounds(bar.x, bar.y, searchWidth, 24);
    const int r = bar.width - searchWidth;
    const int boxWidth = std::max(0, std::min(r, std::max(std::clamp(r, 190, 250) - 80, need)));
    viewBox_.setBounds(bar.getRight() - boxWidth, bar.y, boxWidth, 24);
    // In a panel too short for both bars the bottom one gives way: height 50 leaves it 16 pixels.
    const int bottom = std::max(std::min(h - kTopBar, kBottomBar), 0);
    const int by = h - bottom + 3;
    listViewButton_.setBounds(4, by, 26, 24);
    iconViewButton_.setBounds(30, by, 26, 24);
    importButton_.setBounds(w - 82, by, 26, 24);
    newItemButton_.setBounds(w - 56, by, 26, 24);
    clearButton_.setBounds(w - 30, by, 26, 24);
}

void ProjectPanel::mouseWheelMove(const morvel::MouseEvent&, const morvel::MouseWheelDetails& wheel) {
    const int step = int(wheel.deltaY * (wheel.isSmooth ? 60.0f : 120.0f));
    // A positive delta moves towards the top of the list.
    scrollY_ = std::clamp(scrollY_ - step, 0, maxScroll());
    repaint();
}

void ProjectPanel::mouseMove(const morvel::MouseEvent& e) {
    std::int32_t id = 0;
    double fraction = 0.0;
    if (iconMode_) {
        const auto held = rowsNow();
        const std::vector<Row>& rows = *held;
        const int i = indexIn(int(rows.size()), {e.x, e.y});
        // Only items with a picture react to the pointer; sequences are left out by their negative
        // ids.
        if (i >= 0 && !rows[std::size_t(i)].isBin && rows[std::size_t(i)].info.id >= 1 &&
            rows[std::size_t(i)].info.hasVideo) {
            const Rectangle<int> r = boundsAt(i);
            if (e.x >= r.x + 6 && e.x < r.x + 6 + (r.width - 12) && e.y >= r.y + 4 && e.y < r.y + r.height - 34) {
                id = rows[std::size_t(i)].info.id;
                const double f = std::clamp(double(e.x - (r.x + 6)) / double(r.width - 12), 0.0, 1.0);
                // Snapping to 24ths keeps small pointer moves from repainting. In a 138 pixel wide
                // picture, 50 pixels in is 0.362, which becomes 9/24 = 0.375. The cap at 0.98
                // stays short of the very end.
                fraction = std::min(std::round(f * 24.0) / 24.0, 0.98);
            }
        }
    }
    if (id != hoverId_ || fraction != hoverFraction_) {
        hoverId_ = id;
        hoverFraction_ = fraction;
        repaint();
    }
}

void ProjectPanel::mouseExit(const morvel::MouseEvent&) {
    if (hoverId_ != 0) {
        hoverId_ = 0;
        repaint();
    }
}

void ProjectPanel::renderCacheChanged() {
    // Other render cache news doesn't concern this panel, so it repaints only for a download.
    if (downloadRunning() || downloadShown_)
        repaint();
}

}  // namespace ardel
