// The file formats, appending to a buffer the caller may reuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"

namespace stripemark::library {

void AppendBmp(const Bitmap& bitmap, std::vector<std::uint8_t>& out);
void AppendPng(const Bitmap& bitmap, std::vector<std::uint8_t>& out);
void AppendSvg(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out);
void AppendPdf(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out);
void AppendEps(const Symbol& symbol, const RenderOptions& options, std::vector<std::uint8_t>& out);
void AppendZpl(const Bitmap& bitmap, std::vector<std::uint8_t>& out);
// A whole label of ZPL: the image as graphic fields of at most kMaxZplFieldBytes bytes each,
// stacked in bands of whole rows, and `copies` of it printed (^PQ).
void AppendZplLabel(const Bitmap& bitmap, int copies, std::vector<std::uint8_t>& out);
// The image as graphic fields (^FO...^GFA...^FS) of at most kMaxZplFieldBytes bytes each, its top
// left at the label's (left, top), into `zpl`.
void AppendZplGraphic(const Bitmap& bitmap, int64_t left, int64_t top, std::string& zpl);

}  // namespace stripemark::library
