// The load command: asks for a file's name on the prompt line, opens it, and
// feeds it through the byte interpreter (feed.h) onto the cleared drawing
// window; a name that cannot be opened gets the error box and the drawing
// back.
#pragma once

void load_ansi();
