// The project panel's presses, selection, menus, drags, drops, deletion and dialogs.
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/ImportErrorView.h"
#include "app/model/values/ModelNames.h"
#include "app/panels/ProjectPanel.h"
#include "app/ui/Dialogs.h"
#include "app/ui/DragLabel.h"
#include "app/ui/PropertiesView.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace ardel {

using morvel::ModifierKeys;
using morvel::PopupMenu;
using morvel::String;

namespace {

bool isContextClick(const ModifierKeys& m) {
    // The right button, or the left one with Control (Super here).
    return (m.flags & ModifierKeys::rightButtonModifier) != 0 ||
           ((m.flags & ModifierKeys::leftButtonModifier) != 0 && m.isCtrlDown());
}

// The targeted video track, else the first one.
TrackRef targetedVideo(const Editor& editor) {
    const std::vector<Track>& video = editor.sequence.video;
    for (std::size_t i = 0; i < video.size(); ++i)
        if (video[i].targeted)
            return {TrackType::video, std::int32_t(i)};
    // Also the answer for a sequence without video tracks, so the index doesn't prove that the
    // track exists.
    return {TrackType::video, 0};
}

// Converts the pool's list to the string type the file filters take; it is asked afresh for each
// dialog, so the dialogs offer what the pool supports.
std::vector<std::string> mediaExtensions() {
    std::vector<std::string> out;
    for (const String& e : MediaPool::supportedExtensions())
        out.push_back(e.toStdString());
    return out;
}

std::vector<String> pathsOf(const std::vector<std::filesystem::path>& chosen) {
    std::vector<String> out;
    for (const std::filesystem::path& p : chosen)
        out.emplace_back(p.string());
    return out;
}

// A text-box dialog: one field, "OK" (1, Return) and "Cancel" (0, Escape); `onOk` runs with
// the field's text only while the panel lives.
void askText(morvel::Component* panel, const String& title, const String& message, const String& preset,
             std::function<void(const String&)> onOk) {
    auto* window = new morvel::AlertWindow(title, message, morvel::AlertWindow::NoIcon, panel);
    window->addTextEditor("name", preset);
    window->addButton(tr("OK"), 1, morvel::KeyPress(morvel::KeyPress::returnKey));
    window->addButton(tr("Cancel"), 0, morvel::KeyPress(morvel::KeyPress::escapeKey));
    // The text lives in a shared string that both callbacks hold, so the result handler needn't
    // touch the field. It starts as the preset, so OK without typing hands back the preset.
    auto text = std::make_shared<String>(preset);
    morvel::TextEditor* field = window->getTextEditor("name");
    field->onTextChanged = [text, field] { *text = field->getText(); };
    window->enterModalStateAsync(
        [alive = morvel::Component::SafePointer<morvel::Component>(panel), text, onOk = std::move(onOk)](int result) {
            // The dialog is asynchronous and the panel may be gone by the time it is answered;
            // onOk usually captures the panel, so it must not run then.
            if (alive != nullptr && result == 1)
                onOk(*text);
        });
}

}  // namespace

// Examples: "29,97" gives 29.97, an empty text gives 0, and "30 fps" gives nothing.
std::optional<double> readInterpretedRate(const String& text) {
    std::string s = text.toStdString();
    for (char& c : s)
        if (c == ',')
            c = '.';
    double value = 0.0;
    if (!s.empty()) {
        char* end = nullptr;
        value = std::strtod(s.c_str(), &end);
        // The number must reach the end of the text, which rejects trailing words and also a text
        // with no number in it.
        if (end != s.c_str() + s.size())
            return std::nullopt;
    }
    // strtod also accepts "inf" and "nan". The finite check is needed for the latter, since both
    // range comparisons are false for it.
    if (!std::isfinite(value) || value < 0.0 || value > 1000.0)
        return std::nullopt;
    return value;
}

