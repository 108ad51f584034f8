#pragma once
#include <string>

#include "host/render.h"

namespace host {

// Writes the image as an 8-bit RGB PNG, through an OutputFile; throws
// std::runtime_error (OutputError for the file) with the reason on failure.
void writePng(const std::string& path, const Image& image);

}  // namespace host
