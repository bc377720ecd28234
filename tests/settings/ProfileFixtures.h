/*
 * Defines the read and write tables that the CIniFile test and the portable parser's test both
 * run, so each implementation is held to the same expected results. A ReadCase pairs optional file
 * bytes with a section, key and default, and gives the string a read must return. A WriteCase
 * gives the value to store and the exact bytes the portable service writes, and Compare tells the
 * caller whether to check those bytes or only the trimmed line content. ReadCases and WriteCases
 * build a fresh vector on each call, and the PrintTo overloads make gtest print a row by its name.
 * Row names also become test names, so they must stay unique.
 */
#pragma once

// Profile-file fixtures shared by the test of the platform's profile service
// (Windows build, under Wine) and the test of the portable one (native
// build), so both are held to the same table.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace profile_fixtures {

using namespace std::string_literals; // fixtures hold NUL bytes

// The section and key that most rows use; rows that test other spellings pass their own strings
// instead.
inline const std::string kSection = "IP Setting";
inline const std::string kKey = "UserDefinedIP";

// One lookup: given the file's bytes, reading key in section with defaultValue must return
// expected.
struct ReadCase {
    const char* name;
    // An empty string here is a zero-byte file, which the rows keep distinct from having no file
    // at all.
    std::optional<std::string> file; // nullopt: no file at all
    std::string section;
    std::string key;
    std::string defaultValue;
    // Compared as a whole std::string, so its length counts and it may hold bytes past a NUL.
    std::string expected;
};

// Test names show the row's name rather than its bytes.
inline void PrintTo(const ReadCase& row, std::ostream* out)
{
    *out << row.name;
}