morvel::Var ProjectPanel::dragDescription(std::int32_t itemId) {
    // The sign of the id becomes the type: -3 is sent as sequence 3, and itemDropped turns it
    // back. Subclips travel as "media" under their own id.
    if (itemId < 0)
        return morvel::Var::object({{"type", "sequence"}, {"id", std::int64_t(-itemId)}});
    return morvel::Var::object({{"type", "media"}, {"id", std::int64_t(itemId)}});
}

void ProjectPanel::showMenu(const PopupMenu& menu) {
    // Returns before a choice is made, so menu entries must capture by value what they need; the
    // rows may have been rebuilt when they run.
    menu.showMenuAsync(PopupMenu::Options{}.withMousePosition(), {});
}

void ProjectPanel::mouseDown(const morvel::MouseEvent& e) {
    // Allows one drag per press; mouseDrag sets it once the drag has begun.
    dragStarted_ = false;
    const morvel::Point<int> p{e.x, e.y};
    // The download's cell is not one of the rows, so it is tested before them. Its cancel button
    // reacts 3 pixels beyond its edges.
    if (downloadRunning()) {
        const morvel::Rectangle<int> entry = downloadEntryBounds();
        if (downloadCancelButton(entry).expanded(3, 3).contains(p)) {
            editor_.cancelDownload();
            repaint();
            return;
        }
        // A press on the entry ends here, leaving the selection as it was.
        if (entry.contains(p))
            return;
    }
    const auto held = rowsNow();
    const std::vector<Row>& rows = *held;
    const int i = indexIn(int(rows.size()), p);
    const bool context = isContextClick(e.mods);
    // Selecting a bin drops the item selection, and a press elsewhere drops the bin.
    // deleteSelected relies on this, as it looks at the bin first.
    if (i >= 0 && rows[std::size_t(i)].isBin) {
        const String name = rows[std::size_t(i)].info.name;
        selectedBin_ = name;
        primaryId_ = 0;
        selection_.clear();
        if (context) {
            // In a list only the first 20 pixels fold the bin, so its name can be pressed without
            // folding it; in icon mode the whole card does.
            showMenu(binMenu(name));
        } else if (e.x < 20 || iconMode_) {
            // erase returns 0 when the name wasn't there, which makes this pair a toggle.
            if (!collapsedBins_.erase(name))
                collapsedBins_.insert(name);
        }
        repaint();
        return;
    }
    selectedBin_ = {};
    // 0 stands for empty space; pressing there clears the selection.
    const std::int32_t g = i >= 0 ? rows[std::size_t(i)].info.id : 0;
    if (e.mods.isCommandDown() && g != 0) {
        // A plain press sets only primaryId_ and leaves the set empty, so the earlier item joins
        // here. Pressing A, then B with the modifier gives {A, B}.
        if (primaryId_ != 0)
            selection_.insert(primaryId_);
        if (!selection_.erase(g))
            selection_.insert(g);
        primaryId_ = g;
        repaint();
        return;
    }
    // A context click on a selected item keeps the whole selection for the menu to act on. Any
    // other press that gets here reduces it to the pressed item.
    if (!(context && selection_.contains(g)))
        selection_.clear();
    primaryId_ = g;
    repaint();
    if (!context)
        return;
    // The order matters: subclips and media both have positive ids, so the subclip lookup must
    // come before the media menu is taken as the rest.
    if (g == 0)
        showMenu(emptyAreaMenu());
    else if (editor_.subclip(primaryId_))
        showMenu(subclipMenu(primaryId_));
    else if (primaryId_ < 0)
        showMenu(sequenceMenu(primaryId_));
    else
        showMenu(mediaMenu(primaryId_));
}

