// The bytes that frame the board's replies: every reply ends with ETB (code 23), and while the
// human plays Black the board ends its move reports with a line feed instead.
#pragma once

namespace osa {

constexpr char end_of_reply = 23;
constexpr char line_feed = 10;

// The bytes that the text of a reply keeps: codes 32 to 255, except the prompt ">".
constexpr bool is_reply_text(char c) { return static_cast<unsigned char>(c) >= 32 && c != '>'; }

}  // namespace osa
