#pragma once

namespace sonvia {

// The project's own web address, used wherever a window links to a page.
inline constexpr const char* kProjectAddress = "https://sonvia.example.org/";

}  // namespace sonvia
