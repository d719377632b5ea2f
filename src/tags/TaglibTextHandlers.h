#pragma once
// How TagLib turns 8-bit tag texts into characters.

namespace sonvia::tags {

// Makes TagLib read ID3v1 texts as Windows-1252 (as the ID3v1 reader does) and RIFF INFO
// texts as UTF-8 when they are valid UTF-8, else as Windows-1252. Once per process; the
// texts are only read this way, never written.
void UseWindowsTextHandlers();

}  // namespace sonvia::tags