void ProjectPanel::mouseDrag(const morvel::MouseEvent& e) {
    // Five pixels of movement separate a drag from a shaky click. Bins can't be dragged, since
    // pressing one sets primaryId_ to 0.
    if (dragStarted_ || primaryId_ == 0 || e.getDistanceFromDragStart() < 5.0f)
        return;
    auto* container = morvel::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    dragStarted_ = true;
    morvel::Image image;
    if (primaryId_ < 0) {
        const Sequence* s = editor_.findSequence(-primaryId_);
        image = dragLabelImage(s != nullptr ? s->name : tr("Sequence"), morvel::Colour(0xff4aa36b), {});
    } else {
        // A subclip has no pool record of its own, so its picture and name are looked up through
        // the media its range refers to.
        const Editor::ItemRange range = editor_.itemRange(primaryId_);
        const std::optional<Subclip> sub = editor_.subclip(primaryId_);
        const std::optional<MediaInfo> m = editor_.mediaPool.info(range.media);
        if (m && m->hasVideo) {
            // The picture is taken shortly after the subclip's start, or at 0.5 s for whole media,
            // rather than at the very first frame.
            if (auto t = editor_.mediaPool.thumbnail(range.media, sub ? sub->in + 0.1 : 0.5, 45); t && !t->isNull())
                image = *t;
        }
        // Covers media without video, an unknown item and a thumbnail that isn't available: the
        // drag then shows a name label.
        if (image.isNull())
            image = dragLabelImage(m ? m->name : tr("Media"),
                                   morvel::Colour(m && m->kind == MediaKind::audio ? 0xff3a9a72 : 0xff9285d6), {});
    }
    // Describes the primary item alone; itemDropped adds the rest of the selection itself.
    container->startDragging(dragDescription(primaryId_), this, image);
}

void ProjectPanel::mouseDoubleClick(const morvel::MouseEvent& e) {
    const auto held = rowsNow();
    const std::vector<Row>& rows = *held;
    const int i = indexIn(int(rows.size()), {e.x, e.y});
    // Bins come first because pressing one leaves primaryId_ at 0. For items the id set by the
    // preceding press is used, and its sign picks between opening a sequence and showing a source.
    if (i >= 0 && rows[std::size_t(i)].isBin)
        renameBinDialog(rows[std::size_t(i)].info.name);
    else if (i < 0)
        importDialog();
    else if (primaryId_ < 0)
        editor_.openSequence(-primaryId_);
    else if (primaryId_ > 0)
        openInSource(primaryId_);
}

void ProjectPanel::openInSource(std::int32_t id) {
    editor_.openItemInSource(id);
    // Runs after the Editor has opened the item, so the listener finds it loaded. The callback may
    // be unset.
    if (onOpenedInSource)
        onOpenedInSource();
}

// ---- menus ----

PopupMenu ProjectPanel::emptyAreaMenu() {
    PopupMenu m;
    m.addItem(tr("New Bin"), [this] { editor_.newBin(); });
    m.addItem(tr("Import..."), [this] { importDialog(); });
    return m;
}

PopupMenu ProjectPanel::binMenu(const String& name) {
    PopupMenu m;
    // The name is copied because the row it came from may no longer exist when the entry is
    // chosen.
    m.addItem(tr("Rename"), [this, name] { renameBinDialog(name); });
    m.addItem(tr("Delete Bin (items move out)"), [this, name] { editor_.deleteBin(name); });
    return m;
}

PopupMenu ProjectPanel::labelMenu(const std::vector<std::int32_t>& ids) {
    PopupMenu m;
    // With several items there is no single label to mark, and -1 matches none of the entries 0 to
    // 8.
    const int current = ids.size() == 1 ? editor_.labelOf(ids.front()) : -1;
    for (int label = 0; label <= 8; ++label) {
        const String text = label == 0 ? tr("None") : tr(String(labelName(label)));
        m.addItem(text, true, current == label, [this, ids, label] { editor_.setLabel(ids, label); });
    }
    return m;
}

