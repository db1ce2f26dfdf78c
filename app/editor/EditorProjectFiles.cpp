// New, open and save: the operations that replace or store the whole project, and the title.
#include <algorithm>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/model/io/ProjectFile.h"
#include "app/model/io/RecentProjects.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

namespace {

// Swaps the whole project in the editor for an empty or loaded one, and writes it back to disk.
// Opening reads the file first, then goes through newProject to drop the old state, and only then
// fills the members. Both ways of saving gather the members into one ProjectData, pass it to the
// same writer function and, on success, meet in projectSaved, which updates path, lock, recent
// list and dirty state. Background saves are chained through lastSave_, so files are written in
// the order the saves were asked for.
std::int32_t largestSequenceId(const Sequence& active, const std::vector<Sequence>& others) {
    std::int32_t largest = active.id;
    for (const Sequence& other : others)
        largest = std::max(largest, other.id);
    return largest;
}

}  // namespace

// Collects the members into one value, so that the worker of a background save never reads the
// editor's own members while the user goes on editing.
ProjectData Editor::projectData(const Sequence& active) {
    ProjectData data;
    data.media = mediaPool.all();
    data.sequence = active;
    data.sequences = sequences;
    data.bins = bins;
    data.binItems = binItems;
    data.items = projectItems;
    data.sourceMarks = allSourceMarks();
    return data;
}

void Editor::newProject() {
    stopPlayback();
    discardAutosave();
    // Jobs started earlier carry the old generation in their tag; pollProxies, for one, drops
    // finished proxies whose generation no longer matches.
    ++projectGeneration;
    // An open gesture, trim mode and the selections name the old project's clips.
    gestureActive = gestureChanged = false;
    if (trimMode)
        exitTrimMode();
    mediaPool.clear();
    sequence = Sequence::makeDefault();
    sequence.name = trf("Sequence {:02}", 1);
    sequences.clear();
    bins.clear();
    binItems.clear();
    projectItems = {};
    savedSourceMarks.clear();
    sourceIn = sourceOut = -1.0;
    sourceMedia = 0;
    sourcePosition = 0.0;
    nextSequenceId = 2;
    libraryCache.reset();
    undoStack.clear();
    redoStack.clear();
    selection.clear();
    selectedGap.reset();
    selectedTransition.reset();
    selectedCaption = -1;
    primaryClip = 0;
    // An empty file releases the lock held so far and takes no new one.
    holdProjectLock(morvel::File());
    projectPath = morvel::File();
    playhead = 0;
    engine.setPosition(0.0);
    // Listeners are told only now, when every field already belongs to the new project.
    notify(&Listener::sequencesChanged);
    sequenceDidChange(true);
    setDirty(false);
    notify(&Listener::mediaListChanged);
    notify(&Listener::sourceChanged);
    notify(&Listener::playheadMoved);
    if (onTitleChanged)
        onTitleChanged();
}

// Returns the error text on failure, but also a list of missing media after a successful open, so
// text alone does not mean that the project failed to open. With takeLock false the project is
// open and no lock is held, as newProject has released the previous one.
morvel::String Editor::openProject(const morvel::String& path, bool takeLock) {
    auto opened = openProjectFile(path, true);
    if (!opened)
        return opened.getError();
    if (takeLock)
        holdProjectLock(projectPath);
    return opened.getValue();
}

std::optional<LockHolder> Editor::projectHeldElsewhere(const morvel::String& path) const {
    return otherLockHolder(morvel::File(path));
}

// Keeps at most one lock. lockedProject_ names a file only while its lock is really held: going
// from A to B releases A first, and if B cannot be locked the member stays empty.
void Editor::holdProjectLock(const morvel::File& file) {
    // Taken again for the same file too: a save made over another editor's lock takes it back.
    if (lockedProject_.getFullPathName().isNotEmpty() && !(file == lockedProject_))
        releaseProjectLock(lockedProject_);
    lockedProject_ = morvel::File();
    // A folder this user may not write still opens; it just goes unlocked.
    if (file.getFullPathName().isNotEmpty() && takeProjectLock(file))
        lockedProject_ = file;
}

