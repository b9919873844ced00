// What the command loop keeps of the command under way, for its handler: when its line arrived,
// the answer it has given the GUI already (a command that a lost line makes start again answers
// only once), and, while a "go" listens, the GUI's "stop" (busy=answer with sync=on). A go also
// offers the move that a "stop" would get, so that a "stop" that comes while a lost line is being
// brought back is answered at once too.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace osa {

// Thrown out of a wait on the board by the serving of the GUI's lines when the go that listens has
// given that wait up (a human's move that is no longer wanted); the go catches it.
struct WaitGivenUp {};

class CommandUnderWay {
public:
    // A new line of the GUI's, read at the given time; not called when a command starts again.
    void begin(std::chrono::steady_clock::time_point arrived) {
        arrived_ = arrived;
        answer_.reset();
        offer_.reset();
    }
    std::chrono::steady_clock::time_point arrived() const { return arrived_; }

    void answered(std::string answer) { answer_ = std::move(answer); }
    const std::optional<std::string>& answer() const { return answer_; }
    // "bestmove" and the move, after an "info string" note when there is one; answered.
    void give(const std::string& move, const std::string& note = {});

    // What a go does with a "stop": true when the wait under way is to be given up.
    using StopListener = std::function<bool()>;
    // While it lives, a "stop" reaches the listener.
    class Listening {
    public:
        Listening(CommandUnderWay& command, StopListener listener) : command_(command) {
            command_.listener_ = std::move(listener);
        }
        ~Listening() { command_.listener_ = nullptr; }
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;

    private:
        CommandUnderWay& command_;
    };
    // The move that a "stop" gets while nobody listens, with an "info string" note before it
    // when there is one.
    void offer(std::string move, std::string note = {}) { offer_ = Offer{std::move(move), std::move(note)}; }

    bool listening() const { return listener_ || (offer_ && !answer_); }
    // A "stop" for the go under way: true when it gives up the wait under way.
    bool stop();

private:
    struct Offer {
        std::string move;
        std::string note;
    };
    std::chrono::steady_clock::time_point arrived_;
    std::optional<std::string> answer_;
    std::optional<Offer> offer_;
    StopListener listener_;
};

}  // namespace osa
