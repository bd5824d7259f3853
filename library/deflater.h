// Streams compressed for documents (a PDF's FlateDecode): one compressor a thread, made on first
// use and reset between streams, so that a document allocates none.
#pragma once

#include <string>
#include <string_view>

namespace stripemark::library {

// Appends `data` to `out` as one zlib stream, compressed at the fast level.
void AppendDeflated(std::string_view data, std::string& out);

}  // namespace stripemark::library
