#pragma once

#include <string>
#include <vector>

namespace corvane {

// A library the program links, as the about box lists it.
struct LibraryVersion {
    std::string name;
    std::string version; // as the loaded library reports it, or as it was built when it cannot tell
    std::string licence;
};

std::vector<LibraryVersion> LinkedLibraries();

} // namespace corvane
