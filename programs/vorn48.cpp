// vorn48: the core driver linked with the o8048 back end.
#include "vorn.h"

int main(int argc, char** argv) { return vorn::run(argc, argv); }
