#include "app/info_command.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

void PrintUsage(std::ostream &out)
{
    out << "Usage: corvane --info FILE.dxf\n"
           "  --info FILE   load a drawing and print its version, extents, record counts and load speed\n";
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(std::cout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0)
        return corvane::RunInfoCommand(argv[2], std::cout, std::cerr);
    PrintUsage(std::cerr);
    return 2;
}