PopupMenu ProjectPanel::subclipMenu(std::int32_t id) {
    PopupMenu m;
    // The playhead and the targeted track are read when an entry is chosen, not when the menu is
    // built. The flag means insert here, while the one in mediaMenu means overwrite.
    const auto place = [this, id](bool insert) {
        editor_.dropMedia(id, editor_.playhead, targetedVideo(editor_), insert);
    };
    m.addItem(tr("Open in Source Monitor"), [this, id] { openInSource(id); });
    m.addItem(tr("Insert at Playhead"), [place] { place(true); });
    m.addItem(tr("Overwrite at Playhead"), [place] { place(false); });
    m.addSeparator();
    m.addSubMenu(tr("Label"), labelMenu({id}));
    m.addItem(tr("Rename"), [this, id] { renameSubclipDialog(id); });
    // Deletes what is selected, not the captured id; the two agree because the press that opens
    // the menu sets primaryId_.
    m.addItem(tr("Clear"), [this] { deleteSelected(); });
    return m;
}

PopupMenu ProjectPanel::sequenceMenu(std::int32_t id) {
    PopupMenu m;
    // Labels are kept under the panel's negative id, while the Editor's sequence calls take the
    // positive one.
    const std::int32_t seq = -id;
    m.addSubMenu(tr("Label"), labelMenu({id}));
    m.addItem(tr("Open in Timeline"), [this, seq] { editor_.openSequence(seq); });
    m.addItem(tr("Insert at Playhead (Nest)"),
              [this, seq] { editor_.insertSequence(seq, editor_.playhead, targetedVideo(editor_), true); });
    m.addSeparator();
    m.addItem(tr("Delete"), [this, seq] {
        // An empty text means the sequence was deleted; otherwise it is the reason to show.
        if (const String reason = editor_.deleteSequence(seq); !reason.isEmpty())
            showMessage(this, tr("Sequence"), reason);
    });
    return m;
}

