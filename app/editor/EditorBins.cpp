/*
 * Sorts project items into named bins, labels them, cuts subclips out of media and overrides the
 * frame rate a medium is interpreted at. Bins, labels and rates are looked up by item id, media
 * and subclips sharing the same maps, and a missing entry means none. Changes to this data end in
 * projectItemsChanged, which marks the project dirty and tells the listeners without going through
 * edit. interpretFootage goes further and retimes the clips of the current sequence in an edit
 * step.
 */
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/model/edit/SpeedEdits.h"

namespace ardel {

namespace {

constexpr int kLabelCount = 8;

}  // namespace

void Editor::projectItemsChanged() {
    setDirty(true);
    notify(&Listener::mediaListChanged);
}

// Takes the lowest free number: beside Bin 1 and Bin 3 the new one is Bin 2.
morvel::String Editor::newBin() {
    for (int n = 1;; ++n) {
        morvel::String name = fmt::format(fmt::runtime(tr("Bin {}")), n);
        if (std::find(bins.begin(), bins.end(), name) == bins.end()) {
            bins.push_back(name);
            projectItemsChanged();
            return name;
        }
    }
}

void Editor::renameBin(const morvel::String& oldName, const morvel::String& newName) {
    // Items refer to their bin by name, so taking a name already in use would merge two bins.
    if (newName.isEmpty() || newName == oldName || std::find(bins.begin(), bins.end(), newName) != bins.end())
        return;
    std::replace(bins.begin(), bins.end(), oldName, newName);
    for (auto& [id, bin] : binItems)
        if (bin == oldName)
            bin = newName;
    projectItemsChanged();
}

void Editor::deleteBin(const morvel::String& name) {
    std::erase(bins, name);
    // The items themselves stay in the project and simply belong to no bin afterwards.
    std::erase_if(binItems, [&](const auto& entry) { return entry.second == name; });
    projectItemsChanged();
}

// An empty bin name takes the items out of their bins.
void Editor::moveToBin(const std::vector<std::int32_t>& ids, const morvel::String& bin) {
    for (const std::int32_t id : ids)
        if (bin.isEmpty())
            binItems.erase(id);
        else
            binItems[id] = bin;
    projectItemsChanged();
}

morvel::String Editor::binOf(std::int32_t id) const {
    const auto found = binItems.find(id);
    return found != binItems.end() ? found->second : morvel::String();
}

// A label outside 1 to kLabelCount clears the entry, which labelOf then reports as 0.
void Editor::setLabel(const std::vector<std::int32_t>& ids, int label) {
    for (const std::int32_t id : ids)
        if (label >= 1 && label <= kLabelCount)
            projectItems.labels[id] = label;
        else
            projectItems.labels.erase(id);
    projectItemsChanged();
    // The timeline colours clips by their media's label.
    notify(&Listener::sequenceChanged);
}

int Editor::labelOf(std::int32_t id) const {
    const auto found = projectItems.labels.find(id);
    return found != projectItems.labels.end() ? found->second : 0;
}

std::int32_t Editor::makeSubclip(std::int32_t mediaId, double in, double out, const morvel::String& name) {
    const std::optional<MediaInfo> item = mediaPool.info(mediaId);
    // NaN would pass the range comparisons below, so it is refused first.
    if (!item || item->kind == MediaKind::image || !std::isfinite(in) || !std::isfinite(out))
        return 0;
    // A negative out point, or one past the end, means up to the end of the medium.
    if (out < 0.0 || out > item->duration)
        out = item->duration;
    in = std::max(in, 0.0);
    // At least one sequence frame long, 0.04 s at 25 fps; the lower bound of 1 avoids dividing by
    // zero.
    if (out - in < 1.0 / std::max(sequence.fps, 1.0))
        return 0;
    Subclip subclip{kFirstSubclipId, mediaId, name, in, out};
    int siblings = 0;
    // One pass finds an id above every existing subclip's and counts those of the same medium, so
    // a third one is named with 03.
    for (const Subclip& existing : projectItems.subclips) {
        subclip.id = std::max(subclip.id, existing.id + 1);
        siblings += existing.media == mediaId ? 1 : 0;
    }
    if (subclip.name.isEmpty())
        subclip.name = fmt::format(fmt::runtime(tr("{} Subclip {:02}")),
                                   morvel::File(item->name).getFileNameWithoutExtension().toStringView(), siblings + 1);
    projectItems.subclips.push_back(subclip);
    // The subclip starts out in its medium's bin and with its label; later changes to either do
    // not carry over.
    if (const auto bin = binItems.find(mediaId); bin != binItems.end())
        binItems[subclip.id] = bin->second;
    if (const int label = labelOf(mediaId); label != 0)
        projectItems.labels[subclip.id] = label;
    projectItemsChanged();
    return subclip.id;
}

void Editor::renameSubclip(std::int32_t id, const morvel::String& name) {
    if (name.isEmpty())
        return;
    for (Subclip& subclip : projectItems.subclips)
        if (subclip.id == id)
            subclip.name = name;
    projectItemsChanged();
}

void Editor::deleteSubclip(std::int32_t id) {
    std::erase_if(projectItems.subclips, [id](const Subclip& subclip) { return subclip.id == id; });
    // The id can be given out again by makeSubclip, and a new subclip must not inherit these
    // entries.
    projectItems.labels.erase(id);
    binItems.erase(id);
    projectItemsChanged();
}

void Editor::openItemInSource(std::int32_t id) {
    const std::optional<Subclip> found = subclip(id);
    if (!found) {
        openInSource(id);
        return;
    }
    openInSource(found->media);
    // Set after openInSource, so that the subclip's own range is the one that stands.
    sourceIn = found->in;
    sourceOut = found->out;
    setSourcePosition(found->in);
    setDirty(true);
    notify(&Listener::sourceChanged);
}

double Editor::interpretedFps(std::int32_t mediaId) const {
    const auto found = projectItems.interpretFps.find(mediaId);
    return found != projectItems.interpretFps.end() ? found->second : 0.0;
}

void Editor::interpretFootage(std::int32_t mediaId, double fps) {
    const std::optional<MediaInfo> item = mediaPool.info(mediaId);
    if (!item || !(item->fps > 0.0))
        return;
    // Read before the map changes, since the clips are retimed by the ratio of new to old.
    const double oldSpeed = interpretedSpeed(mediaId);
    // Anything that is not a usable rate, or equals the medium's own, removes the override.
    if (std::isfinite(fps) && fps > 0.0 && std::abs(fps - item->fps) > 0.000001)
        projectItems.interpretFps[mediaId] = fps;
    else
        projectItems.interpretFps.erase(mediaId);
    const double newSpeed = interpretedSpeed(mediaId);
    projectItemsChanged();
    if (std::abs(newSpeed - oldSpeed) < 0.000000001)
        return;
    std::vector<std::pair<std::int32_t, double>> retimed;
    // Scaling keeps a speed the user gave the clip: at speed 2, a change of the interpreted speed
    // from 1 to 0.5 gives 0.5 * 2 / 1 = 1. Collecting first avoids an empty step when no clip uses
    // the medium.
    for (const auto* tracks : {&sequence.video, &sequence.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips)
                if ((clip.kind == ClipKind::video || clip.kind == ClipKind::audio) && clip.media == mediaId)
                    retimed.emplace_back(clip.id, newSpeed * clip.speed / oldSpeed);
    if (retimed.empty())
        return;
    edit("Interpret Footage", [&](Sequence& s) {
        for (const auto& [id, speed] : retimed)
            edit::setSpeed(s, {id}, speed, false);
    });
}

}  // namespace ardel
