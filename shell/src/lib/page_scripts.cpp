/*
 * Builds the failure page as a script of two assignments to document.body, its style and its HTML,
 * copying the message character by character into the second one's string.
 */
#include "lib/page_scripts.hpp"

namespace trovella::shell {

std::string failure_page_script(std::string_view message) {
  std::string script =
      "document.body.style='margin:0;background:#111;display:flex;align-items:center;"
      "justify-content:center;height:100vh;font-family:sans-serif';"
      "document.body.innerHTML='<div style=\"color:#f55;text-align:center\">"
      "<h2>Failed to start</h2><p>";
  for (char c : message) {
    if (c == '\'') script += '\\';
    script += c;
  }
  script += "</p></div>'";
  return script;
}

}  // namespace trovella::shell
