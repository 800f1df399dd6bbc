/*
 * Enters the shell and passes its result on as the exit status.
 */
#include "lib/shell_main.hpp"

int main(int argc, char** argv) { return trovella::shell::shell_main(argc, argv); }