// Rows cover a missing file, section or key, names matched in any case, the 2047-character limit,
// blanks and quotes around values, repeated keys and sections, and unusual line ends or bytes.
inline std::vector<ReadCase> ReadCases()
{
    // 3000 characters, longer than the 2047 a read returns: ValueCutTo2047 and DefaultCutTo2047
    // expect only its first 2047, whether it comes from the file or from the default.
    const std::string longValue(3000, '7');
    // Exactly 2047 characters, the longest value expected back whole, which pins the limit next to
    // the 3000-character cut.
    const std::string value2047(2047, '4');
    return {
        {"MissingFile", std::nullopt, kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"EmptyFile", ""s, kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"MissingSection", "[Other]\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"MissingKey", "[IP Setting]\r\nDefaultIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"PlainValue", "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\nDefaultIP=9.9.9.9\r\n"s, kSection, kKey, "1.2.3.4",
         "10.0.0.1"},
        {"EmptyValue", "[IP Setting]\r\nUserDefinedIP=\r\n"s, kSection, kKey, "1.2.3.4", ""},
        {"SectionOtherCase", "[ip SETTING]\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4", "10.0.0.1"},
        {"KeyOtherCase", "[IP Setting]\r\nuserdefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4", "10.0.0.1"},
        {"AskedInOtherCase", "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n"s, "ip setting", "USERDEFINEDIP", "1.2.3.4",
         "10.0.0.1"},
        {"ValueCutTo2047", "[IP Setting]\r\nUserDefinedIP=" + longValue + "\r\n", kSection, kKey, "1.2.3.4",
         longValue.substr(0, 2047)},
        {"Value2047Whole", "[IP Setting]\r\nUserDefinedIP=" + value2047 + "\r\n", kSection, kKey, "1.2.3.4", value2047},
        {"DefaultCutTo2047", std::nullopt, kSection, kKey, longValue, longValue.substr(0, 2047)},
        {"DefaultTrailingBlanksDropped", std::nullopt, kSection, kKey, "1.2.3.4   ", "1.2.3.4"},
        {"BlanksAroundKeyAndValue", "[IP Setting]\r\n  UserDefinedIP \t=   10.0.0.1  \t\r\n"s, kSection, kKey,
         "1.2.3.4", "10.0.0.1"},
        {"BlanksInsideValueKept", "[IP Setting]\r\nUserDefinedIP=a  b\r\n"s, kSection, kKey, "1.2.3.4", "a  b"},
        {"DoubleQuotesStripped", "[IP Setting]\r\nUserDefinedIP=\"10.0.0.1\"\r\n"s, kSection, kKey, "1.2.3.4",
         "10.0.0.1"},
        {"SingleQuotesStripped", "[IP Setting]\r\nUserDefinedIP='10.0.0.1'\r\n"s, kSection, kKey, "1.2.3.4",
         "10.0.0.1"},
        {"UnmatchedQuoteKept", "[IP Setting]\r\nUserDefinedIP=\"10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "\"10.0.0.1"},
        {"DuplicateKeyFirstWins", "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\nUserDefinedIP=10.0.0.2\r\n"s, kSection,
         kKey, "1.2.3.4", "10.0.0.1"},
        {"EqualsInValue", "[IP Setting]\r\nUserDefinedIP=a=b\r\n"s, kSection, kKey, "1.2.3.4", "a=b"},
        {"KeyInOtherSectionIgnored", "[Other]\r\nUserDefinedIP=10.0.0.9\r\n[IP Setting]\r\nDefaultIP=1.1.1.1\r\n"s,
         kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"KeyBeforeAnySectionIgnored", "UserDefinedIP=10.0.0.9\r\n[IP Setting]\r\n"s, kSection, kKey, "1.2.3.4",
         "1.2.3.4"},
        {"CommentedKeyIgnored", "[IP Setting]\r\n;UserDefinedIP=10.0.0.9\r\n"s, kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"LfOnlyLines", "[Other]\nA=1\n[IP Setting]\nUserDefinedIP=10.0.0.1\n"s, kSection, kKey, "1.2.3.4", "10.0.0.1"},
        {"NoFinalLineEnd", "[IP Setting]\r\nUserDefinedIP=10.0.0.1"s, kSection, kKey, "1.2.3.4", "10.0.0.1"},
        {"BlankLinesAndComments",
         "; settings\r\n\r\n[Other]\r\nA=1\r\n\r\n\r\n[IP Setting]\r\n\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey,
         "1.2.3.4", "10.0.0.1"},
        {"GarbageLines", "\x01\x02garbage\r\n]][[\r\n=\r\n[IP Setting]\r\n\xff\xfe junk\r\nUserDefinedIP=10.0.0.1\r\n"s,
         kSection, kKey, "1.2.3.4", "10.0.0.1"},
        {"BlanksInsideBrackets", "[ IP Setting ]\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "10.0.0.1"},
        {"TextAfterSectionHeader", "[IP Setting] ; note\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "10.0.0.1"},
        {"IndentedSectionHeader", "  [IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "10.0.0.1"},
        {"UnclosedSectionHeader", "[IP Setting\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"DuplicateSectionKeyInSecond", "[IP Setting]\r\nA=1\r\n[Other]\r\n[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n"s,
         kSection, kKey, "1.2.3.4", "1.2.3.4"},
        {"NulBytesElsewhere", "\0\0junk\0\r\n[IP Setting]\r\nA=\0x\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey,
         "1.2.3.4", "10.0.0.1"},
        {"NulByteInValue", "[IP Setting]\r\nUserDefinedIP=10.0\0.0.1\r\n"s, kSection, kKey, "1.2.3.4", "10.0"},
        {"Utf8ByteOrderMark", "\xef\xbb\xbf[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "10.0.0.1"},
        {"CtrlZAtEnd", "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n\x1a"s, kSection, kKey, "1.2.3.4", "10.0.0.1"},
        {"CrOnlyLines", "[IP Setting]\rUserDefinedIP=10.0.0.1\r"s, kSection, kKey, "1.2.3.4", "10.0.0.1"},
        {"HighBytesInValue", "[IP Setting]\r\nUserDefinedIP=\xe9t\xe9\r\n"s, kSection, kKey, "1.2.3.4", "\xe9t\xe9"},
        {"VeryLongLineBefore", std::string(100000, 'x') + "\r\n[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n", kSection,
         kKey, "1.2.3.4", "10.0.0.1"},
    };
}

// How a rewritten file is compared: byte for byte, or by content (the same
// non-blank lines with the blanks around names and values ignored) where
// the profile service under Wine rewrites the whole file, dropping blank
// lines and turning LF into CR LF. (Wine also drops the rest of a line after
// a NUL byte when it rewrites; the portable parser's own test covers NUL
// bytes in written files.)
enum class Compare { Bytes, Content };

// One write: storing value under section and key must leave exactly expected when the portable
// service does it, and the value must then read back.
struct WriteCase {
    const char* name;
    // As in ReadCase, nullopt means the write has to create the file.
    std::optional<std::string> file;
    std::string section;
    std::string key;
    std::string value;
    // Each added line ends in CR LF whatever the file's own line ends are, as LfOnlyLinesKept and
    // CrOnlyLinesKept show; the other lines keep their bytes.
    std::string expected; // what the portable service writes
    // Content only in rows where the platform service's rewrite changes blank lines or line ends;
    // IniFileTest honours it, while ProfileTextTest always compares bytes.
    Compare compare;
};

inline void PrintTo(const WriteCase& row, std::ostream* out)
{
    *out << row.name;
}

// Rows cover creating the file, adding a section at the end, adding a key at the end of its
// section, replacing a value in place, and keeping every other line.
inline std::vector<WriteCase> WriteCases()
{
    // 10000 characters, to show that a long line in another section is carried over whole.
    const std::string longLine(10000, 'z');
    // Worked cases: KeyAddedToItsSection puts the new line after DefaultIP and before [Other];
    // NamesKeepTheirCase replaces the value but keeps the file's lower-case names;
    // DuplicateKeyFirstReplaced changes only the first of the two lines; both NoFinalLineEnd rows
    // end the written file with CR LF; BlanksAroundKeyReplaced writes the matched line without its
    // blanks while the next line keeps them; DuplicateSectionFirstGetsKey adds the key to the
    // first [IP Setting] even though the second already has it.
    return {
        {"MissingFileCreated", std::nullopt, kSection, kKey, "1.2.3.4", "[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n",
         Compare::Bytes},
        {"EmptyFileGetsSectionAndKey", ""s, kSection, kKey, "1.2.3.4", "[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n",
         Compare::Bytes},
        {"SectionAddedAfterOthers", "[Other]\r\nA=1\r\n"s, kSection, kKey, "1.2.3.4",
         "[Other]\r\nA=1\r\n[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
        {"KeyAddedToItsSection", "[IP Setting]\r\nDefaultIP=9.9.9.9\r\n[Other]\r\nA=1\r\n"s, kSection, kKey, "1.2.3.4",
         "[IP Setting]\r\nDefaultIP=9.9.9.9\r\nUserDefinedIP=1.2.3.4\r\n[Other]\r\nA=1\r\n", Compare::Bytes},
        {"ValueReplacedOthersKept",
         "; comment\r\n[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\nDefaultIP=9.9.9.9\r\n[Other]\r\nB=2\r\n"s, kSection,
         kKey, "1.2.3.4",
         "; comment\r\n[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\nDefaultIP=9.9.9.9\r\n[Other]\r\nB=2\r\n",
         Compare::Bytes},
        {"NamesKeepTheirCase", "[ip setting]\r\nuserdefinedip=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "[ip setting]\r\nuserdefinedip=1.2.3.4\r\n", Compare::Bytes},
        {"DuplicateKeyFirstReplaced", "[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\nUserDefinedIP=10.0.0.2\r\n"s, kSection,
         kKey, "1.2.3.4", "[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\nUserDefinedIP=10.0.0.2\r\n", Compare::Bytes},
        {"NoFinalLineEndReplaced", "[IP Setting]\r\nUserDefinedIP=10.0.0.1"s, kSection, kKey, "1.2.3.4",
         "[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
        {"NoFinalLineEndSectionAdded", "[Other]\r\nA=1"s, kSection, kKey, "1.2.3.4",
         "[Other]\r\nA=1\r\n[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
        {"KeyBeforeAnySectionKept", "UserDefinedIP=5.5.5.5\r\n"s, kSection, kKey, "1.2.3.4",
         "UserDefinedIP=5.5.5.5\r\n[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
        {"BlankLinesAndUnknownSections",
         "; settings\r\n\r\n[Other]\r\nA=1\r\n\r\n[IP Setting]\r\nDefaultIP=9.9.9.9\r\n\r\n[Last]\r\nC=3\r\n"s,
         kSection, kKey, "1.2.3.4",
         "; settings\r\n\r\n[Other]\r\nA=1\r\n\r\n[IP Setting]\r\nDefaultIP=9.9.9.9\r\nUserDefinedIP=1.2.3.4\r\n\r\n"
         "[Last]\r\nC=3\r\n",
         Compare::Content},
        {"BlanksAroundKeyReplaced", "[IP Setting]\r\n  UserDefinedIP = 10.0.0.1 \r\nDefaultIP = 9.9.9.9\r\n"s, kSection,
         kKey, "1.2.3.4", "[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\nDefaultIP = 9.9.9.9\r\n", Compare::Content},
        {"LfOnlyLinesKept", "[Other]\nA=1\n[IP Setting]\nUserDefinedIP=10.0.0.1\nDefaultIP=9.9.9.9\n"s, kSection, kKey,
         "1.2.3.4", "[Other]\nA=1\n[IP Setting]\nUserDefinedIP=1.2.3.4\r\nDefaultIP=9.9.9.9\n", Compare::Content},
        {"GarbageLinesKept", "garbage line\r\n]][[\r\n[IP Setting]\r\nno equals here\r\nUserDefinedIP=10.0.0.1\r\n"s,
         kSection, kKey, "1.2.3.4",
         "garbage line\r\n]][[\r\n[IP Setting]\r\nno equals here\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
        {"DuplicateSectionFirstGetsKey",
         "[IP Setting]\r\nA=1\r\n[Other]\r\n[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "[IP Setting]\r\nA=1\r\nUserDefinedIP=1.2.3.4\r\n[Other]\r\n[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n",
         Compare::Bytes},
        {"CrOnlyLinesKept", "[Other]\rA=1\r[IP Setting]\rUserDefinedIP=10.0.0.1\r"s, kSection, kKey, "1.2.3.4",
         "[Other]\rA=1\r[IP Setting]\rUserDefinedIP=1.2.3.4\r\n", Compare::Content},
        {"Utf8ByteOrderMarkKept", "\xef\xbb\xbf[IP Setting]\r\nUserDefinedIP=10.0.0.1\r\n"s, kSection, kKey, "1.2.3.4",
         "\xef\xbb\xbf[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
        {"HighBytesKept", "[Other]\r\nN=\xe9t\xe9\r\n"s, kSection, kKey, "1.2.3.4",
         "[Other]\r\nN=\xe9t\xe9\r\n[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
        {"VeryLongLineKept", "[Other]\r\nA=" + longLine + "\r\n", kSection, kKey, "1.2.3.4",
         "[Other]\r\nA=" + longLine + "\r\n[IP Setting]\r\nUserDefinedIP=1.2.3.4\r\n", Compare::Bytes},
    };
}

} // namespace profile_fixtures
