#include "framework/gui/x11/internal/ShmSegments.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <deque>

#include "framework/gui/x11/Display.h"

namespace morvel::x11 {

namespace {

struct Segments {
    bool asked = false;
    bool offered = false;
    std::deque<ShmSegment> spare;  // oldest first
    std::size_t spareBytes = 0;
};

Segments& segments() {
    static Segments kept;
    return kept;
}

char* const kNotAttached = reinterpret_cast<char*>(-1);

std::optional<ShmSegment> makeSegment(::Display* d, std::size_t bytes) {
    ShmSegment made;
    made.bytes = bytes;
    made.connection = Display::get().openings();
    made.info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    made.info.shmaddr = made.info.shmid >= 0 ? static_cast<char*>(shmat(made.info.shmid, nullptr, 0)) : kNotAttached;
    made.info.readOnly = False;
    Display& x = Display::get();
    const std::uint64_t errors = x.errorCount();
    bool attached = made.info.shmaddr != kNotAttached && XShmAttach(d, &made.info);
    if (attached) {
        XSync(d, False);
        attached = x.errorCount() == errors;
        // A server that refuses to attach (a client it cannot vouch for, over TCP) refuses
        // every segment: the next windows go straight to XPutImage, without the round trip.
        if (!attached)
            segments().offered = false;
    }
    // Marked for removal at once: the segment goes when both sides detach, even if this
    // process dies.
    if (made.info.shmid >= 0)
        shmctl(made.info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (made.info.shmaddr != kNotAttached)
            shmdt(made.info.shmaddr);
        return std::nullopt;
    }
    return made;
}

bool ofThisConnection(::Display* d, const ShmSegment& segment) {
    Display& x = Display::get();
    return d != nullptr && x.openHandle() == d && segment.connection == x.openings();
}

void detach(::Display* d, const ShmSegment& segment) {
    // A closed or lost connection takes no requests; the server's side went with it.
    if (ofThisConnection(d, segment)) {
        XShmSegmentInfo info = segment.info;
        XShmDetach(d, &info);
        XFlush(d);
    }
    shmdt(segment.info.shmaddr);
}

}  // namespace

bool serverHasShm(::Display* d) {
    Segments& s = segments();
    if (!s.asked) {
        int major = 0, minor = 0;
        Bool pixmaps = False;
        s.offered = XShmQueryExtension(d) && XShmQueryVersion(d, &major, &minor, &pixmaps);
        s.asked = true;
    }
    return s.offered;
}

std::optional<ShmSegment> takeShmSegment(::Display* d, std::size_t bytes) {
    Segments& s = segments();
    auto best = s.spare.end();
    for (auto it = s.spare.begin(); it != s.spare.end(); ++it)
        if (it->bytes >= bytes && it->bytes / 2 <= bytes && (best == s.spare.end() || it->bytes < best->bytes))
            best = it;
    if (best == s.spare.end())
        return makeSegment(d, bytes);
    const ShmSegment taken = *best;
    s.spare.erase(best);
    s.spareBytes -= taken.bytes;
    return taken;
}

void giveBackShmSegment(::Display* d, const ShmSegment& segment) {
    Segments& s = segments();
    if (segment.bytes > kMaxSpareShmBytes || !ofThisConnection(d, segment)) {
        detach(d, segment);
        return;
    }
    s.spare.push_back(segment);
    s.spareBytes += segment.bytes;
    while (s.spare.size() > kMaxSpareShmSegments || s.spareBytes > kMaxSpareShmBytes) {
        detach(d, s.spare.front());
        s.spareBytes -= s.spare.front().bytes;
        s.spare.pop_front();
    }
}

void dropSpareShmSegments() {
    Segments& s = segments();
    for (const ShmSegment& segment : s.spare)
        shmdt(segment.info.shmaddr);
    s = Segments{};
}

}  // namespace morvel::x11
