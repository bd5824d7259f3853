// A document spooled to an unnamed temporary file as it is made (a sheet, a file of many labels),
// then written whole at its path, as Save writes a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

namespace stripemark::library {

// The failure to spool the document that goes to `path`, of errno `error`: 68 (disk full) for
// ENOSPC and EDQUOT, else 57.
[[noreturn]] void FailSpool(int error, const std::filesystem::path& path);

// Opens an unnamed temporary file for the document that goes to `path`.
std::FILE* OpenSpool(const std::filesystem::path& path);

// Appends `bytes` to the spool.
void AppendToSpool(std::FILE* spool, std::span<const std::uint8_t> bytes,
                   const std::filesystem::path& path);

// Writes what is spooled, from its first byte, as the whole file at `path`.
void WriteSpool(std::FILE* spool, const std::filesystem::path& path);

}  // namespace stripemark::library
