#include "zucommon/util/logger.h"

int main(int argc, char** argv) {
    zucommon::util::MainLog();
    return 0;
}
