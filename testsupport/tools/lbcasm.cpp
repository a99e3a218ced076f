// mox_lbcasm: assembles the text form of a compiled rule file into its bytes.
//   mox_lbcasm INPUT.lbca OUTPUT.lbc
#include "testsupport/LBCAssembler.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " INPUT.lbca OUTPUT.lbc\n";
        return 2;
    }
    try {
        testsupport::lbc::parse(testsupport::lbc::readText(argv[1])).write(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
