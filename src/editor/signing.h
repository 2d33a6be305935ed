// Alt-T: the drawing signed in its SAUCE record, with the title, the author
// and the group that the scene's viewers and archives show.
#pragma once

#include "editor/drawing.h"

// A pop-up with the record's Title, Author and Group, one line input each,
// in that order: Enter goes to the next, and on the last closes and keeps
// all three in the drawing's record, in one change; Esc closes and keeps
// nothing.
void sign_drawing(Drawing& d);
