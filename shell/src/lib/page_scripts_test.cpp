/*
 * Checks the failure page's script in two ways: its exact text for one message, and its effect
 * when it is evaluated. For the effect, each message goes through failure_page_script() into a
 * temporary file, a Node.js child evaluates that file, and the resulting style and HTML come back
 * as JSON on its standard output. Node.js must therefore be found on the PATH.
 */
#include "lib/page_scripts.hpp"

#include "testing/child_process.hpp"
#include "testing/temp_dir.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace trovella::shell {
namespace {

using trovella::testing::TempDir;

struct PageAfterScript {
  std::string body_style;
  std::string body_html;
};

// Runs `script` in Node.js against a stand-in for the page's document; a
// script that is not valid fails the test.
PageAfterScript run_in_page(std::string_view script) {
  TempDir dir;
  // Passed as a file, so the script's quotes and backslashes need no further escaping. With -e,
  // process.argv[1] is the first argument after the code, here the file's path.
  trovella::testing::write_file(dir / "script.js", script);
  trovella::testing::ChildProcess node(
      "/usr/bin/env",
      {"node", "-e",
       "const document = {body: {style: '', innerHTML: ''}};"
       "eval(require('fs').readFileSync(process.argv[1], 'utf8'));"
       "process.stdout.write(JSON.stringify("
       "[document.body.style, document.body.innerHTML]));",
       (dir / "script.js").string()},
      dir / "node");
  EXPECT_EQ(node.wait(std::chrono::seconds(30)), 0) << node.err();
  auto page = boost::json::parse(node.out()).as_array();
  return {std::string(page[0].as_string()), std::string(page[1].as_string())};
}

TEST(PageScripts, FailurePageShowsTheMessage) {
  EXPECT_EQ(failure_page_script("Backend failed to start. Check that port 7842 is free."),
            "document.body.style='margin:0;background:#111;display:flex;align-items:center;"
            "justify-content:center;height:100vh;font-family:sans-serif';"
            "document.body.innerHTML='<div style=\"color:#f55;text-align:center\"><h2>Failed to "
            "start</h2><p>Backend failed to start. Check that port 7842 is free.</p></div>'");

  struct Case {
    std::string message;
    std::string shown;
  } cases[] = {
      {"Backend failed to start. Check that port 7842 is free.",
       "Backend failed to start. Check that port 7842 is free."},
      {"Failed to extract backend: /home/o'neil/.cache/trvl-backend is a symbolic link",
       "Failed to extract backend: /home/o'neil/.cache/trvl-backend is a symbolic link"},
      // The message's escaped backslashes and quotes are consumed by the
      // script's string.
      {R"(Could not launch backend at "C:\\Users\\o'neil\\a \"b\"": Access is denied. (os error 5))",
       R"(Could not launch backend at "C:\Users\o'neil\a "b"": Access is denied. (os error 5))"},
  };
  // In the last case C:\\Users holds two backslashes, which the script's string reads as one;
  // o'neil is written as o\'neil and read back as o'neil; \"b\" becomes "b".
  for (const Case& c : cases) {
    PageAfterScript page = run_in_page(failure_page_script(c.message));
    EXPECT_EQ(page.body_style,
              "margin:0;background:#111;display:flex;align-items:center;justify-content:center;"
              "height:100vh;font-family:sans-serif");
    EXPECT_EQ(page.body_html, "<div style=\"color:#f55;text-align:center\"><h2>Failed to start</h2><p>" +
                                  c.shown + "</p></div>");
  }
}

}  // namespace
}  // namespace trovella::shell
