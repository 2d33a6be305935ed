// Saving the drawing as an ANSI file.
#pragma once

void save_ansi();