// A file that fails to load returns before newProject, so the open project stays untouched.
// Locking is left to the caller; remember decides whether the path joins the recent list.
morvel::Result<morvel::String> Editor::openProjectFile(const morvel::String& path, bool remember) {
    const morvel::File file(path);
    auto loaded = loadProject(file);
    if (!loaded) {
        log::info("Open project FAILED '{}': {}", file.getFileName().toStringView(), loaded.getError().toStringView());
        return morvel::Result<morvel::String>::fail(loaded.error());
    }
    ProjectData& data = loaded.getValue();
    log::info("Open project '{}': {} media", file.getFileName().toStringView(), data.media.size());
    newProject();

    std::string missing;
    // Each record is imported under its saved id, because subclips, frame rate overrides and
    // source marks refer to media by id. An id of 0 means the import failed; the medium is then
    // kept as offline and its path is reported.
    for (const MediaInfo& record : data.media) {
        morvel::String ignored;
        const std::int32_t id =
            record.imageSequence
                ? mediaPool.importImageSequence(record.path, record.fps > 0.0 ? record.fps : 30.0, ignored, record.id)
                : mediaPool.importFile(record.path, ignored, record.id);
        if (id != 0) {
            if (record.proxy.isNotEmpty())
                mediaPool.setProxy(id, record.proxy);
            continue;
        }
        mediaPool.addOffline(record);
        // The line break goes before each path, so the final text reads as a heading followed by
        // one path per line.
        missing += '\n';
        missing += record.path.toStringView();
    }

    sequence = std::move(data.sequence);
    sequences = std::move(data.sequences);
    bins = std::move(data.bins);
    binItems = std::move(data.binItems);
    projectItems = std::move(data.items);
    // Missing media were added offline, so this drops only ids the file's media list lacks.
    std::erase_if(projectItems.subclips, [this](const Subclip& s) { return !mediaPool.info(s.media); });
    std::erase_if(projectItems.interpretFps, [this](const auto& entry) { return !mediaPool.info(entry.first); });
    savedSourceMarks.clear();
    for (const auto& [id, marks] : data.sourceMarks)
        if (mediaPool.info(id))
            savedSourceMarks.emplace(id, marks);
    sourceMedia = 0;
    sourceIn = sourceOut = -1.0;
    // The active sequence is kept apart from the others, so both are searched: active id 3 with
    // others 1 and 7 gives 8 as the next id.
    nextSequenceId = largestSequenceId(sequence, sequences) + 1;
    projectPath = file;
    if (remember)
        recent::add(path);

    // newProject has already announced an empty project; this second round announces the loaded
    // content.
    notify(&Listener::sequencesChanged);
    sequenceDidChange(true);
    setDirty(false);
    notify(&Listener::mediaListChanged);
    if (onZoomToFit)
        onZoomToFit();
    if (onTitleChanged)
        onTitleChanged();

    log::info("Sequence '{}': {}x{} {:.3f} fps, {} video / {} audio tracks{}", sequence.name.toStringView(),
              sequence.width, sequence.height, sequence.fps, sequence.video.size(), sequence.audio.size(),
              missing.empty() ? std::string() : ", missing media:" + missing);
    if (missing.empty())
        return morvel::Result<morvel::String>::ok({});
    return morvel::Result<morvel::String>::ok(morvel::String(tr("Missing media:") + missing));
}

