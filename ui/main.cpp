#include "ui/User_Interface.h"

// The window program reads no command line.
int main() { return runUserInterface(); }
