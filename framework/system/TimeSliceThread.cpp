#include "framework/system/TimeSliceThread.h"

#include "framework/system/Time.h"

#include <algorithm>

namespace morvel {

namespace {
// The longest the thread sleeps, and the pause after a negative answer.
constexpr double kMaxWaitMilliseconds = 500;
}  // namespace

TimeSliceThread::TimeSliceThread(String name) : Thread(std::move(name)) {}

TimeSliceThread::~TimeSliceThread() {
    stopThread(2000);
}

void TimeSliceThread::addTimeSliceClient(TimeSliceClient* client, int delayMilliseconds) {
    if (client == nullptr)
        return;
    {
        std::lock_guard lock(clientsLock);
        client->nextCallTime = Time::getMillisecondCounterHiRes() + std::max(delayMilliseconds, 0);
        if (std::find(clients.begin(), clients.end(), client) == clients.end())
            clients.push_back(client);
    }
    notify();
}

void TimeSliceThread::removeTimeSliceClient(TimeSliceClient* client) {
    std::lock_guard callback(callbackLock);
    std::lock_guard lock(clientsLock);
    const auto it = std::find(clients.begin(), clients.end(), client);
    if (it == clients.end())
        return;
    const auto index = static_cast<size_t>(it - clients.begin());
    clients.erase(it);
    if (nextIndex > index)
        --nextIndex;  // keep the turn with the client that was next
}

void TimeSliceThread::moveToFrontOfQueue(TimeSliceClient* client) {
    {
        std::lock_guard lock(clientsLock);
        if (std::find(clients.begin(), clients.end(), client) != clients.end())
            client->nextCallTime = 0;
    }
    notify();
}

int TimeSliceThread::getNumClients() const {
    std::lock_guard lock(clientsLock);
    return static_cast<int>(clients.size());
}

TimeSliceClient* TimeSliceThread::getClient(int index) const {
    std::lock_guard lock(clientsLock);
    return index >= 0 && static_cast<size_t>(index) < clients.size() ? clients[static_cast<size_t>(index)] : nullptr;
}

void TimeSliceThread::run() {
    while (!threadShouldExit()) {
        std::unique_lock callback(callbackLock);
        const double now = Time::getMillisecondCounterHiRes();
        std::unique_lock lock(clientsLock);

        if (clients.empty()) {
            lock.unlock();
            callback.unlock();
            wait(kMaxWaitMilliseconds);
            continue;
        }

        TimeSliceClient* chosen = nullptr;
        double shortestWait = kMaxWaitMilliseconds;
        const size_t count = clients.size();
        for (size_t i = 0; i < count; ++i) {
            const size_t index = (nextIndex + i) % count;
            TimeSliceClient* client = clients[index];
            if (client->nextCallTime <= now) {
                chosen = client;
                nextIndex = (index + 1) % count;
                break;
            }
            shortestWait = std::min(shortestWait, client->nextCallTime - now);
        }

        if (chosen == nullptr) {
            lock.unlock();
            callback.unlock();
            wait(std::max(shortestWait, 1.0));
            continue;
        }

        lock.unlock();
        const int answer = chosen->useTimeSlice();
        lock.lock();
        if (std::find(clients.begin(), clients.end(), chosen) != clients.end())
            chosen->nextCallTime = Time::getMillisecondCounterHiRes() + (answer < 0 ? kMaxWaitMilliseconds : answer);
    }
}

}  // namespace morvel
