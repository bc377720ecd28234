#pragma once

// Where conntest's server address comes from when --server is not given.

#include <string>

// "UserDefinedIP" of section "IP Setting" in Config.ini beside the
// executable, else the built-in default. The file is only read, never created.
std::string ConfiguredServerAddress();

// The built-in default server address.
std::string BuiltInServerAddress();
