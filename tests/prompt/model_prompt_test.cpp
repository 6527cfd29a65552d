/*
 * Pins down with tables how a panel row behaves when it is edited: whether it can be edited,
 * whether it counts as secret, and which text the edit starts from. The functions take plain
 * strings, so no model is set up and no case depends on another. A failure prints the input that
 * caused it.
 */
#include "prompt/model_prompt.hpp"

#include <gtest/gtest.h>

TEST(PanelRowEdit, EditableAndSecretRows) {
  struct Case {
    const char* kind;
    const char* id;
    const char* hint;
    bool editable;
    bool secret;
  };
  const Case cases[] = {
      {"edit", "model", "", true, false},
      {"input", "url", "", true, false},
      {"Edit", "x", "", false, false},  // kinds are compared exactly
      {"action", "edit:base", "", true, false},
      {"action", "set:proxy", "", true, false},
      {"info", "apiKey", "", false, true},
      {"edit", "api_token", "", true, true},
      {"edit", "API_TOKEN", "", true, true},  // any letter case
      {"edit", "Token", "", true, true},
      {"edit", "field", "paste your SECRET here", true, true},
      {"edit", "db", "the Password of the user", true, true},
      {"edit", "oauth_credential", "", true, true},
      {"edit", "name", "shown on the dashboard", true, false},
  };
  // The two answers are independent: editing is decided by kind and id, secrecy by id and hint.
  // The info row apiKey is therefore secret without being editable.
  for (const Case& c : cases) {
    EXPECT_EQ(model_prompt::panel_row_is_editable(c.kind, c.id), c.editable) << c.kind << " " << c.id;
    EXPECT_EQ(model_prompt::panel_row_is_secret(c.id, c.hint), c.secret) << c.id << " " << c.hint;
  }
}

TEST(PanelRowEdit, Seeds) {
  struct Case {
    const char* value;
    const char* edit_value;
    const char* seed;
  };
  const Case cases[] = {
      {"gpt-x", "", "gpt-x"},
      {"shown", "raw value", "raw value"},
      {"from value", "   ", "from value"},  // a blank edit value seeds from the value
      {"(unset)", "", ""},
      {"（未设置）", "", ""},
      {"set →", "", ""},
      {"pick one →", "", ""},
      {"a long description…", "", ""},
      {"loading...", "", ""},
      {"****", "", ""},
      {"••••••", "", ""},
      {"sk-...", "", ""},                            // short with "..."
      {"https://a.b/...x", "", "https://a.b/...x"},  // "://" keeps it
      {"keep existing key", "", ""},
      {"paste here", "", ""},
      {"a-paste here", "", "a-paste here"},  // "-" keeps it
      {"unset", "", ""},
      {"FOO=unset", "", "FOO=unset"},
      {"required", "", ""},
      {"on ●", "", "on"},
      {"dark ○ ›", "", "dark"},
      {"  spaced  ", "", "spaced"},
      {"this is a value much longer than 25 characters with required", "",
       "this is a value much longer than 25 characters with required"},
  };
  // A non-blank edit value wins. Otherwise the shown value is used, but placeholders and masks
  // give an empty seed, so the user does not have to delete them first. Trailing marks are cut, as
  // in "on ●", which seeds "on".
  for (const Case& c : cases) EXPECT_EQ(model_prompt::panel_edit_seed(c.value, c.edit_value), c.seed) << c.value;
}
