#include <iostream>
#include <string>
#include <vector>

#include "ui/User_Interface.h"

int main(int argc, char** argv) {
  return runUserInterface(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
