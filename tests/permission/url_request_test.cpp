// The URL of a URL request: the site it leads to, its rows, and copying it
// with the key and the mouse, which never answers the request.

#include "permission/url_request.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "input/clipboard.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "termui/events.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using termui::MouseButton;
using termui::MouseEvent;
using termui::MouseKind;

namespace {

const std::string kHostile = "https://accounts.trusted.example" + std::string(3000, 'a') + "@evil.example/login";

model::AppModel url_request(const std::string& url) {
  model::AppModel m = frozen_model();
  m.apply_a2p("permission.request", {{"requestId", "r1"},
                                     {"tool", "McpElicitation"},
                                     {"summary", "sign in"},
                                     {"input", {{"mode", "url"}, {"url", url}}}});
  m.clock.advance(500ms);
  return m;
}

// Copies land in a private backup file; no clipboard tool is found.
struct CopyTarget {
  test_support::TempDir tmp;
  clipboard::ScopedTestSeam seam{(tmp.root / "tty").string(), 300ms};
  env::ScopedFake fake{{{"HOME", tmp.str()}, {"PATH", (tmp.root / "bin").string()}}};
  CopyTarget() { test_support::write_file(tmp.root / "tty", ""); }
  std::string copied() const { return test_support::read_file(tmp.root / ".quorle" / "last-copy.txt"); }
};

MouseEvent mouse(MouseKind kind, std::uint16_t col, std::uint16_t row) {
  return MouseEvent{kind, MouseButton::Left, col, row, termui::KeyModifiers::None};
}

}  // namespace

