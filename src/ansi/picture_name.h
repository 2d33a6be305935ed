// The name a picture of the drawing is offered under.
#pragma once

#include <cstddef>

// The drawing's name with .png for its extension: LOGO.ANS gives LOGO.png,
// ~/ART/LOGO gives ~/ART/LOGO.png, and SCREEN.png stands in while the
// drawing has no name (nullptr or "") or its name has no file part (ART/
// gives ART/SCREEN.png). Only the file part has an extension, and a leading
// dot starts none (.LOGO gives .LOGO.png). Into `out`, `size` bytes; false,
// and `out` empty, when it does not fit. Allocates nothing.
bool default_picture_name(const char* drawing_name, char* out, std::size_t size);
