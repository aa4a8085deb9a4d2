// vornz80: the core driver linked with the oz80 back end.
#include "vorn.h"

int main(int argc, char** argv) { return vorn::run(argc, argv); }
