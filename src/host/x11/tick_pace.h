#pragma once

#include <cstdint>

namespace ondelis {

// The pace of the ticks, in nanoseconds of a monotonic clock: the ticks over
// the time they ran, which leaves out a finished --ticks picture held on
// screen, and for the overlay the pace of the last second.
class TickPace {
public:
    // Ticking begins, or begins again after a pause; no effect while it runs.
    void start(std::int64_t now) {
        if (running_) return;
        running_ = true;
        since_ = now;
        windowStart_ = now;
        windowTicks_ = 0;
    }

    void tick() {
        ++ticks_;
        ++windowTicks_;
    }

    // The last tick for now has run; the pace shown becomes the whole run's.
    void stop(std::int64_t now) {
        if (!running_) return;
        running_ = false;
        ran_ += now - since_;
        shown_ = perSecond(now);
        shownChanged_ = true;
    }

    std::int64_t ticks() const { return ticks_; }

    double seconds(std::int64_t now) const {
        return static_cast<double>(ran_ + (running_ ? now - since_ : 0)) / 1e9;
    }

    double perSecond(std::int64_t now) const {
        const double ran = seconds(now);
        return ran > 0 ? static_cast<double>(ticks_) / ran : 0.0;
    }

    // The pace to show, measured afresh every second while ticking; true
    // when it has changed since it was last taken.
    bool takeShown(std::int64_t now, double& rate) {
        if (running_ && now - windowStart_ >= 1000000000) {
            shown_ = static_cast<double>(windowTicks_) * 1e9 / static_cast<double>(now - windowStart_);
            shownChanged_ = true;
            windowStart_ = now;
            windowTicks_ = 0;
        }
        rate = shown_;
        const bool changed = shownChanged_;
        shownChanged_ = false;
        shownEver_ = shownEver_ || changed;
        return changed;
    }

    // The pace last taken, for a new picture to show again; false before the
    // first.
    bool lastShown(double& rate) const {
        rate = shown_;
        return shownEver_;
    }

private:
    bool running_ = false;
    std::int64_t since_ = 0;
    std::int64_t ran_ = 0;
    std::int64_t ticks_ = 0;
    std::int64_t windowStart_ = 0;
    std::int64_t windowTicks_ = 0;
    double shown_ = 0.0;
    bool shownChanged_ = false;
    bool shownEver_ = false;
};

}  // namespace ondelis
