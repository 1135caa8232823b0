// The standard descriptors as every program of the project treats them: none is left closed for a file
// the program opens to take its place, and the fate of standard output is checked before the exit status
// is given. Owns nothing.
#pragma once

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed. Called first in main: a file opened
// while one of them is closed would take its number, and what is meant for the console would reach that
// file (or be read from it).
void OpenClosedStandardStreams();

// `status`, or 1 when a write to standard output or its flush or close failed: then one line,
// "PROGRAM: cannot write standard output: REASON", on standard error. A program that already failed
// (status not 0) said its own line and keeps its status. Standard output stays usable afterwards.
int FinishStandardOutput(const char* program, int status);
