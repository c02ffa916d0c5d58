/*
 * Starts the program by handing control to orbilo::run, which never returns.
 */
#include "app/orbilo.hpp"

int main() { orbilo::run(); }
