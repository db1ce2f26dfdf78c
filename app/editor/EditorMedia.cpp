/*
 * Brings media into the project, points existing items at other files, and removes them again.
 * Imports walk files and folders by mutual recursion between importInto and importFolder, which
 * share a depth counter and a set of visited folders that importFiles resets. Relinking and
 * replacing change the pool's record first and, only if that succeeds, the clips, subclips and
 * source marks that depend on it. Failures come back as texts for the user, and changes mark the
 * project dirty.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"

namespace ardel {

namespace {

// The pattern comes from the translation at run time, so the compile-time check of the format
// string has to be bypassed.
morvel::String unsupportedText(const morvel::String& path) {
    return fmt::format(fmt::runtime(tr("{}: unsupported file")), morvel::File(path).getFileName().toStringView());
}

// The clips a new file of `seconds` can still feed; never lengthened.
void updateClipsForFootage(Sequence& sequence, std::int32_t mediaId, double seconds, const morvel::String& name) {
    // Visits each clip of the media on both kinds of track. All of them take the new length and
    // name; only those that play forward without a hold are trimmed, and only when the length is
    // known.
    for (auto* tracks : {&sequence.video, &sequence.audio})
        for (Track& track : *tracks)
            for (Clip& clip : track.clips) {
                if ((clip.kind != ClipKind::video && clip.kind != ClipKind::audio) || clip.media != mediaId)
                    continue;
                clip.srcLen = seconds;
                clip.name = name;
                if (seconds <= 0.0 || clip.reversed || clip.hold >= 0.0)
                    continue;
                // An in point past the new end has no picture or sound left to show, so the clip
                // starts from the beginning of the file.
                if (clip.in >= seconds)
                    clip.in = 0.0;
                // The whole sequence frames the remaining source can fill. A 4 s file with the in
                // point at 1 s, in a 25 fps sequence at speed 1, feeds 75 frames; at speed 2 it
                // feeds 37. The epsilon keeps a product just under a whole number from losing a
                // frame, and the floor on speed prevents a division by zero.
                const double frames =
                    std::floor((seconds - clip.in) * sequence.fps / std::max(clip.speed, 0.01) + kFrameEpsilon);
                // At least one frame remains, as a clip of no length could not be kept on the
                // track.
                const std::int64_t fed = std::max<std::int64_t>(1, static_cast<std::int64_t>(frames));
                if (fed < clip.dur) {
                    clip.dur = fed;
                    // The clip's end has moved, so what was set for its old end is cleared.
                    clip.tout.clear();
                }
            }
}

// Looks at video and audio clips only; for clips of other kinds the media number is not
// considered.
bool usesMedia(const Sequence& sequence, std::int32_t mediaId) {
    for (const auto* tracks : {&sequence.video, &sequence.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips)
                if ((clip.kind == ClipKind::video || clip.kind == ClipKind::audio) && clip.media == mediaId)
                    return true;
    return false;
}

// Drops the item's subclips that `gone` picks, with their labels and bin assignments.
template <typename Pick>
void dropSubclips(ProjectItems& items, std::map<std::int32_t, morvel::String>& binItems, std::int32_t mediaId,
                  Pick gone) {
    // The predicate also cleans up: erase_if calls it once for each subclip, so the label and bin
    // entry go together with the subclip they belong to.
    std::erase_if(items.subclips, [&](const Subclip& subclip) {
        if (subclip.media != mediaId || !gone(subclip))
            return false;
        items.labels.erase(subclip.id);
        binItems.erase(subclip.id);
        return true;
    });
}

}  // namespace

std::vector<morvel::String> Editor::importFiles(const std::vector<morvel::String>& paths) {
    // Cleared at the start only, so the diagnoses remain readable after the call, until the next
    // import. The visited folders serve a single import and are cleared at both ends.
    importFailures_.clear();
    importedFolders_.clear();
    importDepth_ = 0;
    std::vector<morvel::String> failures;
    importInto(paths, failures);
    importedFolders_.clear();
    return failures;
}

void Editor::importInto(const std::vector<morvel::String>& paths, std::vector<morvel::String>& failures) {
    // Local to each level of the recursion, so a folder's own call deals with what it imported,
    // and this level counts only its direct files.
    std::int32_t lastImported = 0;
    for (const morvel::String& path : paths) {
        const morvel::File file(path);
        if (file.isDirectory()) {
            importFolder(path, failures);
            continue;
        }
        // Held: a view of the temporary name would dangle by the time the log line is made.
        const morvel::String fileName = file.getFileName();
        if (MediaPool::isSupportedFile(path)) {
            // A failure does not stop the loop: its text goes into the list, its diagnosis into
            // importFailures_, and the next path follows.
            morvel::String error;
            if (const std::int32_t id = mediaPool.importFile(path, error); id != 0) {
                lastImported = id;
                continue;
            }
            failures.push_back(error);
            ImportFailure failure = diagnoseImport(path, error, true);
            log::info("Import failed '{}': {} (container '{}', video '{}', audio '{}')", fileName.toStringView(),
                      error.toStringView(), failure.detectedType.toStringView(), failure.videoCodec.toStringView(),
                      failure.audioCodec.toStringView());
            importFailures_.push_back(std::move(failure));
        } else {
            failures.push_back(unsupportedText(path));
            ImportFailure failure = diagnoseImport(path, {}, false);
            log::info("Import failed '{}': unsupported type ({})", fileName.toStringView(),
                      failure.detectedType.toStringView());
            importFailures_.push_back(std::move(failure));
        }
    }
    if (lastImported != 0) {
        setDirty(true);
        // Opens the last imported file only when the source is empty, so an import does not
        // displace what is being viewed.
        if (sourceMedia == 0)
            openInSource(lastImported);
    }
}

void Editor::importFolder(const morvel::String& folder, std::vector<morvel::String>& failures) {
    std::error_code error;
    // The canonical path resolves links, so a link back to a parent folder is recognised as
    // visited and cannot recurse for ever. The depth is tested before the insert, so a folder
    // refused for its depth is not recorded as visited.
    const std::filesystem::path real = std::filesystem::canonical(morvel::u8path(folder.toStringView()), error);
    if (error || importDepth_ >= morvel::File::kMaxSearchDepth || !importedFolders_.insert(real.string()).second)
        return;
    std::vector<std::string> entries;
    for (const morvel::File& child :
         morvel::File(folder).findChildFiles(morvel::File::files | morvel::File::directories, false))
        if (MediaPool::isSupportedFile(child.getFileName()))
            entries.push_back(child.getFullPathName().toStdString());
    // Sorted by full path, so the order of import does not depend on how the system lists the
    // folder.
    std::sort(entries.begin(), entries.end());
    std::vector<morvel::String> list(entries.begin(), entries.end());
    ++importDepth_;
    importInto(list, failures);
    --importDepth_;
}

// Returns the new media id, or 0 with the reason in error when the caller passed one.
std::int32_t Editor::importImageSequence(const morvel::String& path, morvel::String* error) {
    morvel::String message;
    const std::int32_t id = mediaPool.importImageSequence(path, sequence.fps, message);
    if (id == 0) {
        if (error != nullptr)
            *error = message;
        return 0;
    }
    setDirty(true);
    notify(&Listener::mediaListChanged);
    return id;
}

// Returns how many items were relinked: the requested one plus each offline item whose file name
// is found in the same folder. It returns 0 when the requested one fails, and then the others are
// not tried.
int Editor::relinkMedia(std::int32_t id, const morvel::String& path, morvel::String* error) {
    if (!mediaPool.info(id))
        return 0;
    morvel::String message;
    if (!mediaPool.relink(id, path, message)) {
        if (error != nullptr)
            *error = message;
        return 0;
    }
    int count = 1;
    const morvel::File folder = morvel::File(path).getParentDirectory();
    std::vector<MediaInfo> items = mediaPool.all();
    // By id, so the items are tried in the same order each time.
    std::sort(items.begin(), items.end(), [](const MediaInfo& a, const MediaInfo& b) { return a.id < b.id; });
    for (const MediaInfo& item : items) {
        if (item.id == id || !item.offline)
            continue;
        const morvel::File candidate = folder.getChildFile(morvel::File(item.path).getFileName().toStringView());
        // A neighbour that cannot be relinked just stays offline; its error is not reported, as
        // the user asked for another file.
        morvel::String ignored;
        if (candidate.exists() && mediaPool.relink(item.id, candidate.getFullPathName(), ignored))
            ++count;
    }
    setDirty(true);
    sequenceDidChange(true);
    notify(&Listener::mediaListChanged);
    notify(&Listener::renderEngineChanged);
    return count;
}

bool Editor::replaceFootage(std::int32_t id, const morvel::String& path, morvel::String* error) {
    const std::optional<MediaInfo> current = mediaPool.info(id);
    if (!current)
        return false;
    const auto fail = [error](const morvel::String& message) {
        if (error != nullptr)
            *error = message;
        return false;
    };
    morvel::String message;
    const bool supported = MediaPool::isSupportedFile(path);
    // An unsupported file never reaches the pool. The callback compares what was found with the
    // current item, and a non-empty text refuses it: a video file must replace video, and a
    // sound-only file cannot take its place. If no text was given, the unsupported message is
    // used.
    if (!supported || !mediaPool.replaceFile(id, path, message, [&current](const MediaInfo& found) {
            return found.kind == current->kind && found.hasVideo == current->hasVideo
                       ? morvel::String()
                       : tr("The new file must be the same kind of media (video, audio or picture).");
        }))
        return fail(message.isEmpty() ? unsupportedText(path) : message);
    // Read again, because the pool's record now describes the new file while current still holds
    // the old one.
    const std::optional<MediaInfo> now = mediaPool.info(id);
    const double seconds = now ? now->duration : 0.0;
    const morvel::String name = now ? now->name : morvel::File(path).getFileName();

    for (Sequence& other : sequences)
        updateClipsForFootage(other, id, seconds, name);
    edit("Replace Footage", [&](Sequence& active) { updateClipsForFootage(active, id, seconds, name); });

    // The saved marks were set on the old footage and may lie outside the new, so they are
    // dropped, and those in the source view are reset to -1.
    savedSourceMarks.erase(id);
    if (sourceMedia == id)
        sourceIn = sourceOut = -1.0;
    // Without a known length the subclips are left alone. For a new file of 5 s, a subclip from 6
    // to 8 is dropped and one from 3 to 8 ends at 5.
    if (seconds > 0.0) {
        // A subclip the new file no longer reaches goes with its label and bin.
        dropSubclips(projectItems, binItems, id, [seconds](const Subclip& subclip) { return subclip.in >= seconds; });
        for (Subclip& subclip : projectItems.subclips)
            if (subclip.media == id)
                subclip.out = std::min(subclip.out, seconds);
    }
    setDirty(true);
    notify(&Listener::mediaListChanged);
    notify(&Listener::renderEngineChanged);
    notify(&Listener::sourceChanged);
    log::info("Replace Footage: media {} -> '{}' ({:.2f} s)", id, morvel::File(path).getFileName().toStringView(),
              seconds);
    return true;
}

void Editor::removeMedia(std::int32_t id) {
    // Tested first, so removing an item this sequence does not use makes no edit step.
    if (usesMedia(sequence, id))
        edit("Remove Media", [id](Sequence& active) {
            for (auto* tracks : {&active.video, &active.audio})
                for (Track& track : *tracks)
                    std::erase_if(track.clips, [id](const Clip& clip) {
                        return (clip.kind == ClipKind::video || clip.kind == ClipKind::audio) && clip.media == id;
                    });
        });
    // The source view lets go of the item before the pool drops it.
    if (sourceMedia == id)
        openInSource(0);
    mediaPool.remove(id);
    dropSubclips(projectItems, binItems, id, [](const Subclip&) { return true; });
    // The labels are keyed by media ids as well as subclip ids, so the item's own entry is removed
    // separately from those of its subclips.
    projectItems.labels.erase(id);
    projectItems.interpretFps.erase(id);
    setDirty(true);
}

}  // namespace ardel
