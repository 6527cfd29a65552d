/*
 * Sorts a tool label into a family by lowercase text tests. The one-argument overload densifies
 * the label and passes both forms to the other overload. There the tests run in order and the
 * first match wins.
 */
#include "scrollback/content.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace scrollback::content {

ToolFamily classify_tool_family(std::string_view label) {
  return classify_tool_family(label, journal_format::densify_tool_label(label));
}

ToolFamily classify_tool_family(std::string_view label, std::string_view dense) {
  const std::string d = utf8::ascii_lower(dense);
  const std::string r = utf8::ascii_lower(label);
  using strings::contains;
  using strings::starts_with_any;

  // Only this test also looks at the raw label. It runs first, so a dense label "Read update(x)"
  // is Edit although it starts with "read". The literals must stay lowercase to match.
  if (starts_with_any(d, {"edit", "write"}) || contains(d, "update(") || contains(d, "create(") ||
      contains(r, "edit ") || contains(r, "write "))
    return ToolFamily::Edit;
  if (journal_format::dense::is_run(dense) || starts_with_any(d, {"run ", "bash", "$ "})) return ToolFamily::Run;
  if (d.starts_with("read") || contains(d, "reading")) return ToolFamily::Read;
  if (starts_with_any(d, {"search", "grep", "glob"}) || contains(d, "searched")) return ToolFamily::Search;
  if (d.starts_with("list") || contains(d, "listed")) return ToolFamily::List;
  if (d.starts_with("task") || contains(d, "agent")) return ToolFamily::Task;
  if (contains(d, "mcp") || d.starts_with("skill") || contains(d, "use tool")) return ToolFamily::Integration;
  return ToolFamily::Other;
}

}  // namespace scrollback::content
