/*
 * Stands in for a window on a console. TestRun calls ShowLog each time its log grows and
 * ShowVerdict when it decides. The runner calls MarkStart before starting the run, checks RunEnded
 * to know when to stop, then calls Finish once. In text mode ShowLog prints only the part of m_log
 * not yet printed, tracked by m_printed, and Finish adds the verdict word. In JSON mode nothing is
 * printed until Finish writes one object holding the whole log split into lines. Finish's return
 * value, from ExitStatus, is the process exit status.
 */
#include "ConsoleOwner.h"

ConsoleOwner::ConsoleOwner(std::FILE* out, const RunnerOptions& options) : m_out(out), m_options(options) {}

void ConsoleOwner::MarkStart()
{
    m_start = Clock::now();
    m_end.reset();
}

bool ConsoleOwner::RunEnded() const
{
    // With no attached run the state counts as idle, so the run reads as ended.
    const int state = m_run ? m_run->GetState() : TEST_STATE_IDLE;
    return state != TEST_STATE_RUNNING && state != TEST_STATE_RUNNING_AGAIN;
}

void ConsoleOwner::ShowLog()
{
    const std::string& text = m_log.str();
    if (text.size() < m_printed)
        m_printed = 0; // a new test replaced the log
    if (m_options.json) {
        // JSON mode only moves m_printed forward, so the log appears just once, inside Finish's
        // object.
        m_printed = text.size();
        return;
    }
    std::string fresh = text.substr(m_printed);
    m_printed = text.size();
    // The log's CR LF breaks become the console's own line ends.
    std::string printable;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        // A CR is dropped only when its LF is in the same new piece; a CR that ends this piece is
        // printed, because its LF has not arrived yet.
        if (fresh[i] == '\r' && i + 1 < fresh.size() && fresh[i + 1] == '\n')
            continue;
        printable += fresh[i];
    }
    std::fputs(printable.c_str(), m_out);
    std::fflush(m_out);
}

void ConsoleOwner::ShowVerdict(int verdict)
{
    // Freezes the elapsed time at the verdict; without a verdict, Finish measures up to its own
    // call.
    m_end = Clock::now();
    m_verdict = verdict;
}

const char* ConsoleOwner::VerdictWord(int verdict)
{
    switch (verdict) {
    case TEST_VERDICT_GO:
        return "GO";
    case TEST_VERDICT_MAYBE:
        return "MAYBE";
    case TEST_VERDICT_NO_GO:
        return "NO GO";
    default:
        return "UNKNOWN";
    }
}

int ConsoleOwner::ExitStatus(std::optional<int> verdict)
{
    if (!verdict)
        return kExitNoVerdict;
    switch (*verdict) {
    case TEST_VERDICT_GO:
        return kExitGo;
    case TEST_VERDICT_MAYBE:
        return kExitMaybe;
    case TEST_VERDICT_NO_GO:
        return kExitNoGo;
    default:
        return kExitNoVerdict;
    }
}

std::vector<std::string> ConsoleOwner::LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    if (log.empty())
        return lines;
    // "a\r\nb\r\n" gives "a", "b" and a final empty line, because the text after the last break is
    // always kept.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = log.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(log.substr(start));
            return lines;
        }
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
}

std::string ConsoleOwner::JsonString(const std::string& text)
{
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Log text is 8-bit; bytes outside ASCII are given as Latin-1 code
            // points so the output is always valid JSON.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

int ConsoleOwner::Finish()
{
    const Clock::time_point end = m_end.value_or(Clock::now());
    const double elapsedMs = std::chrono::duration<double, std::milli>(end - m_start).count();
    const int status = ExitStatus(m_verdict);
    if (m_options.json) {
        // Appended piece by piece: GCC 12 misreads chained std::string
        // concatenation at -O3 (-Wrestrict).
        std::string json = "{\"state\":";
        // State 0 is reported when no run was attached.
        json += std::to_string(m_run ? m_run->GetState() : 0);
        json += ",\"verdict\":";
        json += m_verdict ? JsonString(VerdictWord(*m_verdict)) : std::string("null");
        json += ",\"verdictCode\":";
        json += m_verdict ? std::to_string(*m_verdict) : std::string("null");
        json += ",\"exitStatus\":";
        json += std::to_string(status);
        json += ",\"server\":";
        json += JsonString(m_options.serverIp);
        json += ",\"serverPort\":";
        json += std::to_string(m_options.serverPort);
        json += ",\"localPort\":";
        json += std::to_string(m_options.localPort);
        json += ",\"log\":[";
        const auto lines = LogLines(m_log.str());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                json += ',';
            json += JsonString(lines[i]);
        }
        char elapsed[64];
        std::snprintf(elapsed, sizeof elapsed, "%.3f", elapsedMs);
        json += "],\"elapsedMs\":";
        json += elapsed;
        json += "}\n";
        std::fputs(json.c_str(), m_out);
    } else {
        // Puts the verdict word on its own line when the log does not end with a newline.
        if (!m_log.IsEmpty() && m_log.str().back() != '\n')
            std::fputc('\n', m_out);
        if (m_verdict)
            std::fprintf(m_out, "%s\n", VerdictWord(*m_verdict));
    }
    std::fflush(m_out);
    return status;
}