PopupMenu ProjectPanel::mediaMenu(std::int32_t id) {
    PopupMenu m;
    const std::optional<MediaInfo> media = editor_.mediaPool.info(id);
    std::vector<std::int32_t> ids(selection_.begin(), selection_.end());
    // An empty selection means a single pressed item. Entries that use ids act on the whole
    // selection, those that use id on the pressed item alone.
    if (ids.empty())
        ids = {id};
    m.addItem(tr("Create Multi-Camera Source Sequence"), [this, ids, id] {
        std::vector<std::int32_t> videos;
        // Sequences may be part of the selection, and their negative ids are left out. If nothing
        // remains, the pressed item stands in.
        for (std::int32_t i : ids)
            if (i > 0)
                videos.push_back(i);
        if (videos.empty())
            videos = {id};
        // 0 means that no sequence was made.
        if (editor_.createMulticam(videos) == 0)
            showMessage(this, tr("Multi-Camera"), tr("Select video clips (Ctrl for more than one)"));
    });
    m.addItem(tr("New Sequence From Clip"), [this, id] {
        // The new sequence comes first, then the clip is opened and placed at time 0.
        editor_.newSequence();
        editor_.openInSource(id);
        editor_.sourceToTimeline(true, id, 0, -1, -1, false, false);
    });
    m.addSeparator();
    m.addItem(tr("Open in Source Monitor"), [this, id] { openInSource(id); });
    const auto place = [this, id](bool overwrite) {
        // Opens the item through the Editor and not through the panel's openInSource, so
        // onOpenedInSource doesn't run and the Source tab isn't brought forward.
        editor_.openInSource(id);
        editor_.sourceToTimeline(overwrite, 0, editor_.playhead, -1, -1, false, false);
    };
    m.addItem(tr("Insert at Playhead"), [place] { place(false); });
    m.addItem(tr("Overwrite at Playhead"), [place] { place(true); });
    m.addSeparator();
    if (media && media->offline)
        m.addItem(tr("Link Media..."), [this, id] { linkMediaDialog(id); });
    // Proxies are created for the video items of the selection; sequences, audio and images are
    // dropped here.
    std::vector<std::int32_t> videoIds;
    for (std::int32_t i : ids)
        if (i > 0)
            if (const std::optional<MediaInfo> v = editor_.mediaPool.info(i); v && v->kind == MediaKind::video)
                videoIds.push_back(i);
    const bool proxyCreate = (!media || !media->offline) && !videoIds.empty();
    // Detaching concerns just the pressed item, so it can be offered without the create entry, and
    // the other way round.
    const bool proxyDetach = media && !media->offline && !media->proxy.isEmpty();
    if (proxyCreate || proxyDetach) {
        PopupMenu proxy;
        if (proxyCreate) {
            // The record lives until the Editor's timer collects the finished job.
            const bool running = editor_.proxyJob != nullptr;
            proxy.addItem(running ? tr("Creating Proxies...") : tr("Create Proxies"),
                          [this, videoIds] { editor_.createProxies(videoIds); });
        }
        if (proxyDetach)
            proxy.addItem(tr("Detach Proxy"), [this, id] { editor_.mediaPool.setProxy(id, {}); });
        m.addSubMenu(tr("Proxy"), std::move(proxy));
    }
    const std::pair<double, double> marks = editor_.sourceMarks(id);
    // A negative mark is an unset one, and one set mark is enough: (2.0, -1.0) enables the entry.
    // Images have no range to cut.
    const bool canSubclip = media && media->kind != MediaKind::image && (marks.first >= 0.0 || marks.second >= 0.0);
    m.addItem(tr("Make Subclip"), canSubclip, false, [this, id, marks] {
        // Uses the marks read when the menu was built. The new subclip becomes the primary item; 0
        // means none was made.
        if (const std::int32_t sub = editor_.makeSubclip(id, marks.first, marks.second, {}); sub != 0)
            primaryId_ = sub;
        else
            showMessage(this, tr("Make Subclip"), tr("Mark In and Out in the Source monitor first."));
    });
    if (media && media->kind == MediaKind::video && media->hasVideo)
        m.addItem(tr("Interpret Footage..."), [this, id] { interpretFootageDialog(id); });
    m.addSubMenu(tr("Label"), labelMenu(ids));
    if (media && !media->offline)
        m.addItem(tr("Replace Footage..."), [this, id] {
            // The record is read again, because the item may have been relinked or removed since
            // the menu was built.
            const std::optional<MediaInfo> now = editor_.mediaPool.info(id);
            if (!now)
                return;
            const auto chosen =
                morvel::openFileDialog(trf("Replace Footage: {}", now->name).toStdString(),
                                       std::vector<morvel::FileFilter>{{std::string(tr("Media")), mediaExtensions()}},
                                       morvel::File(now->path).getParentDirectory().getFullPathName().toStdString());
            if (!chosen)
                return;
            String error;
            if (!editor_.replaceFootage(id, String(chosen->string()), &error))
                showMessage(this, tr("Replace Footage"), error);
        });
    // Through the file manager helper, off the message thread: asking it may take seconds.
    m.addItem(tr("Show in File Manager"), [this, id] {
        if (const std::optional<MediaInfo> now = editor_.mediaPool.info(id))
            revealInFileManager(morvel::File(now->path));
    });
    m.addItem(tr("Properties..."), [this, id] { showMediaProperties(editor_, id, this); });
    m.addItem(tr("Clear"), [this] { deleteSelected(); });
    return m;
}

PopupMenu ProjectPanel::newItemMenu() {
    PopupMenu m;
    m.addItem(tr("New Bin"), [this] { editor_.newBin(); });
    m.addSeparator();
    // These entries read the playhead when chosen, so the item lands where it stands then.
    m.addItem(tr("Title / Graphic"), [this] { editor_.newTitle(editor_.playhead, 0.0, 0.0); });
    m.addItem(tr("Adjustment Layer"), [this] { editor_.newAdjustmentLayer(); });
    m.addItem(tr("Shape: Rectangle"), [this] { editor_.newShape(ShapeType::rectangle, editor_.playhead); });
    m.addItem(tr("Shape: Ellipse"), [this] { editor_.newShape(ShapeType::ellipse, editor_.playhead); });
    m.addItem(tr("Color Matte (Black)"), [this] { editor_.newColorMatte(0xff000000); });
    m.addItem(tr("Color Matte (White)"), [this] { editor_.newColorMatte(0xffffffff); });
    m.addItem(tr("Color Matte (Blue)"), [this] { editor_.newColorMatte(0xff2060c0); });
    m.addSeparator();
    m.addItem(tr("Sequence Settings..."), [this] { showSequenceSettings(editor_, this); });
    return m;
}

