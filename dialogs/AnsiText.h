#pragma once

// Text of the ANSI code page as UTF-8, for the report URL (RFC 6068 wants
// the UTF-8 bytes of non-ASCII characters percent-encoded).

#include <string>
#include <string_view>

std::string AnsiToUtf8(std::string_view ansi);
