// Pictures of at most 16 colours as PNG files: 4 bits a pixel over a 16-entry palette, no
// interlace, no filters, no other chunks and zlib at its best compression, so the same
// picture always gives the same bytes (with the same zlib).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/pictures/vga_picture.h"

std::vector<uint8_t> png_bytes(const picture& p);
// False, with the reason in `error`, when the file cannot be written.
bool write_png(const std::string& path, const picture& p, std::string& error);

// A picture back from a PNG file as write_png writes them (any zlib compression); empty, with
// the reason in `error`, for any other file.
std::optional<picture> read_png(const std::string& path, std::string& error);
std::optional<picture> parse_png(const std::vector<uint8_t>& bytes, std::string& error);
