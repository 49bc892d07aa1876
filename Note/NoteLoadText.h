/*
 * What the screens tell the player when a chart did not load: a missing file
 * is named as not found, any other failure asks for the named file to be
 * deleted from the music folder and downloaded again. Texts are GBK.
 */
#pragma once

#include "Note/NewNote.h"

#include <string>
#include <string_view>

// The text of a failed load of `file` (the file's own name, without its
// folder); empty for a chart that loaded.
std::string NoteLoadText(const NoteLoadResult& result, std::string_view file);
