#ifndef VELMORI_TESTSUPPORT_CRLF_LINES_H_
#define VELMORI_TESTSUPPORT_CRLF_LINES_H_

#include <string>
#include <string_view>
#include <vector>

namespace velmori::test {

// The lines of a text whose lines end in CR LF, without their ends. A last
// line without an end is a line too; a lone CR or LF stays in its line.
std::vector<std::string> CrLfLines(std::string_view text);

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_CRLF_LINES_H_
