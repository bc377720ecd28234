#pragma once

// Runs a program with arguments, collects its output and exit status, and
// kills it when it runs past a time limit.

#include <string>
#include <vector>

struct ProcessResult {
    int exitStatus = -1; // -1: did not exit by itself (killed or not started)
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, int timeLimitMs);
