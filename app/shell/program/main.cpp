/*
 * Hands the process's arguments to ardelMain and returns its exit code.
 */
#include "app/shell/ArdelMain.h"

int main(int argc, char** argv) {
    return ardel::ardelMain(argc, argv);
}
