// The page's session calls (session_calls.cpp): the key log saved, and a
// saved session (a script, the pictures it names) gathered and played.
#pragma once

#include <cstdint>
#include <span>

namespace host::web {

// While a session being opened still wants a picture (a shared link names
// one the page does not have), the next picture the user opens is that
// one, and not shown by itself: true when it was taken so.
bool SessionTakesPicture(std::span<const uint8_t> pcx);

}  // namespace host::web
