// The GUI's "stop" while a "go" waits on the board (busy=answer with sync=on): the go under way
// listens for it and answers at once, instead of the GUI's waiting for the board's own move.
#pragma once

#include <functional>
#include <utility>

namespace osa {

// Thrown out of a wait on the board by the serving of the GUI's lines when the go that listens has
// given that wait up (a human's move that is no longer wanted); the go catches it.
struct WaitGivenUp {};

class StopRelay {
public:
    // What a go does with a "stop": true when the wait under way is to be given up.
    using Listener = std::function<bool()>;

    // While it lives, a "stop" reaches the listener.
    class Listening {
    public:
        Listening(StopRelay& relay, Listener listener) : relay_(relay) { relay_.listener_ = std::move(listener); }
        ~Listening() { relay_.listener_ = nullptr; }
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;

    private:
        StopRelay& relay_;
    };

    bool listening() const { return static_cast<bool>(listener_); }
    // A "stop" for the go under way: true when it gives up the wait under way.
    bool deliver() { return listener_(); }

private:
    Listener listener_;
};

}  // namespace osa
