// The process's own surroundings made safe before anything else runs: the three standard
// descriptors exist, and a console reader that goes away cannot end the run.
#pragma once

// Opens /dev/null on each of the descriptors 0 to 2 that is closed (without /dev/null, an end of a
// pipe whose other end is closed), so that no file the run opens later (the setup log, a payload
// file, a command's pipe) takes a standard descriptor's number.
void OpenMissingStandardDescriptors();

// A closed pipe on standard output makes console writes fail instead of killing the process.
void SurviveBrokenPipe();
