/*
 * A "stop" reaches the listener when one is set; otherwise it gives the offered move unless an
 * answer exists, never giving the wait up.
 */
#include "command_under_way.h"

#include "console.h"

namespace osa {

void CommandUnderWay::give(const std::string& move, const std::string& note) {
    if (!note.empty()) write_console_line("info string " + note);
    write_console_line("bestmove " + move);
    answered(move);
}

bool CommandUnderWay::stop() {
    if (listener_) return listener_();
    if (offer_ && !answer_) give(offer_->move, offer_->note);
    return false;
}

}  // namespace osa
