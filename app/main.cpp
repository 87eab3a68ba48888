// Tarnwell's entry point.
#include "app/caller_check.h"

int main(int argc, char** argv) { tarnwell::run_caller_check(argc, argv); }
