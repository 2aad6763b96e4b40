// The maker's web pages the Help menu opens. The addresses are placeholders
// in a reserved domain until the maker's real ones are set here.
#pragma once

#include <string>

inline const std::string kVelmarWebPage = "https://www.velmar.example/";
inline const std::string kVelmarSupportPage = "https://www.velmar.example/support-and-manuals";
