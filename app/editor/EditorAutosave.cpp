// The autosave written by the timer, and recovery from the autosaves that a crash left behind.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app/base/AppFolders.h"
#include "app/base/ProcessHelpers.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/model/io/ProjectFile.h"
#include "framework/system/SystemStats.h"
#include "framework/system/Time.h"

namespace ardel {

namespace {

// The name part of an untitled project's autosave ("Untitled" in Turkish, in every language).
constexpr const char* kUntitledAutosaveName = "Ads\xc4\xb1z";
// A companion holds a process id in decimal; anything longer is no companion this program wrote.
constexpr std::uint64_t kMaxPidFileBytes = 32;
// The longest one-shot wait (an interval of two hours is the preferences' largest).
constexpr int kLongestTimerMs = 24 * 3600 * 1000;

morvel::File companionOf(const morvel::File& autosave) {
    return morvel::File(autosave.getFullPathName() + ".pid");
}

// The process id the companion names; 0 when it is missing or holds anything else.
std::int64_t writerOf(const morvel::File& autosave) {
    const auto text = companionOf(autosave).loadFileAsString(kMaxPidFileBytes);
    if (!text)
        return 0;
    const std::string_view digits = text->toStringView();
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return id > 0 ? id : 0;
}

bool writtenByThisProcess(const morvel::File& autosave) {
    return writerOf(autosave) == currentProcessId();
}

// True when the companion names a running process other than this one.
bool ownedByAnotherRunningProcess(const morvel::File& autosave) {
    const std::int64_t id = writerOf(autosave);
    return id > 0 && id != currentProcessId() && processIsRunning(id);
}

void removeWithCompanion(const morvel::File& autosave) {
    (void)autosave.deleteFile();
    (void)companionOf(autosave).deleteFile();
}

}  // namespace

morvel::File Editor::defaultAutosaveDir() {
    if (const auto folder = morvel::SystemStats::getEnvironmentVariable("ARDEL_AUTOSAVE_DIR");
        folder && folder->isNotEmpty())
        return morvel::File(*folder);
    return appDataDir().getChildFile("Autosave");
}

morvel::File Editor::autosavePath() const {
    const bool untitled = projectPath.getFullPathName().isEmpty();
    const morvel::String name =
        untitled ? morvel::String(kUntitledAutosaveName) : projectPath.getFileNameWithoutExtension();
    const std::uint64_t hash =
        untitled ? runTag.hash() : morvel::String(projectPath.getFullPathName() + "\n" + runTag).hash();
    return autosaveDir.getChildFile(fmt::format("{}-{:016x}.ardel", name.toStringView(), hash));
}

void Editor::autosaveIfDue(double steadyNow) {
    if (!(autosaveSeconds > 0.0)) {
        lastAutosave = 0.0;
        return;
    }
    const double now = autosaveClock ? autosaveClock() : steadyNow;
    if (lastAutosave == 0.0)
        lastAutosave = now;
    // While a gesture is open the check repeats, so the autosave follows the gesture's end.
    if (now - lastAutosave < autosaveSeconds || gestureActive)
        return;
    lastAutosave = now;
    autosaveArmed_ = false;
    autosaveNow();
}

bool Editor::autosavePending() const {
    return autosaveSeconds > 0.0 && modified && (changeCounter != autosavedChange || dirtyMarks != autosavedDirtyMarks);
}

int Editor::autosaveDelayMs() {
    const double now = autosaveClock ? autosaveClock() : jobs::steadySeconds();
    if (lastAutosave == 0.0)
        lastAutosave = now;
    if (!autosaveArmed_) {
        const double skipped = std::floor((now - lastAutosave) / autosaveSeconds);
        if (skipped >= 1.0)
            lastAutosave += skipped * autosaveSeconds;
    }
    // Due already: an overdue check waits for a gesture to end, looked at on every idle tick.
    const double wait = lastAutosave + autosaveSeconds - now;
    if (!(wait > 0.0))
        return editor::kIdleTickMilliseconds;
    return int(std::min(std::ceil(wait * 1000.0), double(kLongestTimerMs)));
}

bool Editor::autosaveNow() {
    if (!modified || (changeCounter == autosavedChange && dirtyMarks == autosavedDirtyMarks))
        return false;
    ProjectData data = projectData(gestureActive ? gestureStart.sequence : sequence);
    data.autosaveOf = projectPath.getFullPathName();
    data.savedAt = morvel::Time::currentTimeMillis() / 1000;
    (void)autosaveDir.createDirectory();
    const morvel::File target = autosavePath();
    keepLeftAutosave(target);
    if (!ardel::saveProject(target, data))
        return false;
    // Rewritten only when it names another process: every autosave of a run writes the same.
    const morvel::File companion = companionOf(target);
    const std::string id = std::to_string(currentProcessId());
    if (const auto held = companion.loadFileAsString(kMaxPidFileBytes); !held || held->toStringView() != id)
        (void)companion.replaceWithText(id);
    // Mid-gesture the file holds the state before the gesture: the gesture's changes are still
    // to be written once it ends.
    if (!gestureActive) {
        autosavedChange = changeCounter;
        autosavedDirtyMarks = dirtyMarks;
    }
    return true;
}

void Editor::discardAutosave() {
    const morvel::File autosave = autosavePath();
    if (writtenByThisProcess(autosave))
        removeWithCompanion(autosave);
}

// An autosave at the name this one is about to take, written by a run that has ended, is the
// only copy of that run's changes: it moves to a name of its own, still offered for recovery.
void Editor::keepLeftAutosave(const morvel::File& target) {
    if (!target.existsAsFile() || writtenByThisProcess(target) || ownedByAnotherRunningProcess(target))
        return;
    const morvel::File kept =
        autosaveDir.getNonexistentChildFile(target.getFileNameWithoutExtension() + " left", ".ardel", false);
    if (!target.moveFileTo(kept))
        return;
    (void)companionOf(target).moveFileTo(companionOf(kept));
    for (Recovery& offered : offeredRecoveries)
        if (offered.file == target)
            offered.file = kept;
}

std::vector<Editor::Recovery> Editor::findRecoveries() const {
    std::vector<Recovery> found;
    if (!autosaveDir.isDirectory())
        return found;
    const morvel::String own = autosavePath().getFileName();
    for (const morvel::File& entry : autosaveDir.findChildFiles(morvel::File::files, false)) {
        // A file under this object's own name is its own only once this run has written it.
        const bool ownAutosave = entry.getFileName() == own && writtenByThisProcess(entry);
        if (entry.getFileExtension() != ".ardel" || ownAutosave || ownedByAnotherRunningProcess(entry))
            continue;
        auto loaded = loadProject(entry);
        if (!loaded)
            continue;
        found.push_back({entry, std::move(loaded.getValue().autosaveOf), loaded.getValue().savedAt});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Recovery& a, const Recovery& b) { return a.savedAt > b.savedAt; });
    return found;
}

morvel::String Editor::recover(const Recovery& recovery) {
    // The autosave is no project of the user's: it stays out of the recent list, and it goes.
    auto opened = openProjectFile(recovery.file.getFullPathName(), false);
    if (!opened)
        return opened.getError();
    projectPath = recovery.projectPath.isEmpty() ? morvel::File() : morvel::File(recovery.projectPath);
    holdProjectLock(projectPath);
    discardRecovery(recovery);
    setDirty(true);
    ++changeCounter;
    if (onTitleChanged)
        onTitleChanged();
    return opened.getValue();
}

void Editor::discardRecovery(const Recovery& recovery) {
    const morvel::File file = recovery.file;  // the entry may be the one erased below
    removeWithCompanion(file);
    std::erase_if(offeredRecoveries, [&](const Recovery& offered) { return offered.file == file; });
}

}  // namespace ardel
