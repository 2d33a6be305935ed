#pragma once

// The drawing mode: runs until Esc.
void edit_screen();
