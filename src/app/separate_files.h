#pragma once
// Every file a run writes is a file of its own: two outputs naming one file
// would have the later overwrite the earlier at the end of the run, an
// output naming the key script would overwrite it, and one naming the high
// score table would replace it with something that is not a table.
#include "app/options.h"
#include "platform/machine.h"

// Throws OptionError naming both options when two of the outputs (the
// record, the sound, the state dump, the snapshots), or an output and the
// script or the table at `table`, name the same file: the same name in the
// same directory, however the directory is written (in any letter case for
// a table found in any letter case), or the file a table that is a link
// names.
void checkSeparateFiles(const Options& options, const pc::ScoreFilePlace& table);
