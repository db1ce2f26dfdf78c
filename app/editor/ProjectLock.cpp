/*
 * Keeps a small JSON file beside a project that names the process and host using it. Reading goes
 * through readLock, which turns a missing or damaged file into no holder, and isOwn then tells
 * this process's lock from another's. Ask otherLockHolder before calling takeProjectLock, which
 * overwrites without looking.
 */
#include "app/editor/ProjectLock.h"

#include "app/base/Language.h"
#include "app/base/ProcessHelpers.h"
#include "framework/core/JSON.h"
#include "framework/system/SystemStats.h"

namespace ardel {

namespace {

// A lock holds a number and a host name; anything longer is no lock this program wrote.
constexpr std::uint64_t kMaxLockBytes = 4096;

morvel::String thisHost() {
    return morvel::SystemStats::getComputerName();
}

std::optional<LockHolder> readLock(const morvel::File& project) {
    const auto text = lockFileOf(project).loadFileAsString(kMaxLockBytes);
    if (!text)
        return std::nullopt;
    const auto parsed = morvel::JSON::parse(text->toStringView());
    if (!parsed || !parsed.getValue().isObject())
        return std::nullopt;
    const morvel::Var& lock = parsed.getValue();
    LockHolder holder{lock["pid"].toInt64(), lock["host"].toString()};
    // No process has such an id, so the lock counts as damaged.
    if (holder.processId <= 0)
        return std::nullopt;
    return holder;
}

// Process ids repeat across machines, so the number alone would not tell.
bool isOwn(const LockHolder& holder) {
    return holder.processId == currentProcessId() && holder.host == thisHost();
}

}  // namespace

morvel::File lockFileOf(const morvel::File& project) {
    return project.getParentDirectory().getChildFile("." + project.getFileName() + ".lock");
}

std::optional<LockHolder> otherLockHolder(const morvel::File& project) {
    auto holder = readLock(project);
    if (!holder || isOwn(*holder))
        return std::nullopt;
    // The host is compared first, since a foreign process id says nothing about the processes
    // running here.
    if (holder->host == thisHost() && !processIsRunning(holder->processId))
        return std::nullopt;
    return holder;
}

bool takeProjectLock(const morvel::File& project) {
    const morvel::Var lock = morvel::Var::object({{"pid", currentProcessId()}, {"host", thisHost()}});
    return bool(lockFileOf(project).replaceWithText(morvel::JSON::toString(lock).toStringView()));
}

// Reads the lock again before deleting, so a lock another editor has since taken over stays.
void releaseProjectLock(const morvel::File& project) {
    if (const auto holder = readLock(project); holder && isOwn(*holder))
        (void)lockFileOf(project).deleteFile();
}

morvel::String heldElsewhereText(const morvel::File& project, const LockHolder& holder) {
    return trf("{} is open in another Ardel (process {} on {})", project.getFullPathName().toStringView(),
               holder.processId, holder.host.toStringView());
}

}  // namespace ardel
