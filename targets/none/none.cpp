// Empty back end: no instruction mnemonics.
#include "vorn.h"

namespace vorn {

int getopcodex(std::string_view) { return 0; }
void getoperandx(int) {}

}  // namespace vorn
