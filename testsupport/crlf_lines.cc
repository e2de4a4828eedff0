/*
 * Splits text at each CR LF pair; an empty text gives no lines, and a final CR LF adds no empty
 * line.
 */
#include "testsupport/crlf_lines.h"

namespace velmori::test {

std::vector<std::string> CrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace velmori::test
