/*
 * Converts test policies to and from their names in settings and logs; any unrecognised text
 * yields no value.
 */
#include "TestPolicy.h"

std::optional<TestPolicy> ParseTestPolicy(std::string_view text)
{
    if (text == "same-port")
        return TestPolicy::SamePort;
    if (text == "other-port")
        return TestPolicy::OtherPort;
    return std::nullopt;
}

const char* TestPolicyName(TestPolicy policy)
{
    return policy == TestPolicy::SamePort ? "same-port" : "other-port";
}
