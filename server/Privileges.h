#pragma once

// Giving up root once every socket is bound.

#include <string>

// Switches to the named user and its primary group, with no supplementary
// groups, and forbids regaining privileges. Error text on failure.
std::string DropPrivileges(const std::string& user);
