#pragma once

namespace sonvia::ff {

// Turns FFmpeg's log off for the whole process (once); the audio layer reports through results.
void SilenceLog();

}  // namespace sonvia::ff
