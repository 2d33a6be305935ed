/*
 * Declares the editor's foreground and background pickers, which take no arguments.
 */
#pragma once

void pick_foreground();
void pick_background();
