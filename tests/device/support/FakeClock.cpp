/*
 * Each timer registers with its clock when made and leaves it when destroyed. advance repeatedly
 * asks for the earliest active timer due by the target, moves now to its deadline and fires it, so
 * timers started by a callback inside the window fire in the same call.
 */
#include "FakeClock.h"

#include <algorithm>

class FakeClock::Timer final : public OneShotTimer {
public:
    explicit Timer(FakeClock &clock) : clock_(clock) { clock_.timers_.push_back(this); }
    ~Timer() override { std::erase(clock_.timers_, this); }

    void start(int milliseconds) override
    {
        active_ = true;
        // A negative delay counts as zero, so a timer started at 0 ms during advance falls due at
        // once.
        deadline_ = clock_.now_ + std::max(0, milliseconds);
        // Equal deadlines fire in start order: timers started at now 0 for 10 ms, A then B, and
        // advance(15) fires A, then B, then leaves now at 15.
        order_ = ++clock_.order_;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    void expire()
    {
        // Cleared before firing so the callback can start it again.
        active_ = false;
        fire();
    }

    FakeClock &clock_;
    bool active_ = false;
    qint64 deadline_ = 0;
    quint64 order_ = 0;
};

std::unique_ptr<OneShotTimer> FakeClock::createTimer()
{
    return std::make_unique<Timer>(*this);
}

FakeClock::Timer *FakeClock::nextDue(qint64 limit) const
{
    Timer *best = nullptr;
    for (Timer *t : timers_) {
        if (!t->active_ || t->deadline_ > limit)
            continue;
        if (!best || t->deadline_ < best->deadline_ || (t->deadline_ == best->deadline_ && t->order_ < best->order_))
            best = t;
    }
    return best;
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = now_ + std::max<qint64>(0, ms);
    while (Timer *t = nextDue(target)) {
        now_ = t->deadline_;
        t->expire();
    }
    now_ = target;
}

std::optional<qint64> FakeClock::untilNext() const
{
    std::optional<qint64> next;
    for (const Timer *t : timers_)
        if (t->active_ && (!next || t->deadline_ - now_ < *next))
            next = t->deadline_ - now_;
    return next;
}

int FakeClock::activeTimers() const
{
    return int(std::count_if(timers_.begin(), timers_.end(), [](const Timer *t) { return t->active_; }));
}
