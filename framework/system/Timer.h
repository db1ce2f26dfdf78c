#pragma once
// A callback on the message thread at a fixed interval. One scheduler thread serves every
// timer of the process and only posts: at most one callback per timer waits in the message
// queue, and ticks missed while the message thread is busy are dropped, never caught up.
#include <functional>
#include <memory>

namespace morvel {

class Timer {
public:
    Timer();
    // Stops the timer; a callback already posted for it then does nothing.
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Called on the message thread at every tick.
    virtual void timerCallback() = 0;

    // Starts (or restarts: the next tick comes one full interval later) at the interval;
    // below 1 ms stops. Any thread.
    void startTimer(int intervalMilliseconds);
    // Stops; a callback already posted does nothing. Any thread.
    void stopTimer();
    bool isTimerRunning() const;
    // The interval while running, 0 when stopped.
    int getTimerInterval() const;

    // Runs the function once on the message thread, no sooner than the delay from now (at the
    // next drain of the queue for 0 or less). Any thread.
    static void callAfterDelay(int milliseconds, std::function<void()> function);
    // How many timers of the process run now, callAfterDelay's waiting calls included: what
    // will wake the message thread of an idle process. Any thread.
    static int countRunning();

    struct State;  // shared with the scheduler and with posted callbacks

private:
    std::shared_ptr<State> state_;
};

}  // namespace morvel
