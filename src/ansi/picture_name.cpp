/*
 * Splits off the last path component to decide where an extension may start, then builds the
 * result straight in the caller's buffer.
 */
#include "ansi/picture_name.h"

#include <cstring>

#include "disk/text_out.h"

bool default_picture_name(const char* drawing_name, char* out, std::size_t size) {
    if (size == 0) return false;
    const char* name = drawing_name ? drawing_name : "";
    const char* slash = std::strrchr(name, '/');
    const char* file = slash ? slash + 1 : name;
    TextOut t(out, size);
    if (!*file) {
        t.add(name).add("SCREEN.png");
    } else {
        // The file part is not empty here, so file + 1 is at worst the terminating 0.
        const char* dot = std::strrchr(file + 1, '.');
        // The length counts from the start of the path: ART/LOGO.ANS keeps 8 characters, ART/LOGO.
        t.add(name, dot ? static_cast<std::size_t>(dot - name) : std::strlen(name)).add(".png");
    }
    if (t.fits()) return true;
    out[0] = 0;
    return false;
}
