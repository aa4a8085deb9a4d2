// vornlink: links relocatable object modules into one program.
#include <iostream>

#include "link.h"

int main(int argc, char** argv) { return vorn::link::run(argc, argv, std::cout, std::cerr); }
