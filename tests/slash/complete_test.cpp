/*
 * Checks how slash commands are classified, listed, completed and judged ready to send. A
 * command's kind comes from up to three sources in turn (the engine's catalog, the generated list,
 * the built-in table) and ends as a tag in the help text and popup labels. Completion matches rows
 * by the draft's first word, and accepting a row swaps that word while keeping the arguments. The
 * tests call these functions directly with literal drafts and catalogs, without a model or key
 * events.
 */
#include "slash/complete.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/strings.hpp"
#include "slash/generated_surface_catalog.hpp"

using complete::SlashCatalogEntry;

// Leading slashes, outer blanks and capitals are dropped before the lookup, so "//help" and "/Plan
// " are found. Arguments are not cut off: "/help me" is looked up whole and misses. A miss gives
// nullopt, even for "/imagine", which the built-in table does hold.
TEST(SurfaceKind, NormalisesTheWordBeforeTheLookup) {
  struct Case {
    const char* word;
    std::optional<std::string_view> kind;
  } cases[] = {
      {"/Plan ", "agent"}, {"//help", "local"}, {"  compact", "agent"}, {"/RESUME-CODEX", "local"},
      {"/foo", std::nullopt}, {"/", std::nullopt}, {"", std::nullopt}, {"/help me", std::nullopt},
      {"/imagine", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(generated_surface_catalog::surface_kind(c.word), c.kind) << c.word;
}

TEST(CommandKind, ResolvesCatalogThenGeneratedThenBuiltInThenAgent) {
  const std::vector<SlashCatalogEntry> none;
  // The entries cover names with and without a slash, and kinds that need mapping. "/DEPLOY now"
  // is cut to its first word, matches "deploy" regardless of case, and its "ink" comes out as
  // "cli". A blank kind, or "Local" with its capital, comes out as "agent".
  const std::vector<SlashCatalogEntry> catalog = {
      {"deploy", "ship it", "ink"}, {"/status", "", "agent"}, {"blank", "", ""},
      {"x", "", "local"},           {"/x", "", "cli"},        {"Local", "", "Local"},
  };
  struct Case {
    const char* input;
    const std::vector<SlashCatalogEntry>* catalog;
    const char* kind;
  } cases[] = {
      // Built-in table and generated list.
      {"/compact", &none, "agent"},
      {"/rename", &none, "local"},
      {"/dream", &none, "agent"},   // built-in only
      {"/Dream", &none, "agent"},   // the table lookup is exact: the default
      {"/imagine-video", &none, "agent"},
      {"/HELP", &none, "local"},    // generated list ignores case
      {"//model", &none, "local"},
      {"/foo", &none, "agent"},
      {"/", &none, "agent"},
      {"/review the diff", &none, "agent"},  // first word only
      // The engine's catalog comes first.
      {"/deploy", &catalog, "cli"},
      {"/DEPLOY now", &catalog, "cli"},
      {"/status", &catalog, "agent"},
      {"/blank", &catalog, "agent"},
      {"/x", &catalog, "local"},  // the first matching entry decides
      {"/local", &catalog, "agent"},
      {"/rename", &catalog, "local"},
  };
  for (const auto& c : cases) EXPECT_EQ(complete::command_kind_resolved(c.input, *c.catalog), c.kind) << c.input;
}

TEST(CommandKind, TagsAndSurfaceFallback) {
  EXPECT_EQ(complete::kind_tag("local"), "·");
  EXPECT_EQ(complete::kind_tag("cli"), "▸");
  EXPECT_EQ(complete::kind_tag("ink"), "▸");
  EXPECT_EQ(complete::kind_tag("agent"), "→");
  EXPECT_EQ(complete::kind_tag(""), "→");
  // The generated list overrules the kind passed in, which counts as a fallback for names the list
  // does not know.
  EXPECT_EQ(complete::kind_with_surface("/plan", "local"), "agent");
  EXPECT_EQ(complete::kind_with_surface("/nope", "cli"), "cli");
}

TEST(BuiltinTable, SeventyThreeUniqueRowsAgreeingWithTheGeneratedList) {
  const auto rows = complete::builtin_commands();
  // The help text test and the bare "/" completion test below rely on the same count, so adding or
  // removing a command means changing all three.
  ASSERT_EQ(rows.size(), 73u);
  EXPECT_EQ(rows.front().name, "/help");
  EXPECT_EQ(rows.back().name, "/imagine-video");
  std::set<std::string_view> names;
  std::vector<std::string_view> agents;
  for (const auto& r : rows) {
    // insert().second is false for a name already in the set, which is how a duplicate row shows
    // up.
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_TRUE(r.name.starts_with('/')) << r.name;
    EXPECT_FALSE(r.description.empty()) << r.name;
    // A row is compared when the generated list knows its name; built-in commands such as "/dream"
    // are missing there and pass without a comparison.
    if (const auto k = generated_surface_catalog::surface_kind(r.name)) {
      EXPECT_EQ(*k, r.kind) << r.name;
    }
    if (r.kind == "agent") agents.push_back(r.name);
  }
  // The names were gathered in table order, so moving an agent row past another fails here as well
  // as adding or dropping one.
  EXPECT_EQ(agents, (std::vector<std::string_view>{"/compact", "/plan", "/review", "/init", "/retro", "/context-files",
                                                    "/dream", "/remember", "/imagine", "/imagine-video"}));
}

TEST(BuiltinTable, ArgumentTakingWords) {
  for (const char* w : {"goal", "loops", "security-review", "add-dir", "provider", "copy"})
    EXPECT_TRUE(complete::command_takes_arguments(w)) << w;
  // The lookup wants a bare lower-case word: "/goal" and "Goal" both miss, so callers must strip
  // the slash and lower the case first.
  for (const char* w : {"help", "/goal", "Goal", "", "compact"}) EXPECT_FALSE(complete::command_takes_arguments(w)) << w;
}

TEST(HelpText, LegendThenOneLinePerCommandThenFooter) {
  const std::string text = complete::help_text();
  ASSERT_TRUE(text.ends_with("\nType / · ↑↓ · Enter · Esc · /wizard capability map\n"));
  const auto lines = strings::split_lines(text);
  // Nine legend lines fill indexes 0 to 8, the commands 9 to 81, then come an empty line at 82 and
  // the footer at 83. The final line break adds no further line.
  ASSERT_EQ(lines.size(), 9u + 73u + 2u);
  EXPECT_EQ(lines[0], "Slash commands (native pager)");
  EXPECT_EQ(lines[3], "·  local  — this native pager handles it");
  EXPECT_EQ(lines[4], "→  agent  — coding engine runs it");
  EXPECT_TRUE(lines[5].starts_with("▸  cli    — "));
  EXPECT_EQ(lines[7], "Interactive UI is native pager only. /vim = scrollback navigation.");
  // The name is padded to 18 columns and a space follows, so the tags line up: "/help" gets 14
  // blanks before its tag, "/compact" 11.
  EXPECT_EQ(lines[9], "  /help              · Help · top commands & keys");
  EXPECT_EQ(lines[13], "  /compact           → Compact conversation to free context");
  EXPECT_NE(text.find("\n  /always-approve    · Toggle Always-Approve (YOLO)\n"), std::string::npos);
  EXPECT_NE(text.find("\n  /imagine-video     → Generate a short video\n"), std::string::npos);
  EXPECT_EQ(lines[82], "");
}

namespace {

std::vector<std::string> inserts(const std::vector<complete::CompletionItem>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.insert);
  return out;
}

}  // namespace

TEST(SlashCompletion, BuiltInRowsByPrefixOfTheFirstWord) {
  using V = std::vector<std::string>;
  struct Case {
    const char* draft;
    V rows;
  } cases[] = {
      {"/he", {"/help "}},
      {"  /HE", {"/help "}},  // leading space, capitals
      {"/mo gpt-5", {"/model ", "/mode "}},
      {"/hi", {"/history "}},
      {"/zz", {}},
      {"hello /help", {}},
      {"", {}},
  };
  // Rows keep the table's order, not the alphabet's: "/mo" gives "/model " before "/mode ". Text
  // after the first word does not affect the match, and each insert ends with a space, ready for
  // arguments.
  for (const auto& c : cases) EXPECT_EQ(inserts(complete::complete_slash(c.draft)), c.rows) << c.draft;

  const auto all = complete::complete_slash("/");
  ASSERT_EQ(all.size(), 73u);
  EXPECT_EQ(all[0].insert, "/help ");
  EXPECT_EQ(all[0].label, "/help              · Help · top commands & keys");
  EXPECT_EQ(all[0].kind, "local");
  EXPECT_EQ(complete::complete_slash("/compact")[0].label, "/compact           → Compact conversation to free context");
}

TEST(SlashCompletion, CatalogRowsHideResumeWordsAndKeepLongNames) {
  const std::vector<SlashCatalogEntry> catalog = {
      {"/review", "Review changes", "agent"},
      {"/resume-claude", "Resume a claude session", "local"},
      {"/RESUME_codex", "", "local"},
      {"/resume", "Resume · picker", "local"},
      {"/a-very-long-command-name", "long", "cli"},
      {" /Rename ", "Rename", "local"},
  };
  // Names starting with "resume-" or "resume_" are left out whatever their case, while plain
  // "/resume" stays. " /Rename " loses its outer blanks but keeps its capital.
  EXPECT_EQ(inserts(complete::complete_slash_from_catalog("/", catalog)),
            (std::vector<std::string>{"/review ", "/resume ", "/a-very-long-command-name ", "/Rename "}));
  EXPECT_EQ(inserts(complete::complete_slash_from_catalog("/RE", catalog)),
            (std::vector<std::string>{"/review ", "/resume ", "/Rename "}));
  // Typing the hidden prefix itself does not bring those rows back.
  EXPECT_TRUE(complete::complete_slash_from_catalog("/resume-", catalog).empty());
  const auto long_row = complete::complete_slash_from_catalog("/a-", catalog);
  ASSERT_EQ(long_row.size(), 1u);
  EXPECT_EQ(long_row[0].label, "/a-very-long-command-name ▸ long");  // not cut; the tag after one space
  EXPECT_EQ(long_row[0].kind, "cli");
}

TEST(SlashCompletion, AcceptKeepsTheArguments) {
  struct Case {
    const char* draft;
    const char* insert;
    const char* result;
  } cases[] = {
      {"/mo gpt-5", "/model ", "/model gpt-5"},
      {"/mo", "/model ", "/model "},
      {"  //mo  two words\nline ", "/model ", "/model two words\nline "},
      {"hello", "/help ", "/help "},
      {"/he", "/help  \t", "/help "},
      {"/x", "plain ", "plain"},
  };
  // The gap after the first word shrinks to one space, but the arguments stay as typed, line
  // breaks and trailing blanks included. A draft that is no slash command is replaced whole.
  // Blanks at the end of the insert are reduced to one, or to none when it has no slash.
  for (const auto& c : cases) EXPECT_EQ(complete::accept_slash_completion(c.draft, c.insert), c.result) << c.draft;
}

TEST(SlashCompletion, EnterSendsAtOnceUnlessArgumentsAreAwaited) {
  struct Case {
    const char* text;
    bool auto_execute;
  } cases[] = {
      {"/help ", true}, {"/loop ", false}, {"/Model", false},  {"//plan x", false},
      {"", true},       {"/", true},       {"/review", false}, {"/models", true},
  };
  // The command name alone decides, compared as a whole word in any case: "/models" goes at once
  // though "/model" waits, and "//plan x" is held back even with its argument present.
  for (const auto& c : cases) EXPECT_EQ(complete::slash_auto_execute_on_enter(c.text), c.auto_execute) << c.text;

  struct Ready {
    const char* draft;
    bool ready;
  } ready[] = {
      {"/model gpt", true},   {"/model ", false},     {"/model\nmore", true},
      {"  /loop 5m x", true}, {"hello world", false}, {"", false},
  };
  // This check looks at the arguments instead: a slash command needs some non-blank text after its
  // name, and a line break parts the two as well as a space does.
  for (const auto& c : ready) EXPECT_EQ(complete::slash_line_ready_to_submit(c.draft), c.ready) << c.draft;
}