namespace {

// Runs on the message thread for saveProject and on a worker for background saves, so it takes all
// it needs as parameters and touches no editor state. An empty writer selects the ordinary project
// writer; an empty result means success.
morvel::String written(const Editor::ProjectWriter& writer, const morvel::File& file, const ProjectData& data) {
    const auto saved = writer ? writer(file, data) : ardel::saveProject(file, data);
    if (saved)
        return {};
    log::info("Save project FAILED '{}': {}", file.getFileName().toStringView(), saved.getError().toStringView());
    return saved.getError();
}

}  // namespace

// Blocks until the file is written. A lock held elsewhere refuses the save before anything is
// written, and a failed write leaves path, lock and dirty state as they were.
morvel::String Editor::saveProject(const morvel::String& path, bool overrideLock) {
    const morvel::File file(path);
    if (const auto holder = otherLockHolder(file); holder && !overrideLock)
        return heldElsewhereText(file, *holder);
    if (lastSave_.valid())
        lastSave_.wait();  // an earlier background save must not land over this one
    morvel::String error = written(projectWriter, file, projectData(sequence));
    if (error.isEmpty())
        projectSaved(file, changeCounter, dirtyMarks);
    return error;
}

// When the lock is held elsewhere, done runs at once, before this returns. Otherwise it runs later
// from the message loop, and not at all if the editor has gone by then.
void Editor::saveProjectInBackground(const morvel::String& path, std::function<void(const morvel::String&)> done,
                                     bool overrideLock) {
    if (const auto holder = otherLockHolder(morvel::File(path)); holder && !overrideLock) {
        if (done)
            done(heldElsewhereText(morvel::File(path), *holder));
        return;
    }
    auto data = std::make_shared<const ProjectData>(projectData(sequence));
    const morvel::File file(path);
    // Read together with the data, so projectSaved can tell whether edits came after this state.
    const std::uint64_t change = changeCounter, marks = dirtyMarks;
    const std::weak_ptr<bool> alive = queueAlive;
    // The worker holds the previous save's future and waits for it first. That reference also
    // keeps the assignment to lastSave_ from blocking here, since the last future of a std::async
    // task waits for it when destroyed.
    lastSave_ = std::async(std::launch::async, [this, before = lastSave_, data = std::move(data), file, change, marks,
                                                alive, writer = projectWriter, done = std::move(done)] {
                    if (before.valid())
                        before.wait();
                    const morvel::String error = written(writer, file, *data);
                    // Editor state is changed back on the message thread, and this is used only
                    // after alive confirms that the editor still exists.
                    morvel::MessageLoop::getInstance().callAsync([this, alive, file, change, marks, error, done] {
                        const auto open = alive.lock();
                        if (!open || !*open)
                            return;
                        if (error.isEmpty())
                            projectSaved(file, change, marks);
                        if (done)
                            done(error);
                    });
                }).share();
}

// change and marks describe the state that was written, not the present one. If the save began at
// change 40 and an edit made it 41, path, lock and recent list are updated, but the project stays
// modified and its autosave is kept.
void Editor::projectSaved(const morvel::File& file, std::uint64_t change, std::uint64_t marks) {
    const bool unchanged = change == changeCounter && marks == dirtyMarks;
    // The autosave still holds what the file does not, while edits came after the state saved.
    if (unchanged)
        discardAutosave();
    projectPath = file;
    holdProjectLock(file);
    recent::add(file.getFullPathName());
    // The saved counts are stored rather than the current ones, so later edits still differ from
    // them.
    autosavedChange = change;
    autosavedDirtyMarks = marks;
    if (unchanged)
        setDirty(false);
    if (onTitleChanged)
        onTitleChanged();
}

// A project stored as Trip with unsaved edits gives "Ardel - Trip *"; one without a path shows the
// word for Untitled.
morvel::String Editor::title() const {
    const morvel::String name = projectPath.getFullPathName().isEmpty() ? morvel::String(tr("Untitled"))
                                                                        : projectPath.getFileNameWithoutExtension();
    return morvel::String(fmt::format("Ardel - {}{}", name.toStringView(), modified ? " *" : ""));
}

}  // namespace ardel
