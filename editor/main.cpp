/*
 * The program's entry, handing its arguments straight to zentx_main.
 */
#include "editor/zentx.h"

int main(int argc, char** argv) { return zentx_main(argc, argv); }
