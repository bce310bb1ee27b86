#pragma once
// The program: the command line, the image check, the alternation of capture mode and text
// mode, and the way out.

#include "kit/kit.h"

namespace vorline::converter {

// argv[0] is the program's name, argv[1] the picture, argv[2] the text file; an argument
// not given reads as absent and further ones are ignored. Returns the exit status: 0 after
// a normal end, 1 after the help text, 2 when the text file could not be written (the
// message is on standard error).
int run_program(int argc, char** argv, kit::Kit& kit);

}  // namespace vorline::converter