// ---- internal drags ----

bool ProjectPanel::isInterestedInDragSource(const SourceDetails& details) {
    const String type = details.description["type"].toString();
    // Only drags that began in this panel are taken; here a drop does nothing but move items
    // between bins.
    return details.sourceComponent == this && (type == "media" || type == "sequence");
}

void ProjectPanel::itemDragMove(const SourceDetails& details) {
    const auto held = rowsNow();
    const std::vector<Row>& rows = *held;
    const int i = indexIn(int(rows.size()), details.localPosition);
    // Only bin rows are marked as targets, although a drop on an item inside a bin goes to that
    // bin as well.
    dropTargetRow_ = i >= 0 && rows[std::size_t(i)].isBin ? i : -1;
    repaint();
}

void ProjectPanel::itemDragExit(const SourceDetails&) {
    dropTargetRow_ = -1;
    repaint();
}

void ProjectPanel::itemDropped(const SourceDetails& details) {
    dropTargetRow_ = -1;
    const auto held = rowsNow();
    const std::vector<Row>& rows = *held;
    const int i = indexIn(int(rows.size()), details.localPosition);
    // Stays empty for a drop on free space or on a row of depth 0, which moves the items out of
    // their bins.
    String bin;
    if (i >= 0 && rows[std::size_t(i)].isBin)
        bin = rows[std::size_t(i)].info.name;
    else if (i >= 0 && rows[std::size_t(i)].depth > 0)
        bin = editor_.binOf(rows[std::size_t(i)].info.id);
    std::int32_t dragged = std::int32_t(details.description["id"].toInt64());
    // Restores the panel's negative id, undoing dragDescription: sequence 3 becomes -3 again, the
    // form binItems is keyed by.
    if (details.description["type"].toString() == "sequence")
        dragged = -dragged;
    std::vector<std::int32_t> ids(selection_.begin(), selection_.end());
    // After a plain press the set is empty, so the dragged item must be added; within a multiple
    // selection it is already there and mustn't be listed twice.
    if (!selection_.contains(dragged))
        ids.push_back(dragged);
    editor_.moveToBin(ids, bin);
    repaint();
}

// ---- files from the system ----

bool ProjectPanel::isInterestedInFileDrag(const std::vector<String>&) {
    // Accepts files of every type; what can't be imported is reported after the drop.
    return true;
}

void ProjectPanel::fileDragEnter(const std::vector<String>&, int, int) {
    fileDragOver_ = true;
    repaint();
}

void ProjectPanel::fileDragExit(const std::vector<String>&) {
    fileDragOver_ = false;
    repaint();
}

void ProjectPanel::filesDropped(const std::vector<String>& files, int, int) {
    // Cleared here too, so that the drag mark doesn't depend on an exit event after the drop.
    fileDragOver_ = false;
    importFromChooser(files);
}

void ProjectPanel::importFromChooser(const std::vector<String>& paths) {
    editor_.importFiles(paths);
    // Read right after importFiles, so the list shown belongs to this import. Both the dialog and
    // file drops come through here.
    if (!editor_.importFailures().empty())
        showImportErrors(this, editor_.importFailures());
    repaint();
}

// ---- deletion ----

void ProjectPanel::deleteSelected() {
    // The bin wins over items, but a press never leaves both set.
    if (!selectedBin_.isEmpty()) {
        editor_.deleteBin(selectedBin_);
        selectedBin_ = {};
        return;
    }
    // Only the primary item is deleted. The sign settles sequences first, then the subclip lookup
    // separates subclips from media, as their ids are both positive.
    if (primaryId_ < 0) {
        if (const String reason = editor_.deleteSequence(-primaryId_); !reason.isEmpty())
            showMessage(this, tr("Sequence"), reason);
    } else if (primaryId_ == 0) {
        return;
    } else if (editor_.subclip(primaryId_)) {
        editor_.deleteSubclip(primaryId_);
    } else {
        editor_.removeMedia(primaryId_);
    }
    // Forgets the item so that a second call doesn't use an id that is gone.
    primaryId_ = 0;
}