// The host a browser opening the URL reaches, however the URL dresses it;
// none where a browser would find no host.
TEST(UrlRequest, TheSiteIsTheHostTheUrlReaches) {
  const struct {
    std::string url;
    std::optional<std::string> site;
  } cases[] = {
      {kHostile, "https://evil.example"},
      {"https://user:pw@host.example:8443/x?y", "https://host.example:8443"},
      {"https://good.example\\@evil.example/", "https://good.example"},
      {"https://evil.example?next=@good.example", "https://evil.example"},
      {"HTTP://Example.COM", "HTTP://Example.COM"},
      // Any run of slashes and backslashes after a web scheme, none included.
      {"https:evil.example/?to=https://good.example", "https://evil.example"},
      {"https:/evil.example/#https://good.example", "https://evil.example"},
      {"https:\\\\evil.example\\@good.example/", "https://evil.example"},
      {"https:///\\/evil.example", "https://evil.example"},
      {"HtTpS:evil.example", "HtTpS://evil.example"},
      // Blanks and controls around the URL, tabs and line breaks inside it.
      {" \t https://evil.example/ \n", "https://evil.example"},
      {"\x01\x1fhttps://evil.example\x7f", std::nullopt},  // DEL is no blank: the host holds it
      {"https://ev\til.exa\r\nmple/", "https://evil.example"},
      // User info up to the last '@' of the authority.
      {"https://good.example:443@evil.example", "https://evil.example"},
      {"https://good.example%2F@evil.example/", "https://evil.example"},
      {"https://a@b@evil.example#@good.example", "https://evil.example"},
      // Percent escapes read as the browser reads them.
      {"https://%65vil.example/", "https://evil.example"},
      {"https://[2001:db8::1]:8443/", "https://[2001:db8::1]:8443"},
      // Hosts no browser opens.
      {"https://", std::nullopt},
      {"https:///", std::nullopt},
      {"https://good.example@/", std::nullopt},
      {"https://evil.example:443x/", std::nullopt},
      {"https://evil.example:70000/", std::nullopt},
      {"https://evil.example%00.good.example/", std::nullopt},
      {"https://ev il.example/", std::nullopt},
      {"https://evil.exa\u202emple/", std::nullopt},
      {"https://[evil.example]/", std::nullopt},
      // Other schemes name a host only after "//".
      {"ssh://git@host.example:22/repo", "ssh://host.example:22"},
      {"foo://a.example\\@b.example/", "foo://b.example"},  // a backslash ends no authority here
      {"mailto:a@b.example", std::nullopt},
      {"javascript:alert(1)//https://good.example", std::nullopt},
      {"://x.example", std::nullopt},
      {"java script://x.example", std::nullopt},
      {"1https://x.example", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(permission::url_site(c.url), c.site) << c.url.substr(0, 60);
}

TEST(UrlRequest, RowsBreakByColumnsAndTakeAtLeastOneCharacter) {
  using V = std::vector<std::size_t>;
  EXPECT_EQ(permission::url_row_starts("abcdefghij", 4), (V{0, 4, 8}));
  EXPECT_EQ(permission::url_row_starts("日本語x", 4), (V{0, 6}));  // two wide characters a row
  EXPECT_EQ(permission::url_row_starts("日本", 1), (V{0, 3}));     // too wide for the row: alone on it
  EXPECT_EQ(permission::url_row_starts("", 4), V{});
}

TEST(UrlRequest, TheShownUrlDropsWhatTheTerminalWouldNot) {
  const model::AppModel m = url_request("https://a.example/\x1b[31mx\ny\u202e");
  EXPECT_EQ(permission::request_url(*m.pending_permission), "https://a.example/[31mx y");
}

TEST(UrlRequest, TheCopyKeyCopiesTheWholeUrlAndAnswersNothing) {
  CopyTarget target;
  model::AppModel m = url_request(kHostile);
  const auto sent =
      permission::handle_key(m, termui::KeyEvent{termui::KeyCode::Char(U'y'), termui::KeyModifiers::None});
  EXPECT_FALSE(sent.has_value());
  ASSERT_TRUE(m.pending_permission.has_value());
  EXPECT_EQ(target.copied(), kHostile);
  EXPECT_NE(m.status.find("3051 chars"), std::string::npos) << m.status;
}

TEST(UrlRequest, ADragCopiesTheSelectedBytesAndAClickTheWholeUrl) {
  CopyTarget target;
  const std::string url = "https://example.com/login?next=" + std::string(40, 'q');
  model::AppModel m = url_request(url);
  // Three rows of 10 columns at column 5, row 8 of the screen, as the last frame painted them.
  const std::vector<std::size_t> starts = permission::url_row_starts(url, 10);
  m.permission_url_rows = permission::UrlRowsHit{{5, 8, 10, 3}, {starts[0], starts[1], starts[2]}, starts[3]};

  // Outside the rows the surface takes nothing.
  EXPECT_FALSE(permission::route_url_mouse(m, mouse(MouseKind::Down, 4, 8)));
  EXPECT_FALSE(permission::route_url_mouse(m, mouse(MouseKind::Down, 5, 11)));

  // From the third cell of the first row to the fourth of the second: the
  // rows join with nothing added.
  EXPECT_TRUE(permission::route_url_mouse(m, mouse(MouseKind::Down, 7, 8)));
  EXPECT_TRUE(permission::route_url_mouse(m, mouse(MouseKind::Drag, 9, 9)));
  EXPECT_TRUE(permission::route_url_mouse(m, mouse(MouseKind::Up, 9, 9)));
  EXPECT_EQ(target.copied(), url.substr(2, 12));
  // Dragged past the last row: to the end of what is shown.
  EXPECT_TRUE(permission::route_url_mouse(m, mouse(MouseKind::Down, 5, 10)));
  EXPECT_TRUE(permission::route_url_mouse(m, mouse(MouseKind::Up, 40, 30)));
  EXPECT_EQ(target.copied(), url.substr(20, 10));

  EXPECT_TRUE(permission::route_url_mouse(m, mouse(MouseKind::Down, 12, 9)));
  EXPECT_TRUE(permission::route_url_mouse(m, mouse(MouseKind::Up, 12, 9)));
  EXPECT_EQ(target.copied(), url);
  EXPECT_FALSE(m.permission_url_selection.has_value());
  EXPECT_TRUE(m.pending_permission.has_value());  // still waiting for an answer
}
