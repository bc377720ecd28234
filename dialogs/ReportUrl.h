#pragma once

// The mailto URL of the problem report, built per RFC 6068 so that the mail
// program receives the log and the user's text intact: every byte outside
// the unreserved set is percent-encoded, so "&", "#", "%", "?" and non-ASCII
// characters can no longer cut or corrupt the message. Pure and portable;
// the window code converts its ANSI text to UTF-8 before calling.

#include <optional>
#include <string>
#include <string_view>

// The value of the subject header: a blank, then "Report".
inline constexpr std::string_view kReportSubject = " Report";
// Opens the message body, before the log.
inline constexpr std::string_view kReportIntro = "The Test result is:";

// Every byte except ALPHA, DIGIT, "-", ".", "_" and "~" as "%XX" (upper-case hex).
std::string PercentEncode(std::string_view bytes);

// The inverse of PercentEncode; nullopt when a "%" is not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text);

// The message body: the intro, an empty line, the log, two empty lines and
// the user's text. Line breaks are CR LF, as RFC 6068 (section 5) asks for
// in a body; the log's own CR LF breaks stay as they are.
std::string BuildReportBody(std::string_view logUtf8, std::string_view userTextUtf8);

// "mailto:" + address + "?subject=%20Report&body=" + the encoded body.
std::string BuildReportUrl(std::string_view supportAddress, std::string_view logUtf8, std::string_view userTextUtf8);