// ---- dialogs ----

void ProjectPanel::renameBinDialog(const String& name) {
    askText(this, tr("Rename Bin"), tr("New name of the bin:"), name,
            [this, name](const String& text) { editor_.renameBin(name, text); });
}

void ProjectPanel::renameSubclipDialog(std::int32_t id) {
    const std::optional<Subclip> sub = editor_.subclip(id);
    // The subclip may have been deleted since the menu opened; then no dialog appears.
    if (!sub)
        return;
    askText(this, tr("Rename Subclip"), tr("Name of the subclip:"), sub->name,
            [this, id](const String& text) { editor_.renameSubclip(id, text); });
}

void ProjectPanel::interpretFootageDialog(std::int32_t id) {
    const std::optional<MediaInfo> media = editor_.mediaPool.info(id);
    if (!media)
        return;
    // 0 means the file's own rate is in use. The field then starts empty, and readInterpretedRate
    // turns an empty text back into 0.
    const double current = editor_.interpretedFps(id);
    askText(this, tr("Interpret Footage"),
            trf("The file is {:.3f} fps. Assume this frame rate instead (empty or 0: use the file's). Clips from "
                "this footage play at the matching speed, for example 60 fps footage assumed to be 30 fps plays at "
                "half speed.",
                media->fps),
            current > 0.0 ? String(fmt::format("{:.3f}", current)) : String(),
            [this, id](const String& text) { applyInterpretedRate(id, text); });
}

void ProjectPanel::applyInterpretedRate(std::int32_t id, const String& text) {
    // Unreadable text changes nothing, while 0 is passed on, since it asks for the file's own
    // rate.
    if (const std::optional<double> rate = readInterpretedRate(text))
        editor_.interpretFootage(id, *rate);
}

void ProjectPanel::importDialog() {
    const auto chosen = morvel::openItemsDialog(
        std::string(tr("Import")), std::vector<morvel::FileFilter>{{std::string(tr("Media")), mediaExtensions()}},
        editor_.projectFolder().getPath(), true, true, true);
    // An empty result means the dialog was cancelled, and no import starts.
    if (!chosen.empty())
        importFromChooser(pathsOf(chosen));
}

void ProjectPanel::importSequenceDialog() {
    const auto chosen = morvel::openFileDialog(
        std::string(tr("Import Image Sequence (select one image of the sequence)")),
        std::vector<morvel::FileFilter>{{std::string(tr("Images")), {"png", "jpg", "jpeg", "bmp", "gif"}}},
        editor_.projectFolder().getPath());
    if (!chosen)
        return;
    String error;
    // The user picks one image and the Editor finds the rest. A return of 0 is a failure,
    // explained in error.
    if (editor_.importImageSequence(String(chosen->string()), &error) == 0)
        showMessage(this, tr("Import Image Sequence"), error);
}

void ProjectPanel::linkMediaDialog(std::int32_t mediaId) {
    const std::optional<MediaInfo> media = editor_.mediaPool.info(mediaId);
    if (!media)
        return;
    // The recorded file may well be missing, so only its name and folder are used, for the title
    // and the starting place of the dialog.
    const morvel::File recorded(media->path);
    const auto chosen = morvel::openFileDialog(trf("Link Media: {}", recorded.getFileName()).toStdString(), {},
                                               recorded.getParentDirectory().getFullPathName().toStdString());
    if (!chosen)
        return;
    String error;
    // 0 means the link failed; the Editor's reason is put into the message.
    if (editor_.relinkMedia(mediaId, String(chosen->string()), &error) == 0)
        showMessage(this, tr("Link Media"), trf("Couldn't link: {}", error));
}

}  // namespace ardel
