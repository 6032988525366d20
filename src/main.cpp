/*
 * Hands the command line to runHolvik and returns its result as the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv)
{
    return runHolvik(argc, argv);
}
